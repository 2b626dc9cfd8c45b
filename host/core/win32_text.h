#pragma once
// UTF-8 and UTF-16 at the host's edges on Windows.
#include <string>

namespace tessaphon_host {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& wide);

} // namespace tessaphon_host
