#include "platform/UrlOpener.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;
#endif

#include "platform/Log.h"

namespace {

constexpr std::size_t MAX_URL_BYTES = 2048;

#ifdef __EMSCRIPTEN__
// A new tab that cannot reach back into the game's page. False only without a browser
// (node): with noopener, window.open returns null whether or not a pop-up blocker
// stopped it.
EM_JS(int, OpenInNewTab, (const char* url), {
    if (typeof window === 'undefined') return 0;
    window.open(UTF8ToString(url), '_blank', 'noopener');
    return 1;
});

class BrowserUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override { return OpenInNewTab(url.c_str()) != 0; }
};
using SystemUrlOpener = BrowserUrlOpener;
#else

// Starts the desktop's opener with an argument vector, so nothing in the address can
// reach a shell. The child is reaped on a detached thread: the browser may take its
// time, and the frame must not wait for it.
class XdgUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        char program[] = "xdg-open";
        std::string arg = url;
        char* argv[] = {program, arg.data(), nullptr};
        pid_t pid = 0;
        const int rc = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
        if (rc != 0) {
            Log::Error("UrlOpener: could not start xdg-open: %s", std::strerror(rc));
            return false;
        }
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                Log::Error("UrlOpener: xdg-open ended with status %d", WEXITSTATUS(status));
            }
        }).detach();
        return true;
    }
};

using SystemUrlOpener = XdgUrlOpener;
#endif

IUrlOpener* g_backend = nullptr;

}  // namespace

bool UrlOpener::IsOpenable(std::string_view url) {
    if (url.size() > MAX_URL_BYTES) return false;
    std::string_view rest;
    if (url.starts_with("http://")) {
        rest = url.substr(7);
    } else if (url.starts_with("https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 32 || c == 127) return false;
    }
    // A host: something before the path, query or fragment begins.
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string_view host = rest.substr(0, hostEnd);
    return !host.empty() && host.front() != ':' && host.front() != '@';
}

bool UrlOpener::Open(const std::string& url) {
    if (!IsOpenable(url)) {
        // The address may be anything: log only its length and start.
        Log::Error("UrlOpener: refused an address (%zu bytes) that is not a plain http(s) one", url.size());
        return false;
    }
    if (g_backend) {
        if (g_backend->Open(url)) return true;
        Log::Error("UrlOpener: the back end could not open %s", url.c_str());
        return false;
    }
    static SystemUrlOpener system;
    return system.Open(url);
}

void UrlOpener::SetBackend(IUrlOpener* backend) { g_backend = backend; }

bool LoggingUrlOpener::Open(const std::string& url) {
    Log::Info("UrlOpener: would open %s", url.c_str());
    return true;
}
