// Which output paths name a device rather than a file: the names the system reserves, as it reads
// them, and the namespaces whose paths go to devices. A path the system would make an ordinary file
// of is never refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/path_forms.h"

namespace {

struct path_case {
    const char* path;
    bool refused;
};

const path_case path_cases[] = {
    // The reserved names in the last part, in any case, with an extension, a stream, or the blanks
    // and dots the system drops from the end.
    {"C:\\out\\CON", true},
    {"C:\\out\\con.txt", true},
    {"C:\\out\\Nul.tar.gz", true},
    {"C:\\out\\NUL .txt", true},
    {"C:\\out\\nul. . .", true},
    {"C:\\out\\AUX  ", true},
    {"C:\\out\\prn:stream", true},
    {"C:\\out\\COM0", true},
    {"C:\\out\\com9.log", true},
    {"C:\\out\\LPT0", true},
    {"C:\\out\\lpt5.txt", true},
    {"C:\\out\\CONIN$", true},
    {"C:\\out\\conout$.txt", true},
    {"C:\\out\\CONOUT$ ", true},
    // The superscript digits one, two and three count as digits.
    {"C:\\out\\COM\xC2\xB9", true},
    {"C:\\out\\com\xC2\xB2.txt", true},
    {"C:\\out\\LPT\xC2\xB3", true},
    {"C:\\out\\lpt\xC2\xB9 .log", true},
    // Without a folder, after a drive, after forward slashes, on a share (whose server refuses them).
    {"CONOUT$", true},
    {"C:NUL", true},
    {"relative/folder/con.txt", true},
    {"\\\\server\\share\\nul.txt", true},
    // The device namespace, and the literal prefix where it leads to no file system.
    {"\\\\.\\COM1", true},
    {"\\\\.\\pipe\\scribbet", true},
    {"//./pipe/scribbet", true},
    {"\\\\.\\PhysicalDrive0", true},
    {"\\\\.\\C:", true},
    {"\\\\.", true},
    {"\\\\?\\GLOBALROOT\\Device\\Null", true},
    {"\\\\?\\globalroot\\Device\\Harddisk0\\Partition1", true},
    {"\\??\\GLOBALROOT\\Device\\Null", true},
    {"\\\\?\\NUL", true},
    {"\\\\?\\CONIN$", true},
    {"\\\\?\\pipe\\scribbet", true},
    {"\\\\?\\C:", true},
    {"\\\\?\\C:\\", true},
    // Paths that climb over their first part where the system resolves them, to a pipe or a
    // device: any part of dots in a namespace path, with either slash.
    {"\\\\.\\Z:\\..\\pipe\\scribbet", true},
    {"//./Z:/../pipe/scribbet", true},
    {"//?/Z:/../", true},
    {"\\\\.\\UNC\\..\\pipe\\", true},
    {"\\\\.\\Z:\\sub\\..\\..\\pipe\\", true},
    {"\\\\.\\Z:\\..\\NUL", true},
    {"\\\\.\\Z:\\..\\GLOBALROOT\\Device\\Null", true},
    {"\\\\?\\Z:\\..\\pipe\\scribbet", true},
    {"\\\\?\\C:\\folder\\.\\out.txt", true},
    {"\\\\.\\C:\\folder\\. .\\out.txt", true},
    {"\\\\?\\C:/../pipe/scribbet", true},
    // Every server's pipes, its own too, and servers or shares of dots.
    {"\\\\localhost\\pipe\\scribbet", true},
    {"//127.0.0.1/PIPE/scribbet", true},
    {"\\\\server\\pipe. \\scribbet", true},
    {"\\\\?\\UNC\\localhost\\pipe\\scribbet", true},
    {"\\\\.\\UNC\\server\\Pipe\\scribbet", true},
    {"\\\\..\\pipe\\scribbet", true},
    {"\\\\server\\..\\out.txt", true},

    // Names that only look like devices.
    {"C:\\out\\COM10.txt", false},
    {"C:\\out\\CONSOLE.txt", false},
    {"C:\\out\\NULL", false},
    {"C:\\out\\xnul.txt", false},
    {"C:\\out\\lpt.txt", false},
    {"C:\\out\\con_log.txt", false},
    {"C:\\out\\CONIN", false},
    {"C:\\out\\CONIN$x.txt", false},
    {"C:\\out\\COM\xC2\xB9\xC2\xB9", false},
    {"C:\\out\\LPT\xC2\xBC", false},
    {"C:\\out\\COM\xC2\xB4.txt", false},
    // A reserved name as a folder is only a folder.
    {"C:\\NUL\\out.txt", false},
    // After the literal prefix a drive, a share or a volume leads to a file system, which takes
    // every name as a file's.
    {"\\\\?\\C:\\folder\\NUL", false},
    {"\\\\?\\c:\\folder\\com1.txt", false},
    {"\\??\\C:\\folder\\CONIN$", false},
    {"\\\\?\\UNC\\server\\share\\out.txt", false},
    {"\\\\?\\Volume{12345678-1234-1234-1234-123456789abc}\\out.txt", false},
    {"\\\\?\\HarddiskVolume2\\out.txt", false},
    {"\\\\.\\C:\\folder\\out.txt", false},
    // Dots that stay inside the path's own root, and names with dots or "pipe" in them.
    {"dir\\sub\\..\\up.txt", false},
    {"C:\\dir\\..\\..\\up.txt", false},
    {"\\\\server\\share\\..\\up.txt", false},
    {"\\\\?\\C:\\dir\\.hidden.txt", false},
    {"\\\\?\\C:\\dir\\...txt", false},
    {"\\\\server\\pipeline\\out.txt", false},
    {"\\\\server\\share\\pipe\\out.txt", false},
    {"\\\\?\\C:\\pipe\\out.txt", false},
    {"console.txt", false},
    {"COM10.txt", false},
};

TEST(path_forms, devices_are_refused_and_files_are_not)
{
    for (const path_case& c : path_cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(scribbet::refused_path(c.path), c.refused);
    }
}

} // namespace
