// Opens an address for the player: the one way the game leaves for a web page (an ad's
// link, later the store and policy pages). Only http and https addresses are opened;
// anything else is refused and logged. The desktop back end starts the system browser
// with an argument vector (no shell), the web one a new browser tab; headless runs log
// the address instead.
#pragma once

#include <string>
#include <string_view>

class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    // Called only with addresses that passed IsOpenable. False when it could not start.
    virtual bool Open(const std::string& url) = 0;
};

class UrlOpener {
public:
    // http:// or https:// followed by a host, at most 2048 bytes, no spaces or control
    // characters.
    static bool IsOpenable(std::string_view url);
    // False (and a log line) for a refused address or a back end that failed.
    static bool Open(const std::string& url);
    // Not owned. Null restores the built-in back end (the system browser).
    static void SetBackend(IUrlOpener* backend);
};

// Logs "would open URL" and succeeds: for headless runs.
class LoggingUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override;
};
