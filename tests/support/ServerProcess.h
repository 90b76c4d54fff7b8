// The real pelmora-server as a child process, for tests that talk to it over loopback, on
// a SQLite file or on a TestDatabase of either back end.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/TestDatabase.h"

extern char** environ;

// One pelmora-server child on a free loopback port, its standard error in errFile (or
// inherited when empty); SIGTERM (then SIGKILL) when the object goes.
class ServerProcess {
public:
    // False when it does not report a port; then ExitCode() tells why it stopped.
    bool Start(const std::vector<std::string>& extraArgs, const std::string& errFile = "") {
        std::vector<std::string> args = {PELMORA_SERVER_BINARY, "--port", "0"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        if (!errFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const int rc = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            _pid = -1;
            return false;
        }
        _out = fds[0];
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = ::read(_out, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t colon = line.rfind(':');
        if (line.find("listening on 127.0.0.1:") == std::string::npos || colon == std::string::npos) return false;
        port = std::atoi(line.c_str() + colon + 1);
        return port > 0;
    }
    // The same on the given database (--db is added before extraArgs).
    bool Start(const TestDatabase& database, std::vector<std::string> extraArgs = {}, const std::string& errFile = "") {
        extraArgs.insert(extraArgs.begin(), {"--db", database.target()});
        return Start(extraArgs, errFile);
    }
    // Waits (up to timeout) for the child to end; its exit status, or -1.
    int WaitExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        if (_pid <= 0) return _exit;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return _exit;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    bool Running() const {
        int status = 0;
        return _pid > 0 && ::waitpid(_pid, &status, WNOHANG) == 0;
    }
    void Terminate() {
        if (_pid > 0) ::kill(_pid, SIGTERM);
    }
    // A crash: no clean-up, connections cut.
    void Kill() {
        if (_pid > 0) ::kill(_pid, SIGKILL);
    }
    ~ServerProcess() {
        Terminate();
        if (_pid > 0 && WaitExit(std::chrono::seconds(3)) == -1 && _pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }

    int port = 0;

private:
    pid_t _pid = -1;
    int _out = -1;
    int _exit = -1;
};

