// Lets a browser build of the game at the allowed origins read this server's answers:
// the CORS headers on every answer to such an origin, and the preflight of its form
// posts. Other origins get no such headers, so browsers keep them out. Installed on the
// httplib server after the routes.
#pragma once

#include <string>
#include <vector>

namespace httplib {
class Server;
}

class BrowserAccess {
public:
    static constexpr int PREFLIGHT_MAX_AGE_SECONDS = 600;

    // An origin as a browser sends it: http(s)://host[:port], nothing after.
    static bool ValidOrigin(const std::string& origin);

    explicit BrowserAccess(std::vector<std::string> allowedOrigins) : _allowed(std::move(allowedOrigins)) {}

    bool Allows(const std::string& origin) const;
    void Route(httplib::Server& server) const;

private:
    std::vector<std::string> _allowed;
};
