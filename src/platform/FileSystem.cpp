/*
 * Implements file access on the local disk and holds the process-wide choice of file system.
 * Default returns the one set by SetDefault, or a built-in local one. Reads deliver a whole file
 * or an error, and writes replace the target in one step through a temporary file. Successful
 * changes to the disk are reported to PersistentStorage.
 */
#include "platform/FileSystem.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/PersistentStorage.h"

namespace {

// Not owned: whatever is set here must outlive its use. Null selects the local file system.
IFileSystem* g_default = nullptr;

std::string Reason() { return std::strerror(errno); }

}  // namespace

bool LocalFileSystem::Exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool LocalFileSystem::ReadAll(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // Checked before the buffer is sized, so an oversized file costs no memory.
    if (size > maxBytes) {
        error = "file of " + std::to_string(size) + " bytes is over the cap of " + std::to_string(maxBytes);
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = Reason();
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    // A file measured as empty skips this read but still gets the probe below, which notices if it
    // has gained content.
    const std::size_t read = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    // One more byte means the file grew since we measured it.
    char extra = 0;
    const bool grew = std::fread(&extra, 1, 1, f) == 1;
    std::fclose(f);
    if (read != out.size() || grew) {
        out.clear();
        error = "file changed while it was read";
        return false;
    }
    return true;
}

bool LocalFileSystem::WriteAtomic(const std::string& path, std::string_view bytes, std::string& error) {
    // Being in the same folder keeps the rename within one file system, where it replaces the
    // target atomically. The process id keeps two processes from writing the same temporary file.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = Reason();
        return false;
    }
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fflush hands the buffered bytes to the system and fsync pushes them to the disk before the
    // rename; without that, a crash could leave the final name on incomplete content.
    const bool flushed = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed) {
        error = Reason();
        std::remove(temp.c_str());
        return false;
    }
    PersistentStorage::Default().MarkChanged();  // also for the temporary file's removal
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = Reason();
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool LocalFileSystem::Delete(const std::string& path) {
    std::error_code ec;
    // remove returns false without an error when nothing was there, so deleting a missing file
    // succeeds but marks no change.
    if (std::filesystem::remove(path, ec)) PersistentStorage::Default().MarkChanged();
    return !ec;
}

bool LocalFileSystem::MakeFolders(const std::string& path, std::string& error) {
    std::error_code ec;
    // True only if a folder was created; one that already exists gives false with no error and
    // passes on to the check below.
    if (std::filesystem::create_directories(path, ec)) PersistentStorage::Default().MarkChanged();
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!std::filesystem::is_directory(path, ec)) {
        error = "not a folder";
        return false;
    }
    return true;
}

IFileSystem& FileSystem::Default() {
    static LocalFileSystem local;
    return g_default ? *g_default : local;
}

void FileSystem::SetDefault(IFileSystem* fileSystem) { g_default = fileSystem; }
