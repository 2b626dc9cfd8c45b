// Reads the output file in a tight loop, as a desktop widget does, and checks every snapshot:
//   soak_reader <path> [--create-file | --fopen]
// By default each read opens the file with CreateFile, sharing everything; with --fopen it loops
// on the C runtime's fopen/fread/fclose, as most widgets do (the runtime does not share deletion).
// An open that fails counts as a missing read; one that failed for another reason than a name not
// found (a sharing violation, say) also counts as denied.
// Prints "reading" once it has started. Each line on its standard input ends a phase of the soak;
// "hold=N" on that line makes every read of the next phase keep the file open N ms before it lets
// go. It answers with one line of the figures of the phase just ended,
//   phase reads=N changes=N empty=N missing=N torn_mark=N mixed=N torn_text=N last_text=H last_since=T denied=N
// where H is the hash of the last text of the last snapshot (snapshot_check.h says what that is)
// and T the tick count when a snapshot first showed that text.
// When its standard input closes it prints the same figures for the whole run, without "phase",
// and, for the first bad snapshot of each kind, its bytes in hex.
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "snapshot_check.h"

namespace {

// The whole file through `read` (bytes into the room it is given; 0 at the end or on an error), in
// a buffer that doubles whenever it fills.
template <typename Read> void read_to_end(soak::bytes& out, Read read)
{
    out.resize(1 << 20);
    std::size_t total = 0;
    for (std::size_t got; (got = read(out.data() + total, out.size() - total)) > 0;) {
        total += got;
        if (total == out.size())
            out.resize(out.size() * 2);
    }
    out.resize(total);
}

// False when the file could not be opened; `denied` then says whether the name was there.
bool read_with_create_file(const wchar_t* path, soak::bytes& out, DWORD hold_ms, bool& denied)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        denied = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
        return false;
    }
    read_to_end(out, [file](unsigned char* at, std::size_t room) -> std::size_t {
        DWORD got = 0;
        return ReadFile(file, at, static_cast<DWORD>(room), &got, nullptr) ? got : 0;
    });
    if (hold_ms > 0)
        Sleep(hold_ms);
    CloseHandle(file);
    return true;
}

bool read_with_fopen(const wchar_t* path, soak::bytes& out, DWORD hold_ms, bool& denied)
{
    std::FILE* file = _wfopen(path, L"rb");
    if (file == nullptr) {
        denied = errno != ENOENT;
        return false;
    }
    read_to_end(out, [file](unsigned char* at, std::size_t room) { return std::fread(at, 1, room, file); });
    if (hold_ms > 0)
        Sleep(hold_ms);
    std::fclose(file);
    return true;
}

// The lines on standard input, one per phase end, in order.
class phase_ends {
public:
    void add(std::string line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
    }
    bool take(std::string& line)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (lines_.empty())
            return false;
        line = std::move(lines_.front());
        lines_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> lines_;
};

DWORD hold_asked(const std::string& line)
{
    std::size_t at = line.find("hold=");
    return at == std::string::npos ? 0 : static_cast<DWORD>(std::strtoul(line.c_str() + at + 5, nullptr, 10));
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool with_fopen = argc == 3 && std::wcscmp(argv[2], L"--fopen") == 0;
    if (argc < 2 || argc > 3 || (argc == 3 && !with_fopen && std::wcscmp(argv[2], L"--create-file") != 0))
        return 2;
    auto read_whole = with_fopen ? read_with_fopen : read_with_create_file;
    std::atomic<bool> done{false};
    phase_ends ends;
    std::thread watch([&] {
        char input_bytes[64];
        DWORD got = 0;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        std::string line;
        while (ReadFile(input, input_bytes, sizeof input_bytes, &got, nullptr) && got > 0) {
            for (DWORD i = 0; i < got; ++i) {
                if (input_bytes[i] != '\n') {
                    line += input_bytes[i];
                    continue;
                }
                ends.add(line);
                line.clear();
            }
        }
        done = true;
    });
    std::printf("reading\n");
    std::fflush(stdout);

    soak::snapshot_counts whole, phase;
    DWORD hold_ms = 0;
    soak::bytes snapshot;
    std::uint64_t denied_whole = 0, denied_phase = 0;
    while (!done) {
        std::string end;
        if (ends.take(end)) {
            std::printf("phase %s denied=%llu\n", phase.line().c_str(), static_cast<unsigned long long>(denied_phase));
            denied_phase = 0;
            std::fflush(stdout);
            // The next phase starts from the bytes the last one ended with.
            phase = phase.next();
            hold_ms = hold_asked(end);
        }
        bool denied = false;
        if (!read_whole(argv[1], snapshot, hold_ms, denied)) {
            ++whole.missing;
            ++phase.missing;
            denied_whole += denied ? 1 : 0;
            denied_phase += denied ? 1 : 0;
            continue;
        }
        std::uint64_t now = GetTickCount64();
        whole.judge(snapshot, now);
        phase.judge(snapshot, now);
    }
    watch.join();
    std::printf("%s denied=%llu\n%s", whole.line().c_str(), static_cast<unsigned long long>(denied_whole),
                whole.first_bad_lines().c_str());
    std::fflush(stdout);
    return 0;
}
