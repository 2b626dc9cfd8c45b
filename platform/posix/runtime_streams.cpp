// The runtime's file streams on a descriptor the stand-in opened. The C library's own streams
// would add system calls of their own to every open (a look at the descriptor's flags, a status
// for the buffer's size, a seek to the end for appends) that the Windows runtime does not make;
// these make only the reads, writes, seeks and the close they are asked for.
#include "posix/stand_in.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

namespace {

struct open_stream {
    std::FILE* stream;
    int fd;
};

// The streams open now, for the calls that need the descriptor (a file's length, a cut).
std::mutex streams_lock;
std::vector<open_stream>& open_streams()
{
    static std::vector<open_stream> list;
    return list;
}

int descriptor(void* cookie)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(cookie));
}

ssize_t read_descriptor(void* cookie, char* buffer, size_t bytes)
{
    return read(descriptor(cookie), buffer, bytes);
}

// The C library takes a short count for a failed write, as the Windows runtime reports one.
ssize_t write_descriptor(void* cookie, const char* buffer, size_t bytes)
{
    size_t done = 0;
    while (done < bytes) {
        ssize_t n = write(descriptor(cookie), buffer + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int seek_descriptor(void* cookie, off64_t* offset, int whence)
{
    off64_t at = lseek64(descriptor(cookie), *offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int close_descriptor(void* cookie)
{
    int fd = descriptor(cookie);
    {
        std::lock_guard<std::mutex> hold(streams_lock);
        auto& list = open_streams();
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->fd == fd) {
                list.erase(it);
                break;
            }
    }
    return close(fd);
}

} // namespace

namespace posix_stand_in {

std::FILE* stream_on(int fd, const char* mode)
{
    cookie_io_functions_t io{read_descriptor, write_descriptor, seek_descriptor, close_descriptor};
    std::lock_guard<std::mutex> hold(streams_lock);
    std::FILE* stream = fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), mode, io);
    if (stream == nullptr) {
        close(fd);
        return nullptr;
    }
    open_streams().push_back({stream, fd});
    return stream;
}

int descriptor_of(std::FILE* stream)
{
    std::lock_guard<std::mutex> hold(streams_lock);
    for (const open_stream& s : open_streams())
        if (s.stream == stream)
            return s.fd;
    return -1;
}

} // namespace posix_stand_in
