// The platform's own configuration: an INI-style file of the host (not a Windows
// profile), read once. The environment overrides it: TIVOR_<SECTION>_<KEY>
// (upper case, e.g. TIVOR_DRIVE_C for key "C" of section [drive]).
//
// The file is $TIVOR_CONFIG, else $XDG_CONFIG_HOME/tivor/platform.ini, else
// ~/.config/tivor/platform.ini. It may be missing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::config {

std::string Get(std::string_view section, std::string_view key, std::string_view def = {});
int GetInt(std::string_view section, std::string_view key, int def);
// Keys of a section, from the file and the environment together.
std::vector<std::string> Keys(std::string_view section);
// The user's data folder for the platform ($TIVOR_HOME, else $XDG_DATA_HOME/tivor,
// else ~/.local/share/tivor).
std::string DataHome();
// Forgets what was read so that the next Get reads file and environment anew (tests).
void Reload();

}  // namespace platform::config
