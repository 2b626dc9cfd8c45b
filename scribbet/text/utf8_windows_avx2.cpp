// The avx2 form of the 16-byte UTF-8 conversion; this file alone is compiled with avx2 allowed
// (scribbet/CMakeLists.txt), and its code runs only once the processor is known to have it.
#define UTF8_WINDOWS_FORM avx2
#include "text/utf8_windows_body.h"
