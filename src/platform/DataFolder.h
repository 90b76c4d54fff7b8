// Where the game keeps what must survive a restart: the settings database, the picture
// cache. The app sets the folder from --data-dir; the settings store and the cache ask
// it for paths. Process-wide; set the override before anything opens files.
#pragma once

#include <string>
#include <string_view>

class DataFolder {
public:
    // The folder in use: the override if one is set, else $XDG_DATA_HOME/pelmora (only
    // when that variable is an absolute path), else $HOME/.local/share/pelmora. Empty
    // when none of these can be determined. The folder may not exist yet; see Ensure.
    static std::string Path();
    // An empty path clears the override.
    static void SetOverride(std::string path);

    // Path() + "/" + name; empty when Path() is.
    static std::string File(std::string_view name);

    // Creates the folder and its parents as needed and checks it can be written. False
    // with the reason in error (if not null) when it cannot; nothing is logged here, the
    // caller knows what the folder was for.
    static bool Ensure(const std::string& folder, std::string* error = nullptr);
};
