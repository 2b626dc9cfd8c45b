#include "paired.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
// The system's own clocks: the runtime's stand-ins for the POSIX ones are coarser under Wine.
double wall_ns()
{
    static const double ns_per_count = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return 1e9 / static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * ns_per_count;
}

double cpu_ns()
{
    FILETIME created, ended, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
    auto ticks = [](const FILETIME& t) {
        return static_cast<double>(static_cast<std::uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) * 100;
}
#else
double now_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double wall_ns()
{
    return now_ns(CLOCK_MONOTONIC);
}

double cpu_ns()
{
    return now_ns(CLOCK_PROCESS_CPUTIME_ID);
}
#endif

step_time time_batch(timed_step& step, int batch)
{
    if (step.before_batch)
        step.before_batch();
    double cpu0 = cpu_ns();
    double wall0 = wall_ns();
    for (int i = 0; i < batch; ++i)
        step.run();
    double wall1 = wall_ns();
    double cpu1 = cpu_ns();
    if (step.after_batch)
        step.after_batch();
    return {(cpu1 - cpu0) / batch, (wall1 - wall0) / batch};
}

paired_result::spread quartiles(std::vector<double> values)
{
    paired_result::spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        double pos = q * static_cast<double>(values.size() - 1);
        auto i = static_cast<std::size_t>(pos);
        double frac = pos - static_cast<double>(i);
        return i + 1 < values.size() ? values[i] * (1 - frac) + values[i + 1] * frac : values[i];
    };
    s.median = at(0.5);
    s.low = at(0.25);
    s.high = at(0.75);
    return s;
}

double pick(const step_time& t, bool cpu)
{
    return cpu ? t.cpu : t.wall;
}

} // namespace

paired_result::spread paired_result::ratio(int a, const std::vector<int>& b, bool cpu) const
{
    std::vector<double> values;
    for (const auto& round : rounds) {
        double reference = 0;
        for (int i : b)
            reference += pick(round[i], cpu);
        if (reference > 0)
            values.push_back(pick(round[a], cpu) / reference);
    }
    return quartiles(values);
}

paired_result::spread paired_result::difference(int a, const std::vector<int>& b, bool cpu) const
{
    std::vector<double> values;
    for (const auto& round : rounds) {
        double reference = 0;
        for (int i : b)
            reference += pick(round[i], cpu);
        values.push_back(pick(round[a], cpu) - reference);
    }
    return quartiles(values);
}

double paired_result::median(int a, bool cpu) const
{
    std::vector<double> values;
    for (const auto& round : rounds)
        values.push_back(pick(round[a], cpu));
    return quartiles(values).median;
}

paired_result run_paired(std::vector<timed_step> steps, const paired_options& options)
{
    paired_result result;
    result.processor_clock = options.processor_clock;
    for (const auto& s : steps)
        result.names.push_back(s.name);
    // Warm every step, then size the batch by the slowest so that every batch is long enough
    // for the clocks; all steps run the same number of iterations per batch.
    double slowest = 1;
    for (auto& s : steps) {
        time_batch(s, 1);
        step_time once = time_batch(s, 1);
        // A coarse processor clock may read 0 for one iteration; the wall clock never does.
        slowest = std::max({slowest, once.cpu, once.wall});
    }
    int batch = static_cast<int>(options.batch_ns / slowest);
    batch = std::clamp(batch, 1, options.max_batch);
    result.batch = batch;
    const auto n = steps.size();
    for (int r = 0; r < options.rounds; ++r) {
        std::vector<step_time> round(n);
        for (std::size_t j = 0; j < n; ++j) {
            std::size_t i = (static_cast<std::size_t>(r) + j) % n;
            round[i] = time_batch(steps[i], batch);
        }
        result.rounds.push_back(std::move(round));
    }
    return result;
}

void print_header(const char* title, bool processor_clock)
{
    std::printf("\n%s\n", title);
    std::printf("  %-42s %-26s %8s  %12s  %s\n", "case",
                processor_clock ? "ratio, processor [quartiles]" : "ratio, wall [quartiles]",
                processor_clock ? "wall" : "", "own cost", "per iteration: op / refs (us)");
}

namespace {

std::string us(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ns / 1000);
    return text;
}

} // namespace

double goal_of(const std::string& label)
{
    auto has = [&](const char* piece) { return label.find(piece) != std::string::npos; };
    if (has("replace in one step") && has("update / floor"))
        return 1.6;
    if (has("smart tick, default script") || has("tick, default script"))
        return 1.20;
    if (has("smart tick, %title%") || has("tick, %title%"))
        return 2.0;
    // The update against what any writer of the same bytes pays: the floor alone where the
    // formatter only copies, the floor and the formatter (and the system's ANSI conversion) where
    // it runs the script.
    bool against_floor = has("copying fmt") ? has("update / floor") : has("%title%") && has("update / (floor+fmt");
    if (!against_floor)
        return 0;
    bool utf8 = has("UTF-8");
    if (has(" 100 B"))
        return 1.05;
    if (has(" 10 KB"))
        return utf8 ? 1.05 : 1.20;
    if (has(" 1 MB"))
        return utf8 ? 1.10 : has("UTF-16") ? 1.30 : 1.40;
    return 0;
}

void print_row(const std::string& label, const paired_result& r, int op, const std::vector<int>& refs, bool show_own)
{
    const bool cpu = r.processor_clock;
    auto lead = r.ratio(op, refs, cpu);
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%.2fx [%.2f..%.2f]", lead.median, lead.low, lead.high);
    char wall[32] = "";
    if (cpu)
        std::snprintf(wall, sizeof wall, "%.2fx", r.ratio(op, refs, false).median);
    char own[32] = "";
    if (show_own)
        std::snprintf(own, sizeof own, "%+.1f us", r.difference(op, refs, cpu).median / 1000);
    std::string parts = us(r.median(op, cpu));
    for (std::size_t i = 0; i < refs.size(); ++i)
        parts += (i == 0 ? " / " : " + ") + us(r.median(refs[i], cpu));
    double goal = goal_of(label);
    char goal_text[32] = "";
    if (goal > 0)
        std::snprintf(goal_text, sizeof goal_text, "   goal <= %.2fx", goal);
    std::printf("  %-42s %-26s %8s  %12s  %s%s\n", label.c_str(), ratio, wall, own, parts.c_str(), goal_text);
    std::fflush(stdout);
}

std::string size_label(std::size_t bytes)
{
    if (bytes >= 1 << 20)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1000)
        return std::to_string(bytes / 1000) + " KB";
    return std::to_string(bytes) + " B";
}

std::string make_text(std::size_t bytes)
{
    static const char* const pieces[] = {"Blue in Green ",   "\xE2\x80\x93 ", "Miles Davis, ", "Kind of Blue ",
                                         "(1959) \xC2\xB7 ", "caf\xC3\xA9 ",  "Fl\xC3\xBBte ", "\xC3\x89t\xC3\xA9 "};
    std::string out;
    for (std::size_t i = 0; out.size() + std::strlen(pieces[i % 8]) <= bytes; ++i)
        out += pieces[i % 8];
    out.append(bytes - out.size(), '.');
    return out;
}
