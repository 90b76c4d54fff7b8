// A fresh, empty folder for one test, removed with everything in it when the object goes.
// Made under $TMPDIR (or /tmp) so parallel test runs never share files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/pelmora-test-XXXXXX";
        if (::mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempDir() {
        if (_path.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty if the folder could not be made.
    const std::string& path() const { return _path; }
    std::string File(std::string_view name) const { return _path + "/" + std::string(name); }

    // Writes bytes to a file in the folder (replacing it); returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        const std::string file = File(name);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::string _path;
};
