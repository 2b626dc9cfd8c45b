#pragma once
// The profile: the folder in which the player keeps what it holds between runs, one settings file
// per component ("<module>.settings"). Without a folder nothing is read or written.
#include <cstdint>
#include <string>
#include <vector>

namespace tessaphon_host {

class host_profile {
public:
    explicit host_profile(std::string folder) : folder_(std::move(folder)) {}

    // "" when none is kept.
    const std::string& folder() const { return folder_; }
    bool kept() const { return !folder_.empty(); }

    // The stored block of the module `stem` from its settings file; `stored` is left alone when
    // there is no profile or no file yet (the component keeps its defaults).
    void read_settings(const std::string& stem, std::vector<std::uint8_t>& stored) const;
    // Writes it beside the settings file first, then renames it over the old one. True when there
    // is no profile; false, with the reason on stderr, when it could not be written (the old file
    // is then left whole).
    bool write_settings(const std::string& stem, const std::vector<std::uint8_t>& stored) const;

private:
    std::string settings_file(const std::string& stem) const;

    std::string folder_;
};

} // namespace tessaphon_host
