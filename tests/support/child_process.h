#pragma once
// Windows: another program beside the test, started with its standard input and output on pipes
// to the test. Closing its input is how it is told to end; the destructor does that and waits, and
// ends it by force only when it does not go.
#include <windows.h>

#include <filesystem>
#include <string>

namespace test_support {

class child_process {
public:
    // `program` beside the running test program, with the arguments quoted one by one.
    child_process(const std::wstring& program, std::initializer_list<std::wstring> arguments)
    {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + (std::filesystem::path(self).parent_path() / program).wstring() + L"\"";
        for (const std::wstring& a : arguments)
            command += L" \"" + a + L"\"";
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE in_read = nullptr;
        HANDLE out_write = nullptr;
        if (!CreatePipe(&in_read, &input_, &inherit, 0))
            return;
        if (!CreatePipe(&output_, &out_write, &inherit, 0)) {
            CloseHandle(in_read);
            return;
        }
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in_read;
        startup.hStdOutput = out_write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &process_) != 0;
        // Only the child keeps these ends, so its output ends when it does.
        CloseHandle(in_read);
        CloseHandle(out_write);
    }
    ~child_process()
    {
        finish();
        if (output_ != nullptr)
            CloseHandle(output_);
    }
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool started() const { return started_; }
    DWORD id() const { return process_.dwProcessId; }

    // Up to `limit` bytes of what it printed so far; empty once its output has ended.
    std::string read_some(DWORD limit = 4096)
    {
        std::string buffer(limit, '\0');
        DWORD got = 0;
        if (output_ == nullptr || !ReadFile(output_, buffer.data(), limit, &got, nullptr))
            return {};
        buffer.resize(got);
        return buffer;
    }

    // As read_some, but waits at most `ms` for something to read; empty when nothing came.
    std::string read_some_within(DWORD ms, DWORD limit = 4096)
    {
        const ULONGLONG until = GetTickCount64() + ms;
        for (;;) {
            DWORD waiting = 0;
            if (output_ == nullptr || !PeekNamedPipe(output_, nullptr, 0, nullptr, &waiting, nullptr))
                return {};
            if (waiting > 0)
                return read_some(waiting < limit ? waiting : limit);
            if (GetTickCount64() >= until)
                return {};
            Sleep(1);
        }
    }

    // Hands it `text` on its standard input; false when it no longer reads.
    bool write_input(const std::string& text)
    {
        DWORD put = 0;
        return input_ != nullptr && WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) &&
               put == text.size();
    }

    // Tells it to end, without waiting.
    void close_input()
    {
        if (input_ != nullptr) {
            CloseHandle(input_);
            input_ = nullptr;
        }
    }

    // Closes its input and waits until it has ended.
    void finish()
    {
        close_input();
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
            process_ = {};
        }
    }

private:
    PROCESS_INFORMATION process_{};
    HANDLE input_ = nullptr;
    HANDLE output_ = nullptr;
    bool started_ = false;
};

// hold_file.exe holding `path` (in one of the ways hold_file.cpp lists) until release() or
// destruction.
class file_held_elsewhere {
public:
    file_held_elsewhere(const std::filesystem::path& path, const wchar_t* how)
        : child_(L"hold_file.exe", {path.wstring(), how})
    {
        held_ = child_.started() && child_.read_some(4) == "held";
    }
    bool held() const { return held_; }
    // Lets go of the file; it is closed once this returns.
    void release() { child_.finish(); }

private:
    child_process child_;
    bool held_ = false;
};

} // namespace test_support
