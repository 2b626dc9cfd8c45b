// The ssse3 form of the 16-byte UTF-8 conversion; this file alone is compiled with ssse3 allowed
// (scribbet/CMakeLists.txt), and its code runs only once the processor is known to have it.
#define UTF8_WINDOWS_FORM ssse3
#include "text/utf8_windows_body.h"
