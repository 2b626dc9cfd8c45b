#pragma once
// What a reader of the output file sees, judged snapshot by snapshot. A snapshot is one whole read
// of the file. It is good when it is in one encoding throughout: a UTF-8 mark and valid UTF-8
// after it, a UTF-16LE mark and whole UTF-16 units after it, or no mark and Windows-1252 bytes or
// valid UTF-8 throughout; and every character is one the soak's texts can hold. Kinds of bad:
//   empty      nothing in the file (read between a truncation and the write after it)
//   torn_mark  the file starts with part of a mark and nothing more
//   mixed      bytes of another encoding (a zero byte in ANSI, UTF-8 lead bytes in ANSI, a
//              character outside the texts' repertoire, a second mark...)
//   torn_text  the last character is cut (a write seen half done; counted, not a failure)
// Shared by the soak's reader process under Windows and the native soak's reader.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace soak {

using bytes = std::vector<unsigned char>;

// Characters the soak's texts are made of: printable ASCII, CR, LF, and é ë € (all in 1252).
inline bool in_repertoire(std::uint32_t c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == 0xE9 || c == 0xEB || c == 0x20AC;
}

inline bool ansi_byte_ok(unsigned char b)
{
    return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == 0xE9 || b == 0xEB || b == 0x80;
}

enum class verdict { good, empty, torn_mark, mixed, torn_text };

inline verdict check_utf8(const bytes& s, std::size_t i)
{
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

inline verdict check_utf16(const bytes& s)
{
    std::size_t units = (s.size() - 2) / 2;
    for (std::size_t u = 0; u < units; ++u) {
        std::uint32_t c = s[2 + 2 * u] | (s[3 + 2 * u] << 8);
        if (!in_repertoire(c))
            return verdict::mixed;
    }
    return (s.size() - 2) % 2 != 0 ? verdict::torn_text : verdict::good;
}

inline verdict check(const bytes& s)
{
    if (s.empty())
        return verdict::empty;
    if (s[0] == 0xEF && (s.size() < 3 ? (s.size() < 2 || s[1] == 0xBB) : s[1] == 0xBB && s[2] == 0xBF))
        return s.size() < 3 ? verdict::torn_mark : check_utf8(s, 3);
    if (s[0] == 0xFF)
        return s.size() < 2 ? verdict::torn_mark : s[1] == 0xFE ? check_utf16(s) : verdict::mixed;
    for (unsigned char b : s)
        if (!ansi_byte_ok(b))
            return check_utf8(s, 0) == verdict::good ? verdict::good : verdict::mixed;
    return verdict::good;
}

// The text a reader shows last: after the mark and after the last separator (an append file holds
// one entry per write), so that the last write's text can be told apart whatever came before.
inline bytes last_text(const bytes& s)
{
    const bool utf16 = s.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE;
    std::size_t from = utf16 ? 2 : s.size() >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
    if (utf16) {
        for (std::size_t i = from; i + 3 < s.size(); i += 2)
            if (s[i] == '\r' && s[i + 1] == 0 && s[i + 2] == '\n' && s[i + 3] == 0)
                from = i + 4;
    } else {
        for (std::size_t i = from; i + 1 < s.size(); ++i)
            if (s[i] == '\r' && s[i + 1] == '\n')
                from = i + 2;
    }
    return bytes(s.begin() + static_cast<std::ptrdiff_t>(from), s.end());
}

// FNV-1a, enough to tell texts apart across processes.
inline std::uint64_t text_hash(const bytes& s)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char b : s)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

inline std::string hex(const bytes& s)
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

// The figures of one stretch of reading. Only changed snapshots are judged: the same bytes give
// the same verdict. A read that finds no file counts as missing. The last text is followed with the
// time (a tick count) at which a snapshot first showed it: a read that finds the file empty shows
// no text, and a text written again (the timer rewrites the same text) keeps its first time.
struct snapshot_counts {
    std::uint64_t reads = 0, changes = 0, missing = 0;
    std::uint64_t counts[5] = {};
    std::string first_bad[5];
    bytes previous;
    std::uint64_t last_text_hash = 0, last_text_since = 0;
    std::map<std::uint64_t, std::uint64_t> first_shown;

    // The next stretch starts from the bytes and the last text this one ended with.
    snapshot_counts next() const
    {
        snapshot_counts n;
        n.previous = previous;
        n.last_text_hash = last_text_hash;
        n.last_text_since = last_text_since;
        n.first_shown[last_text_hash] = last_text_since;
        return n;
    }

    void judge(const bytes& snapshot, std::uint64_t now = 0)
    {
        ++reads;
        if (snapshot == previous)
            return;
        ++changes;
        previous = snapshot;
        if (!snapshot.empty()) {
            last_text_hash = text_hash(last_text(snapshot));
            last_text_since = first_shown.emplace(last_text_hash, now).first->second;
        }
        verdict v = check(snapshot);
        auto k = static_cast<int>(v);
        ++counts[k];
        if (v != verdict::good && first_bad[k].empty())
            first_bad[k] = hex(snapshot);
    }

    std::uint64_t empty() const { return counts[static_cast<int>(verdict::empty)]; }
    std::uint64_t torn_marks() const { return counts[static_cast<int>(verdict::torn_mark)]; }
    std::uint64_t mixed() const { return counts[static_cast<int>(verdict::mixed)]; }
    std::uint64_t torn_texts() const { return counts[static_cast<int>(verdict::torn_text)]; }

    // reads=N changes=N empty=N missing=N torn_mark=N mixed=N torn_text=N last_text=H last_since=T
    std::string line() const
    {
        char text[320];
        std::snprintf(text, sizeof text,
                      "reads=%llu changes=%llu empty=%llu missing=%llu torn_mark=%llu mixed=%llu torn_text=%llu "
                      "last_text=%llu last_since=%llu",
                      static_cast<unsigned long long>(reads), static_cast<unsigned long long>(changes),
                      static_cast<unsigned long long>(empty()), static_cast<unsigned long long>(missing),
                      static_cast<unsigned long long>(torn_marks()), static_cast<unsigned long long>(mixed()),
                      static_cast<unsigned long long>(torn_texts()), static_cast<unsigned long long>(last_text_hash),
                      static_cast<unsigned long long>(last_text_since));
        return text;
    }

    // The first bad snapshot of each kind that is a fault, one line each.
    std::string first_bad_lines() const
    {
        const char* names[5] = {"", "empty", "torn_mark", "mixed", "torn_text"};
        std::string out;
        for (int k = 2; k < 5; ++k)
            if (!first_bad[k].empty())
                out += std::string("first ") + names[k] + ": " + first_bad[k] + "\n";
        return out;
    }
};

} // namespace soak
