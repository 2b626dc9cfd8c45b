// Sessions run against the real component, loaded by the test host as the player would load it.
#include "session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "session/file_text.h"
#include "test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tessaphon_host {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const std::string component = "scribbet.dll";
#else
const std::string component = SCRIBBET_COMPONENT_PATH;
#endif

// One scratch folder per test, holding the session file and (by default) the output file.
class session_runner : public testing::Test {
protected:
    void SetUp() override
    {
        scratch_ = std::make_unique<test_support::scratch_folder>(
            std::string("session_runner-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        folder_ = scratch_->path();
        app_ = std::make_unique<host_app>(quiet());
        std::string error;
        ASSERT_TRUE(app_->load(component, &error)) << error;
    }

    static host_options quiet()
    {
        host_options options;
        options.echo_console = false;
        return options;
    }

    void TearDown() override
    {
        if (app_ && app_->loaded())
            app_->unload();
    }

    std::string write_session(const std::string& text, const std::string& name = "t.session")
    {
        fs::path path = folder_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    int run(const std::string& text, session_options options = {})
    {
        path_ = write_session(text);
        options.out = &out_;
        options.err = &err_;
        return run_session(*app_, path_, options);
    }

    std::string output(const fs::path& file) const
    {
        std::string bytes;
        EXPECT_TRUE(session::read_file_bytes(file.string(), bytes, std::size_t(1) << 20)) << file;
        return bytes;
    }

    std::unique_ptr<test_support::scratch_folder> scratch_;
    fs::path folder_;
    std::string path_;
    std::unique_ptr<host_app> app_;
    std::ostringstream out_;
    std::ostringstream err_;
};

// Settings that make every write easy to predict: plain scripts, no timer.
const std::string plain_setup = "set plugin_on 1\n"
                                "set file_name \"out.txt\"\n"
                                "set timer_setting 0\n"
                                "set smart_timer 0\n"
                                "set append_text 0\n"
                                "set use_titleformat 1\n"
                                "set file_format 0\n"
                                "set format_string_new \"$if(%_is_paused%,Paused: ,)%artist% - %title%\"\n"
                                "set stopped_string \"Stopped %_stop_reason%\"\n"
                                "set quit_string \"Bye.\"\n"
                                "track \"a.mp3\" length 100 artist \"Ana\" title \"Café Olé\"\n"
                                "track \"b.mp3\" length 1 artist \"Bo\" title \"Two\"\n";

TEST_F(session_runner, file_follows_the_player_and_lands_beside_the_session)
{
    int result = run(plain_setup + "start\n"
                                   "expect-file \"Stopped 4\"\n"
                                   "play 1\n"
                                   "expect-file \"Ana - Café Olé\"\n"
                                   "pause\n"
                                   "expect-file \"Paused: Ana - Café Olé\"\n"
                                   "unpause\n"
                                   "next\n"
                                   "expect-file \"Bo - Two\"\n"
                                   "wait 1500\n" // the short track ends: end of the playlist
                                   "expect-file \"Stopped 2\"\n"
                                   "quit\n"
                                   "expect-file \"Bye.\"\n");
    EXPECT_EQ(result, session_passed) << err_.str();
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(output(folder_ / "out.txt"), "Bye.");
    EXPECT_FALSE(app_->started());
}

TEST_F(session_runner, failures_name_their_lines_and_the_run_goes_on)
{
    int result = run(plain_setup + "start\n"                          // 13
                                   "play 1\n"                         // 14
                                   "expect-file \"Ana - Cafe Ole\"\n" // 15
                                   "expect-file contains \"Bo\"\n"    // 16
                                   "menu \"Scribbet/Nothing\"\n"      // 17
                                   "expect-console \"error 4\"\n"     // 18
                                   "expect-no-file\n"                 // 19
                                   "quit\n"                           // 20
                                   "expect-file \"Bye.\"\n");         // 21: met
    EXPECT_EQ(result, session_failed);
    auto at = [&](const std::string& what) { return path_ + ":" + what + "\n"; };
    const std::string expected =
        at("15: expected the file to be \"Ana - Cafe Ole\"\n  it holds \"Ana - Café Olé\"") +
        at("16: expected the file to contain \"Bo\"\n  it holds \"Ana - Café Olé\"") +
        at("17: no menu command \"Scribbet/Nothing\" (the menus have \"Scribbet/Write text file now\")") +
        at("18: expected a console message containing \"error 4\"; the console is empty") +
        at("19: expected no file at \"" + (folder_ / "out.txt").string() + "\", but there is one") +
        at(" 5 steps failed");
    EXPECT_EQ(err_.str(), expected);
    EXPECT_EQ(output(folder_ / "out.txt"), "Bye."); // the run went on to the end
}

TEST_F(session_runner, console_and_menu_steps)
{
    // Appending in ANSI to a UTF-8 file: the component keeps the file's encoding and says so.
    std::ofstream(folder_ / "out.txt", std::ios::binary) << std::string("\xEF\xBB\xBF") + "before";
    int result = run(plain_setup + "set append_text 1\n"
                                   "set app_sep \"|\"\n"
                                   "set plugin_on 0\n"
                                   "start\n"
                                   "expect-file \"before\"\n"
                                   "play 2\n"
                                   "menu \"scribbet/write text file now\"\n" // paths match case-insensitively
                                   "expect-file \"before|Bo - Two\"\n"
                                   "expect-console \"error 4 - current file has different encoding\"\n");
    EXPECT_EQ(result, session_passed) << err_.str();
}

TEST_F(session_runner, a_mistake_stops_everything_before_start)
{
    int result = run(plain_setup + "start\nplay 1\nwait 100\nplya 2\n");
    EXPECT_EQ(result, session_invalid);
    EXPECT_EQ(err_.str(), path_ + ":16: unknown step 'plya' (did you mean 'play'?)\n");
    EXPECT_FALSE(app_->started());
    EXPECT_TRUE(app_->call_trace().size() > 0);
    EXPECT_FALSE(fs::exists(folder_ / "out.txt"));

    err_.str("");
    session_options options;
    options.err = &err_;
    EXPECT_EQ(run_session(*app_, (folder_ / "missing.session").string(), options), session_invalid);
    EXPECT_EQ(err_.str(),
              (folder_ / "missing.session").string() + ": cannot read the session file: No such file or directory\n");
}

TEST_F(session_runner, warnings_and_every_mistake_go_to_the_error_stream)
{
    int result = run(plain_setup + "set file_format 7\n" // 13: the component writes no text with it
                                   "set write_timer 5\n" // 14: below the timer's floor
                                   "start\n"
                                   "expect-file \"\"\n"
                                   "quit\n");
    EXPECT_EQ(result, session_passed) << err_.str();
    std::string err = err_.str();
    EXPECT_EQ(err.rfind(path_ + ":13: warning: file_format 7 is not an encoding", 0), 0u) << err;
    EXPECT_NE(err.find("\n" + path_ + ":14: warning: write_timer 5 is outside the timer's bounds"), std::string::npos)
        << err;

    err_.str("");
    EXPECT_EQ(run(plain_setup + "paly 1\nwait x\n"), session_invalid);
    EXPECT_EQ(err_.str(), path_ + ":13: unknown step 'paly' (did you mean 'play'?)\n" + path_ +
                              ":14: 'wait' needs milliseconds as a whole number, got 'x'\n");
}

TEST_F(session_runner, a_script_the_formatter_cannot_parse_is_located_on_the_console)
{
    int result = run(plain_setup + "set format_string_new \"ok\\r\\n  $if(%artist%,x\"\n"
                                   "start\n"
                                   "play 1\n"
                                   "expect-console \"error 6\"\n"
                                   "expect-console \"title formatting: [SYNTAX ERROR] at line 2, column 3\"\n");
    EXPECT_EQ(result, session_passed) << err_.str();
    const std::vector<log_entry>& console = app_->console().lines();
    auto host_line =
        std::find_if(console.begin(), console.end(), [](const log_entry& e) { return e.source == "tessaphon"; });
    ASSERT_NE(host_line, console.end());
    EXPECT_EQ(host_line->message, "title formatting: [SYNTAX ERROR] at line 2, column 3 of the script");
}

// Names that are not a plain file's: a FIFO nobody writes to, the runner's own output, a device or
// a serial port under Windows' rules. The component refuses each at once; the runner once opened
// them to show them and waited there for ever. Each run is bounded, and a run that does not end is
// a failure that ends the program, since nothing can take a thread out of a blocked open.
TEST_F(session_runner, output_names_that_are_not_plain_files_are_not_opened_and_say_why)
{
    struct device_case {
        std::string name;
        const char* why;
    };
#ifdef _WIN32
    const device_case cases[] = {
        {"COM1.log", "the name is a device's, not a file's"},
        {"aux .", "the name is a device's, not a file's"},
    };
#else
    const fs::path fifo = folder_ / "fifo.txt";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const device_case cases[] = {
        {fifo.string(), "a FIFO"},
        {"/dev/stdout", nullptr}, // a terminal or a pipe, as the test is run
        {"/dev/zero", "a character device"},
    };
#endif
    for (const device_case& c : cases) {
        SCOPED_TRACE(c.name);
#ifndef _WIN32
        struct stat seen;
        if (c.why == nullptr && stat(c.name.c_str(), &seen) == 0 && S_ISREG(seen.st_mode))
            continue; // standard output sent to a file is a plain file: nothing to show here
#endif
        out_.str("");
        err_.str("");
        session_options options;
        options.show_file = true;
        const std::string script =
            "set plugin_on 1\nset file_name \"" + c.name + "\"\nstart\nshow\nexpect-no-file\nquit\n";
        std::future<int> done = std::async(std::launch::async, [&] { return run(script, options); });
        if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "FAILED: the session with file_name \"%s\" still runs after 30 s\n", c.name.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        EXPECT_EQ(done.get(), session_passed) << err_.str();
        EXPECT_NE(out_.str().find(std::string(" (nothing shown: ") + (c.why ? c.why : "")), std::string::npos)
            << out_.str();
        EXPECT_NE(out_.str().find("; only a plain file is read)\n"), std::string::npos) << out_.str();
    }
}

// Extra outputs are set up by their keys, land in the output folder too, are shown each under its
// own name when they change and checked by their number; a number no line set up fails the step.
TEST_F(session_runner, extra_outputs_are_set_shown_and_checked)
{
    session_options options;
    options.show_file = true;
    options.output_dir = (folder_ / "o").string();
    int result = run(plain_setup + "set output2_file_name \"second.txt\"\n"
                                   "set output2_file_format 3\n"
                                   "set output2_format_string_new \"2: %title%\"\n"
                                   "set output2_use_titleformat 0\n"
                                   "set output2_stopped_string \"2 stopped\"\n"
                                   "start\n"
                                   "play 1\n"
                                   "expect-file \"Ana - Café Olé\"\n"
                                   "expect-file 2 \"2: Café Olé\"\n"
                                   "expect-file 1 contains \"Ana\"\n"
                                   "show 2\n"
                                   "expect-file 3 \"x\"\n"
                                   "expect-no-file 2\n",
                     options);
    EXPECT_EQ(result, session_failed);
    EXPECT_EQ(output(folder_ / "o" / "second.txt"), "") << "its quit text, empty by default";
    const std::string shown = out_.str();
    EXPECT_NE(shown.find("line 18: start -> second.txt (ANSI, 9 bytes)\n2 stopped\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("line 19: play 1 -> second.txt (UTF-8 without a mark, 13 bytes)\n2: Café Olé\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("line 23: show 2 -> second.txt"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("line 23: show 2 -> out.txt"), std::string::npos) << shown;
    const std::string errors = err_.str();
    EXPECT_NE(errors.find(":24: there is no output 3: no 'set output3_...' line sets one up"), std::string::npos)
        << errors;
    EXPECT_NE(errors.find(":25: expected no file at \""), std::string::npos) << errors;
    EXPECT_NE(errors.find(": 2 steps failed"), std::string::npos) << errors;
}

TEST_F(session_runner, output_dir_takes_relative_file_names)
{
    session_options options;
    options.output_dir = (folder_ / "made" / "here").string();
    int result = run(plain_setup + "start\nquit\n", options);
    EXPECT_EQ(result, session_passed) << err_.str();
    EXPECT_EQ(output(folder_ / "made" / "here" / "out.txt"), "Bye.");
    EXPECT_FALSE(fs::exists(folder_ / "out.txt"));
}

TEST_F(session_runner, show_file_prints_each_change_once_decoded)
{
    session_options options;
    options.show_file = true;
    int result = run(plain_setup + "set file_format 2\n" // UTF-16LE
                                   "set timer_setting 1\n"
                                   "set write_timer 500\n"
                                   "set smart_timer 1\n"
                                   "set format_string_new \"%title% %_time_elapsed_seconds%\"\n"
                                   "start\n"     // 18
                                   "wait 250\n"  // 19: the tick at 0.5 s finds the same stopped text
                                   "play 1\n"    // 20
                                   "wait 2400\n" // 21: ticks at 1.5 and 2.5 s show 1 and 2 seconds played
                                   "pause\n"     // 22: the script does not show it: no change
                                   "wait 1000\n" // 23: paused, the text stays: the timer writes nothing
                                   "show\n",     // 24: shown on request
                     options);
    EXPECT_EQ(result, session_passed) << err_.str();
    // Headers carry the clock and how far into a wait they came; keep the rest.
    std::string lines;
    std::istringstream in(out_.str());
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("=== [", 0) == 0) {
            line.erase(0, line.find("] ") + 2);
            std::size_t plus = line.find(" (+");
            if (plus != std::string::npos)
                line.erase(plus, line.find(" ms)", plus) + 4 - plus);
        }
        lines += line + "\n";
    }
#ifdef _WIN32
    // Under Wine the waits take real time: on a loaded machine a tick can come late and the pause
    // a second or more after its time, so that the long wait shows more seconds played, or the
    // wait after the pause shows one last change. Each change must still be shown once, each after
    // the one before, and the show must repeat the last; the changes then stand for those on time.
    const std::string played = "line 20: play 1 -> out.txt (UTF-16LE, 22 bytes)\nCafé Olé 0\n";
    const std::string shown = "line 24: show -> out.txt (UTF-16LE, 22 bytes)\nCafé Olé ";
    const std::string text = "Café Olé ";
    std::size_t from = lines.find(played), to = lines.find(shown);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << lines;
    from += played.size();
    std::istringstream changes(lines.substr(from, to - from));
    std::vector<int> seconds;
    bool after_pause = false;
    for (std::string header, change; std::getline(changes, header) && std::getline(changes, change);) {
        ASSERT_FALSE(after_pause) << "more than one change after the pause\n" << lines;
        after_pause = header == "line 23: wait 1000 -> out.txt (UTF-16LE, 22 bytes)";
        ASSERT_TRUE(after_pause || header == "line 21: wait 2400 -> out.txt (UTF-16LE, 22 bytes)") << lines;
        ASSERT_EQ(change.rfind(text, 0), 0u) << lines;
        seconds.push_back(std::atoi(change.c_str() + text.size()));
        ASSERT_GT(seconds.back(), seconds.size() == 1 ? 0 : seconds[seconds.size() - 2]) << lines;
    }
    ASSERT_FALSE(seconds.empty()) << lines;
    EXPECT_EQ(std::atoi(lines.c_str() + to + shown.size()), seconds.back()) << lines;
    const std::size_t last = to + shown.size();
    lines.replace(last, lines.find('\n', last) - last, "2");
    lines.replace(from, to - from,
                  "line 21: wait 2400 -> out.txt (UTF-16LE, 22 bytes)\nCafé Olé 1\n"
                  "line 21: wait 2400 -> out.txt (UTF-16LE, 22 bytes)\nCafé Olé 2\n");
#endif
    EXPECT_EQ(lines, "line 18: start -> out.txt (UTF-16LE, 20 bytes)\n"
                     "Stopped 4\n"
                     "line 20: play 1 -> out.txt (UTF-16LE, 22 bytes)\n"
                     "Café Olé 0\n"
                     "line 21: wait 2400 -> out.txt (UTF-16LE, 22 bytes)\n"
                     "Café Olé 1\n"
                     "line 21: wait 2400 -> out.txt (UTF-16LE, 22 bytes)\n"
                     "Café Olé 2\n"
                     "line 24: show -> out.txt (UTF-16LE, 22 bytes)\n"
                     "Café Olé 2\n"
                     "end: quit -> out.txt (UTF-16LE, 10 bytes)\n" // the quit the file left out
                     "Bye.\n")
        << out_.str();
}

#ifndef _WIN32
// Natively the examples' minutes are virtual and take no time; under Wine the demo runs them.
TEST_F(session_runner, every_example_holds_its_expectations)
{
    int examples = 0;
    for (const fs::directory_entry& e : fs::directory_iterator(SCRIBBET_EXAMPLES_DIR)) {
        if (e.path().extension() != ".session")
            continue;
        ++examples;
        SCOPED_TRACE(e.path().string());
        app_.reset(); // one host per process at a time
        app_ = std::make_unique<host_app>(quiet());
        std::string error;
        ASSERT_TRUE(app_->load(component, &error)) << error;
        session_options options;
        options.output_dir = (folder_ / e.path().stem()).string();
        options.out = &out_;
        options.err = &err_;
        EXPECT_EQ(run_session(*app_, e.path().string(), options), session_passed) << err_.str();
        app_->unload();
    }
    EXPECT_GT(examples, 0);
    // The evening ends with the quit text in UTF-8, beside nothing else.
    EXPECT_EQ(output(folder_ / "evening" / "nowplaying.txt"), std::string("\xEF\xBB\xBF") + "tessaphon not running.");
}
#endif

} // namespace
} // namespace tessaphon_host
