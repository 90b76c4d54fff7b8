// The statistics server's base address. StatisticsManager builds every event's URL on
// it; the host is a build setting, so the address follows the settings in force.
#pragma once

#include <string>

class HttpServer {
public:
    HttpServer() = delete;

    // "http://" + BuildSettings::Current().statisticsHost + "/pelmora": no query, no
    // trailing slash. Computed on each call, so a later BuildSettings::SetCurrent counts.
    static std::string SERVER_URI();
    // The same, appended to out, for URLs built in a kept buffer.
    static void AppendServerUri(std::string& out);
};
