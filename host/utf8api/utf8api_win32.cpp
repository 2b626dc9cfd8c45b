// The UTF-8 window library over the wide Win32 API. (Filled in with the test host.)
#include "utf8api_options.h"

namespace {
int unicode_answer = 1;
}

extern "C" {
int IsUnicode() { return unicode_answer; }
void utf8api_set_unicode(int answer) { unicode_answer = answer; }
}
