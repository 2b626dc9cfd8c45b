// The posix stand-in of the UTF-8 window library: there are no windows natively, so only the
// answer of IsUnicode exists.
#include "utf8api_options.h"

namespace {
int unicode_answer = 1;
}

extern "C" {
int IsUnicode() { return unicode_answer; }
void utf8api_set_unicode(int answer) { unicode_answer = answer; }
}
