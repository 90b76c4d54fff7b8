// The few file operations the game needs on the device (the picture cache): test, read
// with a size cap, write atomically, delete, make folders. Game code reaches the disk
// only through FileSystem::Default(); tests may set another implementation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class IFileSystem {
public:
    virtual ~IFileSystem() = default;
    // A regular file is there.
    virtual bool Exists(const std::string& path) = 0;
    // The whole file into out; false with a reason when it cannot be read or is larger
    // than maxBytes (nothing is read then).
    virtual bool ReadAll(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) = 0;
    // Writes a temporary file beside path and renames it over path, so a reader never
    // sees half a file and a crash leaves the old one (or none).
    virtual bool WriteAtomic(const std::string& path, std::string_view bytes, std::string& error) = 0;
    // True when the file is gone afterwards (also when it was never there).
    virtual bool Delete(const std::string& path) = 0;
    // The folder and its parents.
    virtual bool MakeFolders(const std::string& path, std::string& error) = 0;
};

// The device's own file system (std::filesystem and stdio).
class LocalFileSystem : public IFileSystem {
public:
    bool Exists(const std::string& path) override;
    bool ReadAll(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) override;
    bool WriteAtomic(const std::string& path, std::string_view bytes, std::string& error) override;
    bool Delete(const std::string& path) override;
    bool MakeFolders(const std::string& path, std::string& error) override;
};

class FileSystem {
public:
    // The one set by SetDefault, else a process-wide LocalFileSystem.
    static IFileSystem& Default();
    // Null restores the local one. Set it before anything uses files.
    static void SetDefault(IFileSystem* fileSystem);
};
