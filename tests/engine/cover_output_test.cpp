// The cover output: which file of the track's folder becomes the cover, its bytes copied whole,
// the placeholder whenever there is none or nothing plays, and a write only when the source
// changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/cover_output.h"
#include "engine/held_writes.h"
#include "engine_fixture.h"
#include "frame/registry.h"
#include "settings/component_settings.h"
#include "tessaphon/guids.h"
#include "tessaphon/playback_events.h"
#include "tessaphon/service_entry.h"
#include "tessaphon/start_stop_service.h"

#ifdef _WIN32
#include "child_process.h"
#else
#include <sys/stat.h>

#include "virtual_system/test_interface.h"
#endif

using namespace engine_test;
namespace fs = std::filesystem;
namespace st = scribbet::settings;

namespace {

// The PNG format's CRC-32 (polynomial 0xEDB88320, bit by bit).
std::uint32_t png_crc(const std::uint8_t* data, std::size_t count)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::uint32_t big_endian(const std::uint8_t* at)
{
    return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

// One transparent pixel: the PNG signature, a header of 1x1, 8 bits, RGBA, an image of one stored
// deflate block (the filter byte and four zero bytes, then their Adler-32), the end chunk.
const bytes transparent_pixel = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                                     // signature
    0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',  0x00, 0x00, 0x00, 0x01, 0x00, 0x00, // IHDR: width
    0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89,                   // height, RGBA, crc
    0x00, 0x00, 0x00, 0x10, 'I',  'D',  'A',  'T',  0x78, 0x01, 0x01, 0x05, 0x00, 0xFA, // IDAT: zlib, stored
    0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x01, 0x64, 0x78, 0x95, 0x38, // pixel, adler, crc
    0x00, 0x00, 0x00, 0x00, 'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82,             // IEND
};

bytes image(const std::string& tag)
{
    // Zero bytes among them: a copy that treats the bytes as text would stop at the first.
    const std::string b = std::string("\xFF\xD8\xFF\xE0\x00\x10", 6) + tag + std::string("\x00\xD9", 2);
    return bytes(b.begin(), b.end());
}

class cover_output : public engine_fixture {
protected:
    void SetUp() override
    {
        engine_fixture::SetUp();
        scribbet::forget_cover_record();
        st::plugin_on.set_value(1);
        st::write_txt.set_value(0);
        st::cover_on.set_value(1);
        st::cover_file.set_value(utf8_path(target()).c_str());
        album_ = folder() / "Some Album";
        fs::create_directories(album_);
        song.path = utf8_path(album_ / "01 Song.flac");
        events = find_service<tessaphon::playback_events>(tessaphon::playback_events_class);
        hooks = find_service<tessaphon::start_stop_service>(tessaphon::start_stop_class);
    }

    void TearDown() override
    {
#ifndef _WIN32
        posix_refuse_replaces(0, 0);
#endif
        scribbet::finish_held_writes();
        scribbet::forget_cover_record();
        engine_fixture::TearDown();
    }

    template <class Service> Service* find_service(const tessaphon::guid& cls)
    {
        for (tessaphon::service_entry* e = scribbet::service_list_head; e != nullptr; e = e->next)
            if (e->class_guid == cls) {
                tessaphon::service_object* object = e->create();
                object->release();
                return static_cast<Service*>(object);
            }
        return nullptr;
    }

    fs::path target() const
    {
        return folder() / "nowplaying-cover.jpg";
    }
    const fs::path& album() const
    {
        return album_;
    }
    std::string cover_now() const
    {
        return hex(file_bytes(target()));
    }

    fake_track song{host, "Song"};
    tessaphon::playback_events* events = nullptr;
    tessaphon::start_stop_service* hooks = nullptr;

private:
    fs::path album_;
};

struct folder_case {
    const char* name;
    std::vector<std::string> files; // made in the album's folder, each with its own bytes
    const char* names_setting;      // null: the default list
    int expected;                   // the index of the file copied, -1 for the placeholder
};

const folder_case folder_cases[] = {
    {"cover.jpg", {"cover.jpg"}, nullptr, 0},
    {"any case", {"Folder.JPG"}, nullptr, 0},
    {"front.jpeg", {"notes.txt", "front.jpeg"}, nullptr, 1},
    {"albumart.png", {"albumart.PNG"}, nullptr, 0},
    {"the list's order", {"albumart.png", "front.jpg", "Folder.png", "cover.png"}, nullptr, 3},
    {"for one name, .jpg before .jpeg before .png", {"cover.png", "COVER.jpeg", "cover.JPG"}, nullptr, 2},
    {"none of the names", {"back.jpg", "cover.gif", "cover.jpg.txt", "my cover.jpg", "covers.jpg"}, nullptr, -1},
    {"empty folder", {}, nullptr, -1},
    {"a list of the user's, blanks around names", {"cover.jpg", "Scan 1.png"}, " scan 1 ;cover", 1},
    {"a list entry that climbs out is passed over", {"cover.jpg"}, "../Some Album/cover;..;cover", 0},
    {"an empty list finds nothing", {"cover.jpg"}, " ; ", -1},
};

TEST_F(cover_output, the_first_name_of_the_list_in_the_tracks_folder_is_copied_byte_for_byte)
{
    for (const folder_case& c : folder_cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(album());
        fs::create_directories(album());
        for (std::size_t i = 0; i < c.files.size(); ++i)
            write_file(album() / c.files[i], image(c.files[i]));
        if (c.names_setting != nullptr)
            st::cover_names.set_value(c.names_setting);
        else
            st::cover_names.reset();
        scribbet::update_cover(&song);
        EXPECT_EQ(cover_now(), hex(c.expected < 0 ? transparent_pixel : image(c.files[c.expected])));
        EXPECT_TRUE(host.console.lines.empty());
        // Nothing beside the target: the new file went into its place.
        EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"Some Album", "nowplaying-cover.jpg"}));
    }
}

// The built-in placeholder is a whole PNG file: every chunk's length and CRC right, one pixel of
// 8-bit RGBA whose alpha is 0.
TEST_F(cover_output, the_built_in_placeholder_is_one_transparent_pixel_of_a_valid_png)
{
    scribbet::update_cover(nullptr);
    const bytes written = file_bytes(target());
    ASSERT_EQ(hex(written), hex(transparent_pixel));
    const std::uint8_t* p = written.data();
    ASSERT_EQ(std::string(p + 1, p + 4), "PNG");
    std::vector<std::string> chunks;
    for (std::size_t at = 8; at + 12 <= written.size();) {
        const std::uint32_t length = big_endian(p + at);
        ASSERT_LE(at + 12 + length, written.size());
        chunks.emplace_back(p + at + 4, p + at + 8);
        EXPECT_EQ(big_endian(p + at + 8 + length), png_crc(p + at + 4, 4 + length)) << chunks.back();
        at += 12 + length;
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(big_endian(p + 16), 1u); // width
    EXPECT_EQ(big_endian(p + 20), 1u); // height
    EXPECT_EQ(p[24], 8);               // bits per sample
    EXPECT_EQ(p[25], 6);               // RGBA
    EXPECT_EQ(p[43], 0x01);            // one final stored block of the compressed image
    EXPECT_EQ(p[48], 0);               // the filter byte of the one row
    EXPECT_EQ(p[52], 0);               // the alpha sample
}

TEST_F(cover_output, a_location_given_as_a_file_uri_is_understood)
{
    fs::path spaced = folder() / "Live at 100%";
    fs::create_directories(spaced);
    write_file(spaced / "cover.jpg", image("live"));
    std::string path = utf8_path(spaced);
    std::string uri = "file://";
    if (path.size() > 1 && path[1] == ':')
        uri += '/';
    for (char c : path)
        uri += c == ' '    ? std::string("%20")
               : c == '%'  ? std::string("%25")
               : c == '\\' ? std::string("/")
                           : std::string(1, c);
    song.path = uri + "/01%20Intro.flac";
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(image("live")));

    // A stream has no folder: the placeholder.
    song.path = "http://radio.example/live/cover.jpg";
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));
}

TEST_F(cover_output, the_same_cover_twice_costs_no_write_a_changed_one_is_written_again)
{
    write_file(album() / "cover.jpg", image("one"));
    scribbet::update_cover(&song);
    const auto first = file_identity(target());
    scribbet::update_cover(&song);
    EXPECT_EQ(file_identity(target()), first) << "the same cover was written again";

    // Another size.
    write_file(album() / "cover.jpg", image("two, longer"));
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(image("two, longer")));
    const auto second = file_identity(target());
    EXPECT_NE(second, first);

    // The same size, another time.
    write_file(album() / "cover.jpg", image("Two, longer"));
    fs::last_write_time(album() / "cover.jpg", fs::last_write_time(album() / "cover.jpg") + std::chrono::hours(1));
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(image("Two, longer")));
    EXPECT_NE(file_identity(target()), second);

    // The placeholder twice is one write too.
    scribbet::update_cover(nullptr);
    const auto placeholder = file_identity(target());
    scribbet::update_cover(nullptr);
    EXPECT_EQ(file_identity(target()), placeholder);
}

TEST_F(cover_output, a_cover_past_the_bound_is_not_copied_and_said_once)
{
    const fs::path cover = album() / "cover.jpg";
    write_file(cover, image("x"));
    fs::resize_file(cover, scribbet::max_cover_bytes);
    scribbet::update_cover(&song);
    EXPECT_EQ(file_bytes(target()).size(), scribbet::max_cover_bytes) << "16 MB itself is copied";

    fs::resize_file(cover, scribbet::max_cover_bytes + 1);
    scribbet::update_cover(&song);
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));
    ASSERT_EQ(host.console.lines.size(), 1u);
    EXPECT_EQ(host.console.lines[0].message, "note - " + utf8_path(cover) +
                                                 " is larger than 16 MB, so it is not copied as the cover; the "
                                                 "placeholder is shown instead.");
}

TEST_F(cover_output, a_cover_that_cannot_be_read_counts_as_none)
{
    write_file(album() / "folder.jpg", image("folder"));
    scribbet::update_cover(&song);
    ASSERT_EQ(cover_now(), hex(image("folder")));
    // Each is preferred to folder.jpg, and none can be read.
    fs::create_directories(album() / "cover.jpg");
#ifdef _WIN32
    write_file(album() / "front.jpg", image("front"));
    test_support::file_held_elsewhere holder(album() / "front.jpg", L"exclusive");
    ASSERT_TRUE(holder.held());
    st::cover_names.set_value("front");
#else
    ASSERT_EQ(mkfifo((album() / "front.jpg").c_str(), 0600), 0);
    fs::create_symlink(album() / "folder.jpg", album() / "cover.jpeg");
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(transparent_pixel)) << "a link is no plain file";
    st::cover_names.set_value("front");
#endif
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));
    st::cover_names.set_value("cover");
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(transparent_pixel)) << "a folder is no cover";
    EXPECT_TRUE(host.console.lines.empty());
}

TEST_F(cover_output, the_users_placeholder_and_the_built_in_one_when_it_cannot_be_read)
{
    const fs::path mine = folder() / "mine.png";
    write_file(mine, image("mine"));
    st::cover_placeholder.set_value(utf8_path(mine).c_str());
    scribbet::update_cover(&song);
    EXPECT_EQ(cover_now(), hex(image("mine"))) << "a track without a cover";
    write_file(album() / "cover.jpg", image("cover"));
    scribbet::update_cover(&song);
    scribbet::update_cover(nullptr);
    EXPECT_EQ(cover_now(), hex(image("mine"))) << "nothing playing";
    fs::remove(mine);
    scribbet::update_cover(nullptr);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));
}

TEST_F(cover_output, stopping_and_quitting_write_the_placeholder_a_stop_for_the_next_track_does_not)
{
    write_file(album() / "cover.jpg", image("cover"));
    events->on_new_track(&song);
    EXPECT_EQ(cover_now(), hex(image("cover")));
    events->on_stop(2); // on the way to the next track
    EXPECT_EQ(cover_now(), hex(image("cover")));
    events->on_stop(0);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));

    events->on_new_track(&song);
    hooks->on_shutdown();
    EXPECT_EQ(cover_now(), hex(transparent_pixel));

    // Off, nothing is written at all; the main switch off, neither.
    fs::remove(target());
    st::cover_on.set_value(0);
    events->on_new_track(&song);
    st::cover_on.set_value(1);
    st::plugin_on.set_value(0);
    events->on_new_track(&song);
    events->on_stop(0);
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(cover_output, a_target_that_cannot_be_written_is_error_1_naming_it_and_tried_again)
{
    const fs::path nowhere = folder() / "missing" / "cover.jpg";
    st::cover_file.set_value(utf8_path(nowhere).c_str());
    scribbet::update_cover(nullptr);
    scribbet::update_cover(nullptr);
    auto failures = errors(1);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].message, "error 1 - could not open file " + utf8_path(nowhere) +
                                       " for writing! file may be in use by some program, or path may be invalid");
    fs::create_directories(nowhere.parent_path());
    scribbet::update_cover(nullptr);
    EXPECT_EQ(hex(file_bytes(nowhere)), hex(transparent_pixel));
}

#ifndef _WIN32
// A reader that holds the target keeps the old image in place; the new one lands as soon as it
// lets go, and a cover that comes meanwhile takes the waiting one's place.
TEST_F(cover_output, a_held_target_keeps_the_old_image_until_the_new_one_can_be_put_in_place)
{
    write_file(album() / "cover.jpg", image("one"));
    scribbet::update_cover(&song);
    posix_refuse_replaces(100000, 1);
    scribbet::update_cover(nullptr);
    EXPECT_EQ(cover_now(), hex(image("one")));
    scribbet::update_cover(nullptr); // the same placeholder again: still one waiting new file
    EXPECT_EQ(names_in(folder()).size(), 3u);
    pump_timers(50);
    posix_refuse_replaces(0, 0);
    pump_timers(50);
    EXPECT_EQ(cover_now(), hex(transparent_pixel));
    EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"Some Album", "nowplaying-cover.jpg"}));
    EXPECT_EQ(scribbet::current_retry_timer_id(), 0u);
    // A reader that holds it past the bound: written in place, zeros and all.
    posix_refuse_replaces(100000, 1);
    scribbet::update_cover(&song);
    pump_timers(2100);
    EXPECT_EQ(cover_now(), hex(image("one")));
    // What landed is recorded: the same cover again is no write.
    const std::uint64_t replaces = posix_replace_calls();
    scribbet::update_cover(&song);
    EXPECT_EQ(posix_replace_calls(), replaces);
}
#endif

} // namespace
