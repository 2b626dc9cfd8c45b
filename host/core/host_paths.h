#pragma once
// Where the player finds its components and keeps its settings, as a player installed for one
// user does: components in a `components` folder beside the program, settings in the user's
// configuration folder.
#include <string>
#include <vector>

namespace tessaphon_host {

// The folder of the running program (UTF-8, no trailing separator).
std::string program_folder();

// `name` in `folder`, joined with the system's separator (a backslash on Windows), so that a path
// the host shows is written one way throughout.
std::string path_in(const std::string& folder, const std::string& name);

// The file name ending of a component library on this system (".dll", ".so").
const char* component_suffix();

// Every component library in `folder` (UTF-8 paths, in name order, compared case-insensitively);
// empty when the folder is missing or holds none.
std::vector<std::string> components_in(const std::string& folder);

// The profile folder a player keeps by default: Windows `%APPDATA%\tessaphon`, elsewhere
// `$XDG_CONFIG_HOME/tessaphon` or `~/.config/tessaphon`. Empty, with the reason in `why`, when
// the system names no such place.
std::string default_profile_folder(std::string* why = nullptr);

// Makes sure `dir` can hold the settings files. A missing folder whose parent exists is made and
// `made` says so; a missing parent is refused (a mistyped path would otherwise grow a tree of
// folders). False with the reason in `error`.
bool prepare_profile_folder(const std::string& dir, bool allow_parents, bool* made, std::string& error);

} // namespace tessaphon_host
