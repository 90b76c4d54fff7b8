// The pelmora-load binary as a child process, for the load generator's tests: started with
// an argument vector, its standard output and error together in one file, waited for with
// a time limit (then killed, so a hung run fails the test instead of holding it).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/GameProcess.h"

extern char** environ;

class LoadProcess {
public:
    LoadProcess() = default;
    LoadProcess(const LoadProcess&) = delete;
    LoadProcess& operator=(const LoadProcess&) = delete;
    ~LoadProcess() {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
    }

    // Starts PELMORA_LOAD_BINARY with args, writing what it prints to outFile.
    bool Start(const std::vector<std::string>& args, const std::string& outFile) {
        _outFile = outFile;
        std::vector<std::string> all = {PELMORA_LOAD_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        const int rc = posix_spawn(&_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) _pid = -1;
        return rc == 0;
    }

    // The exit status, or -1 when it did not end in time (it is killed then) or died.
    int Wait(std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (_pid > 0) {
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, nullptr, 0);
                _pid = -1;
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string Output() const { return ReadFile(_outFile); }

    // Runs to the end: the exit status and what it printed.
    static int Run(const std::vector<std::string>& args, const std::string& outFile, std::string& output) {
        LoadProcess p;
        if (!p.Start(args, outFile)) return -1;
        const int code = p.Wait();
        output = p.Output();
        return code;
    }

private:
    pid_t _pid = -1;
    std::string _outFile;
};
