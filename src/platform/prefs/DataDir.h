#pragma once
// Where the game keeps its files (preferences, analytics events).

#include <filesystem>

namespace sc {

// `$XDG_DATA_HOME/stormcity` when XDG_DATA_HOME is an absolute path, else `$HOME/.local/share/stormcity`
// when HOME is set, else the current folder. The folder is not created here.
std::filesystem::path defaultDataDir();

}  // namespace sc
