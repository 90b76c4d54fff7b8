// The real game binary run as a child process, for tests of what a user runs: its exit
// code and everything it printed (standard output and error together).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

struct GameProcessResult {
    int exitCode = -1;
    std::string out;
};

// env is put before the command (NAME=value ...); the binary is PELMORA_BINARY.
inline GameProcessResult RunGame(const std::string& args, const std::string& env = "") {
    GameProcessResult r;
    const std::string cmd = env + " " + std::string(PELMORA_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
