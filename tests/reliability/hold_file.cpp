// Holds a file open with no sharing at all, as a careless reader or an editor might:
//   hold_file <path>
// Creates the file if it is missing, prints "held" once it has it, and lets go when its standard
// input closes, so it can never outlive the test that started it.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HANDLE file =
        CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
