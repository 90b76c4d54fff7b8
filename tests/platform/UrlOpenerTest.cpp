// The one way the game opens an address: only plain http(s) ones reach the back end.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/UrlOpener.h"
#include "support/QuietLog.h"
#include "support/TempDir.h"

namespace {

// Stands in for a real back end: it keeps each address it is handed and answers with a result the
// test can switch, so nothing is launched.
class RecordingUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override {
        // Recorded before the result is returned, so an address whose opening fails still shows up
        // in the list.
        opened.push_back(url);
        return result;
    }
    std::vector<std::string> opened;
    bool result = true;
};

TEST(UrlOpener, OnlyPlainHttpAddressesAreOpenable) {
    struct Case {
        const char* name;
        std::string url;
        bool openable;
    };
    const Case cases[] = {
        {"http with a path", "http://127.0.0.1:8787/ads/landing/skins", true},
        {"https with a query", "https://example.org/page?a=1&b=2#top", true},
        {"just a host", "https://example.org", true},
        {"javascript", "javascript:alert(1)", false},
        {"a file", "file:///etc/passwd", false},
        {"upper-case scheme", "HTTP://example.org", false},
        {"a scheme without host", "http://", false},
        {"an empty host before a path", "http:///etc/passwd", false},
        {"a space", "http://example.org/a b", false},
        {"a space before an option", "http://example.org --new-window", false},
        {"a newline", "http://example.org/\nrm", false},
        {"a tab", "http://example.org/\tx", false},
        {"a NUL", std::string("http://example.org/\0x", 21), false},
        {"a DEL", "http://example.org/\x7f", false},
        {"an option instead of an address", "--help", false},
        {"empty", "", false},
        {"2048 bytes", "http://example.org/" + std::string(2048 - 19, 'a'), true},
        {"over 2048 bytes", "http://example.org/" + std::string(2048 - 18, 'a'), false},
    };
    for (const Case& c : cases) {
        // A failed expectation does not stop the loop, so the case name tells which rows broke.
        EXPECT_EQ(UrlOpener::IsOpenable(c.url), c.openable) << c.name;
    }
}

TEST(UrlOpener, RefusedAddressesNeverReachTheBackEndAndFailuresAreReported) {
    QuietLog quiet;
    RecordingUrlOpener backend;
    UrlOpener::SetBackend(&backend);
    EXPECT_FALSE(UrlOpener::Open("javascript:alert(1)"));
    EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd"));
    EXPECT_TRUE(backend.opened.empty());
    EXPECT_TRUE(UrlOpener::Open("https://example.org/x"));
    backend.result = false;
    EXPECT_FALSE(UrlOpener::Open("https://example.org/y"));
    // Holds both https addresses, the failed one included, and neither of the refused ones.
    EXPECT_EQ(backend.opened, (std::vector<std::string>{"https://example.org/x", "https://example.org/y"}));
    // The back end is a local object, so the pointer must be cleared before it goes out of scope.
    UrlOpener::SetBackend(nullptr);
}

TEST(UrlOpener, LoggingBackEndLogsTheAddress) {
    QuietLog quiet;
    LoggingUrlOpener logging;
    UrlOpener::SetBackend(&logging);
    EXPECT_TRUE(UrlOpener::Open("https://example.org/z"));
    // Cleared before the assertion below, which would leave the function early on failure.
    UrlOpener::SetBackend(nullptr);
    ASSERT_FALSE(quiet.lines.empty());
    EXPECT_NE(quiet.lines.back().find("would open https://example.org/z"), std::string::npos);
}

// The desktop back end with a stand-in xdg-open first on PATH that writes down what it got:
// the address arrives as one argument, untouched, with no shell in between.
TEST(UrlOpener, DesktopBackEndPassesTheAddressAsOneArgument) {
    QuietLog quiet;
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string out = dir.File("args.txt");
    {
        // The inner scope closes the script before it is run; Linux refuses to execute a file
        // still open for writing.
        std::ofstream script(dir.File("xdg-open"));
        // printf repeats its format per argument, giving the argument count and then the first
        // argument on separate lines. Writing to a .part file and renaming it means the final name
        // appears only once the content is complete.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" << out << ".part\" && mv \"" << out << ".part\" \"" << out
               << "\"\n";
    }
    std::filesystem::permissions(dir.File("xdg-open"), std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    // The old entries stay behind the temporary directory so the script can still find mv.
    setenv("PATH", (dir.path() + ":" + saved).c_str(), 1);

    // A shell would split this at the semicolon and run touch; ${IFS} supplies the blank, since a
    // literal space would be refused earlier.
    const std::string url = "http://example.org/a;b$(touch${IFS}" + dir.File("pwned") + ")&c=`id`|d";
    const bool opened = UrlOpener::Open(url);
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(opened);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The script may finish after Open has returned; on timeout the read below yields nothing and
    // the comparison fails instead of hanging.
    while (!std::filesystem::exists(out) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(out);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), "1\n" + url + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("pwned")));
}

TEST(UrlOpener, ADesktopWithoutAnOpenerFailsWithALogLine) {
    QuietLog quiet;
    TempDir dir;
    const char* oldPath = std::getenv("PATH");
    const std::string saved = oldPath ? oldPath : "";
    // With only the empty temporary directory on PATH, an xdg-open installed on the machine cannot
    // be found.
    setenv("PATH", dir.path().c_str(), 1);
    const bool opened = UrlOpener::Open("https://example.org/");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(opened);
    ASSERT_FALSE(quiet.lines.empty());
    EXPECT_NE(quiet.lines.back().find("could not start xdg-open"), std::string::npos) << quiet.lines.back();
}

}  // namespace
