// Reads the output file in a tight loop, as a desktop widget does, and checks every snapshot:
//   soak_reader <path>
// Runs until its standard input closes, then prints one line of figures:
//   reads=N changes=N empty=N missing=N torn_mark=N mixed=N torn_text=N
// and, for the first bad snapshot of each kind, its bytes in hex.
//
// A snapshot is one whole read of the file. It is good when it is in one encoding throughout: a
// UTF-8 mark and valid UTF-8 after it, a UTF-16LE mark and whole UTF-16 units after it, or no mark
// and Windows-1252 bytes; and every character is one the soak's texts can hold. Kinds of bad:
//   torn_mark  the file starts with part of a mark and nothing more
//   mixed      bytes of another encoding (a zero byte in ANSI, UTF-8 lead bytes in ANSI, a
//              character outside the texts' repertoire, a second mark...)
//   torn_text  the last character is cut (a write seen half done; counted, not a failure)
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// Characters the soak's texts are made of: printable ASCII, CR, LF, and é ë € (all in 1252).
bool in_repertoire(std::uint32_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == 0xE9 || c == 0xEB || c == 0x20AC;
}

bool ansi_byte_ok(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == 0xE9 || b == 0xEB || b == 0x80;
}

enum class verdict { good, empty, torn_mark, mixed, torn_text };

verdict check_utf8(const bytes& s)
{
    std::size_t i = 3;
    while (i < s.size()) {
        unsigned char b = s[i];
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (n == 0)
            return verdict::mixed;
        if (i + n > s.size()) {
            for (std::size_t k = i + 1; k < s.size(); ++k)
                if ((s[k] & 0xC0) != 0x80)
                    return verdict::mixed;
            return verdict::torn_text;
        }
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return verdict::mixed;
            c = (c << 6) | (s[i + k] & 0x3F);
        }
        if (!in_repertoire(c))
            return verdict::mixed;
        i += n;
    }
    return verdict::good;
}

verdict check_utf16(const bytes& s)
{
    std::size_t units = (s.size() - 2) / 2;
    for (std::size_t u = 0; u < units; ++u) {
        std::uint32_t c = s[2 + 2 * u] | (s[3 + 2 * u] << 8);
        if (!in_repertoire(c))
            return verdict::mixed;
    }
    return (s.size() - 2) % 2 != 0 ? verdict::torn_text : verdict::good;
}

verdict check(const bytes& s)
{
    if (s.empty())
        return verdict::empty;
    if (s[0] == 0xEF && (s.size() < 3 ? (s.size() < 2 || s[1] == 0xBB) : s[1] == 0xBB && s[2] == 0xBF))
        return s.size() < 3 ? verdict::torn_mark : check_utf8(s);
    if (s[0] == 0xFF)
        return s.size() < 2 ? verdict::torn_mark : s[1] == 0xFE ? check_utf16(s) : verdict::mixed;
    for (unsigned char b : s)
        if (!ansi_byte_ok(b))
            return verdict::mixed;
    return verdict::good;
}

bool read_whole(const wchar_t* path, bytes& out, bool& missing)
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

std::string hex(const bytes& s)
{
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < s.size() && i < 96; ++i) {
        std::snprintf(two, sizeof two, "%02X ", s[i]);
        out += two;
    }
    if (s.size() > 96)
        out += "...";
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    std::atomic<bool> done{false};
    std::thread watch([&] {
        char ignored[64];
        DWORD got = 0;
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        while (ReadFile(input, ignored, sizeof ignored, &got, nullptr) && got > 0) {
        }
        done = true;
    });
    std::printf("reading\n");
    std::fflush(stdout);

    std::uint64_t reads = 0, changes = 0, missing = 0;
    std::uint64_t counts[5] = {};
    std::string first_bad[5];
    bytes snapshot, previous;
    while (!done) {
        bool absent = false;
        if (!read_whole(argv[1], snapshot, absent)) {
            missing += absent ? 1 : 0;
            continue;
        }
        ++reads;
        if (snapshot != previous) {
            ++changes;
            previous = snapshot;
            verdict v = check(snapshot);
            auto k = static_cast<int>(v);
            // Only changed snapshots are judged: the same bytes give the same verdict.
            ++counts[k];
            if (v != verdict::good && first_bad[k].empty())
                first_bad[k] = hex(snapshot);
        }
    }
    watch.join();
    std::printf("reads=%llu changes=%llu empty=%llu missing=%llu torn_mark=%llu mixed=%llu torn_text=%llu\n",
                static_cast<unsigned long long>(reads), static_cast<unsigned long long>(changes),
                static_cast<unsigned long long>(counts[1]), static_cast<unsigned long long>(missing),
                static_cast<unsigned long long>(counts[2]), static_cast<unsigned long long>(counts[3]),
                static_cast<unsigned long long>(counts[4]));
    const char* names[5] = {"", "empty", "torn_mark", "mixed", "torn_text"};
    for (int k = 2; k < 5; ++k)
        if (!first_bad[k].empty())
            std::printf("first %s: %s\n", names[k], first_bad[k].c_str());
    std::fflush(stdout);
    return 0;
}
