// Another program that holds every new file the writer makes beside the output file, as a virus
// scanner or an indexer does:
//   new_file_holder <output file> <writer's process id, hex> <hold ms>
// Opens each new "<output file>.~scribbet-<id>-<copy>-<serial>.tmp" as soon as it appears, for
// reading and without delete sharing, keeps it open <hold ms> and closes it. The first listing of
// the folder that shows one tells the writer's eight copy digits; from then on it keeps trying the
// next few serials the writer will use, and a listing now and then catches any it skipped.
// Prints "watching" once it runs; when its standard input closes it lets go of everything and
// prints "held=N" (new files it had open) and "last=N" (the last serial it saw) and ends.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

volatile LONG input_closed = 0;

DWORD WINAPI watch_input(void*)
{
    char ignored[64];
    DWORD got = 0;
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    while (ReadFile(input, ignored, sizeof ignored, &got, nullptr) && got > 0) {
    }
    InterlockedExchange(&input_closed, 1);
    return 0;
}

struct hold {
    HANDLE file;
    ULONGLONG since;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const std::wstring prefix = std::wstring(argv[1]) + L".~scribbet-" + argv[2] + L"-";
    const ULONGLONG hold_ms = std::wcstoul(argv[3], nullptr, 10);
    std::wstring folder = argv[1];
    folder.erase(folder.find_last_of(L"\\/") + 1);
    const std::wstring pattern = std::wstring(argv[1]) + L".~scribbet-*.tmp";

    HANDLE reader = CreateThread(nullptr, 0, watch_input, nullptr, 0, nullptr);
    if (reader == nullptr)
        return 3;
    std::printf("watching\n");
    std::fflush(stdout);

    std::vector<hold> holds;
    std::set<unsigned long> taken;
    unsigned long next = 1;
    unsigned long long held = 0;
    auto take = [&](const std::wstring& name, unsigned long serial) {
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        holds.push_back({h, GetTickCount64()});
        taken.insert(serial);
        ++held;
        if (serial >= next)
            next = serial + 1;
        return true;
    };
    std::wstring copy;
    auto name_of = [&](unsigned long serial) {
        wchar_t digits[16];
        std::swprintf(digits, 16, L"%lx", serial);
        return prefix + copy + L"-" + digits + L".tmp";
    };
    constexpr std::size_t copy_digits = 8;
    for (unsigned pass = 0; InterlockedCompareExchange(&input_closed, 0, 0) == 0; ++pass) {
        for (unsigned long s = next; !copy.empty() && s < next + 8; ++s)
            if (take(name_of(s), s))
                break;
        if (copy.empty() || pass % 16 == 0) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(pattern.c_str(), &found);
            if (search != INVALID_HANDLE_VALUE) {
                do {
                    std::wstring name = folder + found.cFileName;
                    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() <= prefix.size() + copy_digits + 1 ||
                        name[prefix.size() + copy_digits] != L'-')
                        continue;
                    if (copy.empty())
                        copy = name.substr(prefix.size(), copy_digits);
                    if (name.compare(prefix.size(), copy_digits, copy) != 0)
                        continue;
                    unsigned long serial = std::wcstoul(name.c_str() + prefix.size() + copy_digits + 1, nullptr, 16);
                    if (taken.count(serial) == 0)
                        take(name, serial);
                } while (FindNextFileW(search, &found));
                FindClose(search);
            }
        }
        const ULONGLONG now = GetTickCount64();
        for (std::size_t i = 0; i < holds.size();) {
            if (now - holds[i].since >= hold_ms) {
                CloseHandle(holds[i].file);
                holds[i] = holds.back();
                holds.pop_back();
            } else {
                ++i;
            }
        }
        if (pass % 64 == 63)
            Sleep(0);
    }
    for (const hold& h : holds)
        CloseHandle(h.file);
    std::printf("held=%llu last=%lu\n", held, next - 1);
    std::fflush(stdout);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    return 0;
}
