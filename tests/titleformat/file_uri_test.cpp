#include "titleformat/file_uri.h"

#include <gtest/gtest.h>

namespace tessaphon_host::titleformat {
namespace {

TEST(file_uri, locations_become_uris)
{
    struct uri_case {
        const char* path;
        const char* uri;
    };
    // Escaping goes byte by byte with upper-case hex: C3 A9 becomes %C3%A9, and a lone FF, not
    // valid UTF-8, still becomes %FF. The http row keeps its space because a URI is not escaped
    // again.
    const uri_case cases[] = {
        {"D:\\Music\\a.flac", "file:///D:/Music/a.flac"},
        {"d:/Music/a.flac", "file:///d:/Music/a.flac"},
        {"D:\\", "file:///D:/"},
        {"\\\\server\\share\\a.flac", "file://server/share/a.flac"},
        {"//server/share/a.flac", "file://server/share/a.flac"},
        {"\\\\?\\D:\\Music\\a.flac", "file:///D:/Music/a.flac"},
        {"\\\\?\\UNC\\server\\share\\a.flac", "file://server/share/a.flac"},
        {"\\\\s rv\\share", "file://s%20rv/share"},
        {"/music/Low Tide/01 One.flac", "file:///music/Low%20Tide/01%20One.flac"},
        {"\\Music\\a.flac", "file:///Music/a.flac"},
        {"Music\\a.flac", "Music/a.flac"},
        {"a b.flac", "a%20b.flac"},
        {"D:a.flac", "D%3Aa.flac"}, // relative to the drive's folder: a colon would read as a scheme
        {"C:\\100% #1?.flac", "file:///C:/100%25%20%231%3F.flac"},
        {"C:\\[a]{b}<c>|d^e`f\".flac", "file:///C:/%5Ba%5D%7Bb%7D%3Cc%3E%7Cd%5Ee%60f%22.flac"},
        {"C:\\it's (live) & more;+=,!~*@$.flac", "file:///C:/it's%20(live)%20&%20more;+=,!~*@$.flac"},
        {"C:\\caf\xC3\xA9\\\xE2\x99\xAA.flac", "file:///C:/caf%C3%A9/%E2%99%AA.flac"},
        {"C:\\\x01\x7F\xFF", "file:///C:/%01%7F%FF"},
        {"silence://1", "silence://1"},
        {"http://radio.example/stream?x=1 2", "http://radio.example/stream?x=1 2"},
        {"file:///D:/a.flac", "file:///D:/a.flac"},
        {"", ""},
    };
    // EXPECT_EQ does not end the loop, so one run reports each failing row by its path.
    for (const uri_case& c : cases)
        EXPECT_EQ(file_uri(c.path), c.uri) << c.path;
}

} // namespace
} // namespace tessaphon_host::titleformat
