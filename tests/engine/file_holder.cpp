// Holds a file open the way another program might, so that tests can watch the writer meet it.
//   file_holder <path> exclusive   opened with no sharing: every other open fails
//   file_holder <path> write-share  opened for reading, sharing writes only: others may append
//                                   but not read
// Prints "ready" once it holds the file, then waits until it is ended.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const wchar_t* how = argv[2];
    DWORD share = 0;
    if (std::wcscmp(how, L"write-share") == 0)
        share = FILE_SHARE_WRITE;
    else if (std::wcscmp(how, L"exclusive") != 0)
        return 2;
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;)
        Sleep(1000);
}
