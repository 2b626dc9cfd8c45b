#pragma once
// Window and module handles as they cross the boundary: the system's own handles on Windows,
// opaque pointers elsewhere. Neither side ever owns the other's handles.
#ifdef _WIN32
#include <windows.h>
namespace tessaphon {
using window = HWND;
using instance = HINSTANCE;
} // namespace tessaphon
#else
namespace tessaphon {
using window = void*;
using instance = void*;
} // namespace tessaphon
#endif
