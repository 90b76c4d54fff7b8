#include "BrowserAccess.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>

bool BrowserAccess::ValidOrigin(const std::string& origin) {
    std::size_t rest = 0;
    if (origin.rfind("http://", 0) == 0) {
        rest = 7;
    } else if (origin.rfind("https://", 0) == 0) {
        rest = 8;
    } else {
        return false;
    }
    if (origin.size() == rest || origin.size() > 256) return false;
    // A host (names, IPv4, bracketed IPv6) and a port; no path, query, user or space.
    return std::all_of(origin.begin() + static_cast<std::ptrdiff_t>(rest), origin.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

bool BrowserAccess::Allows(const std::string& origin) const {
    // Browsers send the origin exactly as the page's, so no folding is needed.
    return std::find(_allowed.begin(), _allowed.end(), origin) != _allowed.end();
}

void BrowserAccess::Route(httplib::Server& server) const {
    if (_allowed.empty()) return;
    server.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.get_header_value("Origin");
        res.set_header("Vary", "Origin");  // the answer differs by origin: caches must not mix them
        if (!Allows(origin)) return;
        res.set_header("Access-Control-Allow-Origin", origin);
        if (req.method == "OPTIONS") {
            res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Content-Type");
            res.set_header("Access-Control-Max-Age", std::to_string(PREFLIGHT_MAX_AGE_SECONDS));
        }
    });
    // The preflight of any path: its headers come from the handler above.
    server.Options(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
}
