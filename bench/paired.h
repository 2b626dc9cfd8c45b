#pragma once
// Ratios taken round by round: every step of a set runs a batch in turn, in an order that rotates
// from round to round, in one process, so that drift of the machine falls on both sides of a
// ratio alike. Figures are per iteration; processor time first, wall time beside it.
#include <functional>
#include <string>
#include <vector>

struct timed_step {
    std::string name;
    std::function<void()> run;
    // Untimed, before and after each batch of this step (a file put back to its size...).
    std::function<void()> before_batch;
    std::function<void()> after_batch;
};

// Nanoseconds per iteration of one step in one round.
struct step_time {
    double cpu = 0;
    double wall = 0;
};

struct paired_result {
    std::vector<std::string> names;
    // [round][step]
    std::vector<std::vector<step_time>> rounds;
    int batch = 0;

    // Median over rounds of step a / (sum of steps in b), and its quartiles.
    struct spread {
        double median = 0, low = 0, high = 0;
    };
    spread ratio(int a, const std::vector<int>& b, bool cpu = true) const;
    // Median over rounds of step a - (sum of steps in b), nanoseconds per iteration.
    spread difference(int a, const std::vector<int>& b, bool cpu = true) const;
    // Median nanoseconds per iteration of one step.
    double median(int a, bool cpu = true) const;
};

struct paired_options {
    int rounds = 21;
    // Each batch runs for about this long (processor time), at least one iteration.
    double batch_ns = 4e6;
    int max_batch = 20000;
};

paired_result run_paired(std::vector<timed_step> steps, const paired_options& options);
