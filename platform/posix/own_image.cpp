// The library's references on its own image. There is nothing to unmap under a caller here: the
// references are only counted, for the tests.
#include "platform.h"
#include "virtual_system/test_interface.h"

#include <atomic>

namespace {

std::atomic<std::int32_t> own_image_references{0};
std::atomic<std::uint32_t> deferred_image_releases{0};

} // namespace

namespace platform {

bool reference_own_image()
{
    own_image_references.fetch_add(1);
    return true;
}

void release_own_image()
{
    own_image_references.fetch_sub(1);
}

bool release_own_image_once_left(const std::atomic<std::int32_t>*, const std::atomic<std::uint32_t>*)
{
    own_image_references.fetch_sub(1);
    deferred_image_releases.fetch_add(1);
    return true;
}

} // namespace platform

// The test interface.
extern "C" {

std::int32_t posix_own_image_references()
{
    return own_image_references.load();
}

std::uint32_t posix_deferred_image_releases()
{
    return deferred_image_releases.load();
}
}
