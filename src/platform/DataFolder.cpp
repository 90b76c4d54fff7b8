/*
 * Finds the folder for persistent data, builds file paths inside it and prepares it for writing.
 * File goes through Path, which looks at the mutex-guarded override and then the environment on
 * each call, so a later SetOverride affects only paths built after it. Ensure reads neither and
 * works on the folder it is given.
 */
#include "platform/DataFolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string DataFolder::Path() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The copy is made while the lock is held, so a concurrent SetOverride cannot change the
        // string under it.
        if (!g_override.empty()) return g_override;
    }
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/pelmora";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/pelmora";
    return {};
}

void DataFolder::SetOverride(std::string path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = std::move(path);
}

std::string DataFolder::File(std::string_view name) {
    std::string folder = Path();
    if (folder.empty()) return {};
    // An override of "/data/" and the name "a" give "/data/a", not "/data//a".
    if (folder.back() != '/') folder += '/';
    folder.append(name);
    return folder;
}

bool DataFolder::Ensure(const std::string& folder, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (folder.empty()) return fail("no data folder: neither XDG_DATA_HOME nor HOME is set");

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail("cannot create '" + folder + "': " + ec.message());
    if (!std::filesystem::is_directory(folder, ec)) return fail("'" + folder + "' is not a folder");
    // Creating entries in a folder needs search permission as well as write permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return fail("cannot write to '" + folder + "': " + std::strerror(errno));
    }
    return true;
}
