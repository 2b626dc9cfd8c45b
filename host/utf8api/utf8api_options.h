#pragma once
// Host-side options of the UTF-8 window library, for the test host and its tests.
#include "frame/utf8api.h"

extern "C" {
// What IsUnicode answers (1 by default); 0 sends file names through the ANSI code page.
UTF8API_EXPORT void utf8api_set_unicode(int answer);
}
