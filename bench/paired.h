#pragma once
// Ratios taken round by round: every step of a set runs a batch in turn, in an order that rotates
// from round to round, in one process, so that drift of the machine falls on both sides of a
// ratio alike. Figures are per iteration; processor time first, wall time beside it.
#include <cstddef>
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
    // False where the processor clock is too coarse to time a batch (under Wine): the tables then
    // lead with wall time.
    bool processor_clock = true;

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
    bool processor_clock = true;
};

paired_result run_paired(std::vector<timed_step> steps, const paired_options& options);

// A table of ratios: a title line, then one row per case with its median, quartiles, wall time,
// the op's own cost beyond its references and the medians of every step.
void print_header(const char* title, bool processor_clock = true);
// The ratio a row should stay within, 0 when it has none: updates against the floor on a memory
// file system, the unchanged tick against the formatter, the one-step replace against the floor.
double goal_of(const std::string& label);
void print_row(const std::string& label, const paired_result& r, int op, const std::vector<int>& refs,
               bool show_own = true);

// "100 B", "10 KB", "1 MB".
std::string size_label(std::size_t bytes);

// Titles as a listener's library has them: mostly ASCII, a few accented letters and dashes (all
// of them in the ANSI code page, so no conversion loses anything). Exactly `bytes` long.
std::string make_text(std::size_t bytes);
