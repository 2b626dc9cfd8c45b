#include "core/nearest_word.h"

#include <algorithm>

namespace tessaphon_host {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Optimal string alignment distance, letters compared without case.
std::size_t edits(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) && lower(a[i - 2]) == lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

} // namespace

std::string nearest_word(std::string_view word, const std::vector<std::string_view>& candidates)
{
    std::size_t allowed = word.size() >= 5 ? 2 : 1;
    std::string_view best;
    std::size_t best_edits = allowed + 1;
    for (std::string_view c : candidates) {
        // A word this far off in length cannot be near; skip the table.
        std::size_t gap = c.size() > word.size() ? c.size() - word.size() : word.size() - c.size();
        if (gap > allowed)
            continue;
        std::size_t e = edits(word, c);
        if (e < best_edits) {
            best_edits = e;
            best = c;
        }
    }
    return best_edits <= allowed ? std::string(best) : std::string();
}

} // namespace tessaphon_host
