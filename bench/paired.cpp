#include "paired.h"

#include <algorithm>
#include <ctime>

namespace {

double now_ns(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

step_time time_batch(timed_step& step, int batch)
{
    if (step.before_batch)
        step.before_batch();
    double cpu0 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
    double wall0 = now_ns(CLOCK_MONOTONIC);
    for (int i = 0; i < batch; ++i)
        step.run();
    double wall1 = now_ns(CLOCK_MONOTONIC);
    double cpu1 = now_ns(CLOCK_PROCESS_CPUTIME_ID);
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
    for (const auto& s : steps)
        result.names.push_back(s.name);
    // Warm every step, then size the batch by the slowest so that every batch is long enough
    // for the clocks; all steps run the same number of iterations per batch.
    double slowest = 1;
    for (auto& s : steps) {
        time_batch(s, 1);
        slowest = std::max(slowest, time_batch(s, 1).cpu);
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
