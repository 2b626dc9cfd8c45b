// The system calls of one update, counted by tracing a child process that makes it: as many as a
// plain writer of the same bytes makes, so that a call added to an update fails here rather than
// in a benchmark review. Every call counts, the C library's own included; only the heap's
// requests for memory are left out, which a sanitizer's allocator makes when it likes.
#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/output_file.h"
#include "engine/update_cycle.h"
#include "engine_fixture.h"
#include "frame/keep_loaded.h"
#include "settings/component_settings.h"

using namespace engine_test;
namespace st = scribbet::settings;

namespace {

bool is_memory_call(std::uint64_t nr)
{
    return nr == SYS_mmap || nr == SYS_munmap || nr == SYS_mremap || nr == SYS_brk || nr == SYS_madvise ||
           nr == SYS_mprotect;
}

// The system calls `work` makes, run in a child process this one traces from mark to mark (two
// calls of getppid around it) after `first` has run there unmarked; none when the child cannot be
// traced.
std::optional<std::uint64_t> system_calls_of(const std::function<void()>& first, const std::function<void()>& work)
{
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        first();
        syscall(SYS_getppid);
        work();
        syscall(SYS_getppid);
        _exit(0);
    }
    int status = 0;
    if (child == -1 || waitpid(child, &status, 0) != child || !WIFSTOPPED(status))
        return std::nullopt;
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    std::uint64_t calls = 0;
    int marks = 0;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, signal) != 0)
            return std::nullopt;
        signal = 0;
        if (waitpid(child, &status, 0) != child)
            return std::nullopt;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status) == SIGSTOP ? 0 : WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0)
            return std::nullopt;
        if (info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        if (info.entry.nr == SYS_getppid)
            ++marks;
        else if (marks == 1 && !is_memory_call(info.entry.nr))
            ++calls;
    }
    if (marks != 2 || !WIFEXITED(status))
        return std::nullopt;
    return calls;
}

// Whether this process opens a file without a write bit for writing all the same (root): the
// stand-in then cuts an overwritten file after its read-only check instead of in the open.
bool writes_past_write_bits(const std::filesystem::path& folder)
{
    std::filesystem::path probe = folder / "read-only probe";
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0444);
    if (fd != -1)
        ::close(fd);
    fd = ::open(probe.c_str(), O_WRONLY);
    bool writes = fd != -1;
    if (writes)
        ::close(fd);
    std::filesystem::remove(probe);
    return writes;
}

struct update_case {
    const char* name;
    std::int32_t append; // as the update hands it to the writer
    std::int32_t replace_in_one_step;
    std::uint64_t calls; // for a process the kernel holds to the write bits
    std::uint64_t more_past_write_bits;
};

const update_case update_cases[] = {
    // open (cutting), status, write, close: a plain fopen, fwrite, fclose.
    {"overwrite", 0, 0, 4, 1},
    // The start of the file read (open, status, read, close), then open to append, status, the
    // length before the write (a failed append is cut back to it), write, close: a plain reader's
    // fopen, fread, fclose and an appending fopen (open, seek to the end, status), fwrite, fclose.
    {"append", 1, 0, 9, 0},
    // The target's status, the new file made, written and closed; at the replace the target's
    // status again, its permissions onto the new file, the rename.
    {"replace in one step", 0, 1, 7, 0},
};

class system_calls : public engine_fixture {};

TEST_F(system_calls, an_update_makes_as_many_as_a_plain_writer)
{
    const bool past = writes_past_write_bits(folder());
    for (const update_case& c : update_cases) {
        SCOPED_TRACE(c.name);
        st::replace_in_one_step.set_value(c.replace_in_one_step);
        st::file_format.set_value(1);
        std::optional<std::uint64_t> calls = system_calls_of(
            [&] {
                // The first write makes the file and does what a new path asks once; the second
                // meets the file already there, as the counted one does, and asks what the
                // process asks once of the system about such a file (whether it may write past
                // the write bits), so that the count is the same whether or not an earlier test
                // of this process asked it before the child was made.
                scribbet::output_text.set("Blue in Green", scribbet::no_limit);
                scribbet::write_output_file(c.append);
                scribbet::output_text.set("Blue in Green, again", scribbet::no_limit);
                scribbet::write_output_file(c.append);
            },
            [&] {
                scribbet::output_text.set("Kind of Blue, track 3", scribbet::no_limit);
                scribbet::write_output_file(c.append);
            });
        if (!calls)
            GTEST_SKIP() << "this process cannot trace a child of its own";
        EXPECT_EQ(*calls, c.calls + (past ? c.more_past_write_bits : 0));
        std::filesystem::remove(output());
    }
}

// An unchanged tick of the smart timer asks the system for nothing: not the file, and not which
// thread it runs on, which the library's mark of its running code wants on every call in.
TEST_F(system_calls, an_unchanged_tick_makes_none)
{
    st::stopped_string.set_value("Stopped.");
    std::optional<std::uint64_t> calls = system_calls_of(
        [&] {
            scribbet::library_call running;
            scribbet::refresh_output(1);
        },
        [&] {
            scribbet::library_call running;
            scribbet::refresh_output(1);
        });
    if (!calls)
        GTEST_SKIP() << "this process cannot trace a child of its own";
    EXPECT_EQ(*calls, 0u);
}

} // namespace
