// The writer natively for a while, with a reader thread reading the output file in a tight loop:
//   soak_native [--seconds N] [--file PATH]
// The component runs in this process behind a console-only host, so the update cycle writes its
// stopped text as it stands; the text changes on every write. The phases switch the write mode,
// the encoding and the one-step replace. Printed per phase: writes, and what the reader saw:
// changed snapshots, and how many of them were empty, missing or mixed. The exit code is 0 only
// when the reader read in every phase, never saw a torn mark, saw no mixed file in a phase that
// appends or replaces the file in one step, and no empty or missing file in a phase that replaces.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_host.h"
#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "settings/component_settings.h"
#include "snapshot_check.h"

namespace fs = std::filesystem;
namespace st = scribbet::settings;

namespace {

struct phase {
    const char* name;
    std::int32_t append;
    std::int32_t file_format;
    std::int32_t replace_in_one_step;
};

const phase phases[] = {
    {"overwrite, UTF-8", 0, 1, 0},
    {"overwrite, UTF-8, replace in one step", 0, 1, 1},
    {"overwrite, UTF-16LE, replace in one step", 0, 2, 1},
    {"overwrite, ANSI, replace in one step", 0, 0, 1},
    {"append, UTF-8, replace in one step (appends)", 1, 1, 1},
};
constexpr int phase_count = sizeof phases / sizeof phases[0];

// A whole read of the file, as a widget makes one; false when there is no file to open.
bool read_whole(const std::string& path, soak::bytes& out)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return false;
    out.resize(1 << 16);
    std::size_t total = 0;
    for (;;) {
        ssize_t got = read(fd, out.data() + total, out.size() - total);
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
        if (total == out.size())
            out.resize(out.size() * 2);
    }
    out.resize(total);
    close(fd);
    return true;
}

// Only characters the reader knows, with some from each range of the code page.
std::string text_of_write(std::uint64_t n)
{
    static const char* const titles[] = {"Caf\xC3\xA9 au lait", "Zo\xC3\xAB", "Price: 5 \xE2\x82\xAC", "Plain ASCII"};
    return "Stopped " + std::to_string(n) + ": " + titles[n % 4] + std::string(n % 37, '.');
}

} // namespace

int main(int argc, char** argv)
{
    double seconds = 60;
    fs::path file = fs::temp_directory_path() / ("scribbet-soak-" + std::to_string(getpid()) + ".txt");
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seconds")
            seconds = std::strtod(argv[i + 1], nullptr);
        else if (a == "--file")
            file = argv[i + 1];
    }
    std::error_code ignored;
    fs::remove(file, ignored);
    const std::string path = file.string();

    reliability::console_host host;
    reliability::component_session session(host);
    st::plugin_on.set_value(1);
    st::use_titleformat.set_value(0);
    st::file_name.set_value(path.c_str());

    // Between phases the reader counts into a slot of its own, so that making a phase's first
    // file is charged to no phase.
    constexpr int between_phases = phase_count;
    std::atomic<int> reading_phase{between_phases};
    std::atomic<bool> done{false};
    std::vector<soak::snapshot_counts> seen(phase_count + 1);
    std::thread reader([&] {
        soak::bytes snapshot;
        while (!done) {
            soak::snapshot_counts& counts = seen[static_cast<std::size_t>(reading_phase.load())];
            if (read_whole(path, snapshot))
                counts.judge(snapshot);
            else
                ++counts.missing;
        }
    });

    const auto phase_time = std::chrono::duration<double>(seconds / phase_count);
    std::uint64_t n = 0;
    bool ok = true;
    for (int p = 0; p < phase_count; ++p) {
        const phase& ph = phases[p];
        st::append_text.set_value(ph.append);
        st::file_format.set_value(ph.file_format);
        st::replace_in_one_step.set_value(ph.replace_in_one_step);
        reading_phase = between_phases;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        fs::remove(file, ignored);
        scribbet::output_text.truncate(0);
        st::stopped_string.set_value(text_of_write(n++).c_str());
        scribbet::refresh_output(0);
        // The reader's figures start once the phase's first file is complete.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reading_phase = p;

        std::uint64_t writes = 0;
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < phase_time) {
            st::stopped_string.set_value(text_of_write(n++).c_str());
            scribbet::refresh_output(0);
            ++writes;
            // A few thousand writes a second: far more than any timer, and an append phase's file
            // stays small.
            std::this_thread::sleep_for(std::chrono::microseconds(ph.append ? 500 : 100));
        }
        // Let the reader see the last write before its figures are taken.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const soak::snapshot_counts& c = seen[static_cast<std::size_t>(p)];
        std::printf("phase %d %-46s writes %7llu  errors %zu\n", p + 1, ph.name,
                    static_cast<unsigned long long>(writes), host.messages.size());
        std::printf("        reader: changed snapshots %7llu  empty %6llu  missing %6llu  mixed %4llu  torn mark %4llu"
                    "  torn text %6llu  (reads %llu)\n",
                    static_cast<unsigned long long>(c.changes), static_cast<unsigned long long>(c.empty()),
                    static_cast<unsigned long long>(c.missing), static_cast<unsigned long long>(c.mixed()),
                    static_cast<unsigned long long>(c.torn_marks()), static_cast<unsigned long long>(c.torn_texts()),
                    static_cast<unsigned long long>(c.reads));
        std::printf("%s", c.first_bad_lines().c_str());
        std::fflush(stdout);
        reading_phase = between_phases;
        ok = ok && c.reads > 0 && c.torn_marks() == 0 && host.messages.empty();
        // Written in place, a file can be truncated and written again while a read is under way,
        // so that read holds bytes of two texts: counted, not a failure. An append never rewrites
        // what a reader may be reading, and a replaced file is whole, so there it is one.
        const bool in_place_overwrite = ph.append == 0 && ph.replace_in_one_step == 0;
        if (!in_place_overwrite)
            ok = ok && c.mixed() == 0;
        if (ph.replace_in_one_step != 0 && ph.append == 0)
            ok = ok && c.empty() == 0 && c.missing == 0;
    }
    done = true;
    reader.join();
    fs::remove(file, ignored);
    std::printf("%s\n", ok ? "soak passed" : "soak failed");
    return ok ? 0 : 1;
}
