// Keeps the log lines of a test in a list instead of the output: for tests whose
// scene lacks partners on purpose (they log), or that check what was logged.
#pragma once

#include <string>
#include <vector>

#include "platform/Log.h"

class QuietLog {
public:
    QuietLog() {
        Log::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    ~QuietLog() { Log::SetSink(nullptr); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

    std::vector<std::string> lines;
};
