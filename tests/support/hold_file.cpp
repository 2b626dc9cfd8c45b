// Holds a file open the way another program might, so that tests can watch the writer meet it:
//   hold_file <path> exclusive    opened with no sharing: every other open fails
//   hold_file <path> write-share  opened for reading, sharing writes only: others may append but
//                                 not read
//   hold_file <path> no-delete-share  opened for reading, sharing reads and writes but not its
//                                 deletion, as a careless reader does: others may write it in place
//                                 but not put another file in its place
//   hold_file <path> co-writer    opened for reading and writing, sharing reads and writes
// Creates the file if it is missing, prints "held" once it has it, and lets go when its standard
// input closes, so it can never outlive the test that started it.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    const wchar_t* how = argv[2];
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    DWORD share = 0;
    if (std::wcscmp(how, L"write-share") == 0) {
        access = GENERIC_READ;
        share = FILE_SHARE_WRITE;
    } else if (std::wcscmp(how, L"no-delete-share") == 0) {
        access = GENERIC_READ;
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (std::wcscmp(how, L"co-writer") == 0) {
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    } else if (std::wcscmp(how, L"exclusive") != 0) {
        return 2;
    }
    HANDLE file = CreateFileW(argv[1], access, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    char ignored[64];
    DWORD got = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, ignored, sizeof ignored, &got, nullptr) && got > 0) {
    }
    CloseHandle(file);
    return 0;
}
