#include "FileWatch.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool FileWatch::Changed() {
    Stamp now;
    struct stat st {};
    if (::stat(_path.c_str(), &st) == 0) {
        now.exists = true;
        now.seconds = st.st_mtim.tv_sec;
        now.nanoseconds = st.st_mtim.tv_nsec;
        now.size = st.st_size;
        now.inode = st.st_ino;
    }
    const bool changed = !_looked || !(now == _last);
    _looked = true;
    _last = now;
    return changed;
}

bool FileWatch::Read(const std::string& path, std::size_t maxBytes, std::string& out, std::string& error) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    char buf[16384];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out.size() + n > maxBytes) {
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    if (ok && std::ferror(f)) {
        error = "cannot read " + path;
        ok = false;
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}
