// Reads the output file in a tight loop, as a desktop widget does, and checks every snapshot:
//   soak_reader <path>
// Prints "reading" once it has started. Each line on its standard input ends a phase of the soak:
// it answers with one line of the figures of that phase,
//   phase reads=N changes=N empty=N missing=N torn_mark=N mixed=N torn_text=N
// When its standard input closes it prints the same figures for the whole run, without "phase",
// and, for the first bad snapshot of each kind, its bytes in hex (snapshot_check.h says what the
// kinds are).
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "snapshot_check.h"

namespace {

bool read_whole(const wchar_t* path, soak::bytes& out, bool& missing)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    missing = file == INVALID_HANDLE_VALUE;
    if (missing)
        return false;
    out.resize(1 << 20);
    std::size_t total = 0;
    DWORD got = 0;
    while (ReadFile(file, out.data() + total, static_cast<DWORD>(out.size() - total), &got, nullptr) && got > 0) {
        total += got;
        if (total == out.size())
            out.resize(out.size() * 2);
    }
    out.resize(total);
    CloseHandle(file);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    std::atomic<bool> done{false};
    std::atomic<std::uint64_t> phases_ended{0};
    std::thread watch([&] {
        char input_bytes[64];
        DWORD got = 0;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        while (ReadFile(input, input_bytes, sizeof input_bytes, &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i)
                if (input_bytes[i] == '\n')
                    ++phases_ended;
        }
        done = true;
    });
    std::printf("reading\n");
    std::fflush(stdout);

    soak::snapshot_counts whole, phase;
    std::uint64_t phases_reported = 0;
    soak::bytes snapshot;
    while (!done) {
        if (phases_ended != phases_reported) {
            std::printf("phase %s\n", phase.line().c_str());
            std::fflush(stdout);
            ++phases_reported;
            // The next phase starts from the bytes the last one ended with.
            soak::bytes last = phase.previous;
            phase = soak::snapshot_counts{};
            phase.previous = last;
        }
        bool absent = false;
        if (!read_whole(argv[1], snapshot, absent)) {
            whole.missing += absent ? 1 : 0;
            phase.missing += absent ? 1 : 0;
            continue;
        }
        whole.judge(snapshot);
        phase.judge(snapshot);
    }
    watch.join();
    std::printf("%s\n%s", whole.line().c_str(), whole.first_bad_lines().c_str());
    std::fflush(stdout);
    return 0;
}
