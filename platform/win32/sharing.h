#pragma once
// The sharing every file the component opens by handle grants: its readers may read, write and
// delete or rename it while the component has it open.
#include <windows.h>

namespace platform {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace platform
