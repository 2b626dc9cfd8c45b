#pragma once
// A track's location as a URI, for %_path_raw%.
//
//   D:\Music\a b.flac          file:///D:/Music/a%20b.flac
//   \\server\share\a.flac      file://server/share/a.flac   (also \\?\D:\... and \\?\UNC\...)
//   /music/a.flac              file:///music/a.flac         (a rooted path without a drive too)
//   Music\a.flac               Music/a.flac                 a relative reference: without a base
//                                                           folder there is no absolute URI to give
//   silence://1, http://x/a    unchanged: a location with a scheme is a URI already
//
// Both separators count, as everywhere in the host's path handling. Every byte outside the
// characters a URI path may hold as they are is percent-encoded, non-ASCII text as its UTF-8
// bytes, so the result is plain ASCII. An empty path gives an empty text.
#include <string>
#include <string_view>

namespace tessaphon_host::titleformat {

std::string file_uri(std::string_view path);

} // namespace tessaphon_host::titleformat
