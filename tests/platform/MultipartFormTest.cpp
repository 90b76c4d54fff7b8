// The form body the browser's HTTP client sends: a real multipart parser (cpp-httplib's
// server) must read back every part as libcurl's form would give it, whatever bytes the
// parts hold.
#include <gtest/gtest.h>

#include <httplib.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "platform/MultipartForm.h"
#include "support/LoopbackServer.h"

namespace {

struct Part {
    std::string name, fileName, contentType, data;
    bool operator==(const Part&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Part& p) {
    return out << "{" << p.name << ", " << p.fileName << ", " << p.contentType << ", " << p.data.size() << " bytes}";
}

class MultipartFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.http().Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            for (const auto& [name, file] : req.files) parts.push_back({name, file.filename, file.content_type, file.content});
            res.set_content("ok", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }

    // What the server read from the body made of sections.
    std::vector<Part> RoundTrip(const std::vector<MultipartSection>& sections) {
        const std::string boundary = MultipartForm::BoundaryFor(sections);
        const std::string body = MultipartForm::Encode(sections, boundary);
        httplib::Client client("127.0.0.1", server.port());
        const auto res = client.Post("/form", body, MultipartForm::ContentType(boundary));
        EXPECT_TRUE(res && res->status == 200);
        std::lock_guard lock(mutex);
        return parts;
    }

    LoopbackServer server;
    std::mutex mutex;
    std::vector<Part> parts;  // guarded by mutex
};

TEST_F(MultipartFormTest, EveryPartReadsBackAsSent) {
    const std::string binary("\x00\x01\r\n--\xff\r\n\r\n", 10);
    const std::vector<MultipartSection> sections = {
        {"name", "Ada", ""},
        {"empty", "", ""},
        {"picture", binary, "shot.png", "image/png"},
        {"log", "line one\r\nline two\n", "log.txt"},  // a file with no type of its own
    };
    const std::vector<Part> expected = {
        {"name", "", "", "Ada"},
        {"empty", "", "", ""},
        {"picture", "shot.png", "image/png", binary},
        {"log", "log.txt", "application/octet-stream", "line one\r\nline two\n"},
    };
    const std::vector<Part> got = RoundTrip(sections);
    ASSERT_EQ(got.size(), expected.size());
    // The parser keys parts by name, so compare as sets.
    for (const Part& e : expected) EXPECT_NE(std::find(got.begin(), got.end(), e), got.end()) << e;
}

TEST_F(MultipartFormTest, APartHoldingTheUsualBoundaryGetsAnother) {
    // A part that contains the boundary a plain run would pick must not end the form early.
    const std::string usual = MultipartForm::BoundaryFor({});
    const std::vector<MultipartSection> sections = {
        {"trap", "before\r\n--" + usual + "\r\nafter", ""},
        {"next", "still here", ""},
    };
    EXPECT_NE(MultipartForm::BoundaryFor(sections), usual);
    const std::vector<Part> got = RoundTrip(sections);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(std::find(got.begin(), got.end(), Part{"trap", "", "", sections[0].data}), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), Part{"next", "", "", "still here"}), got.end());
}

TEST(MultipartForm, QuotesAndLineBreaksInNamesCannotForgeHeaders) {
    const std::vector<MultipartSection> sections = {{"a\"b\r\nX-Injected: 1", "v", "f\"\r\n.txt"}};
    const std::string body = MultipartForm::Encode(sections, "B");
    EXPECT_EQ(body.find("\r\nX-Injected"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"a%22b%0D%0AX-Injected: 1\"; filename=\"f%22%0D%0A.txt\""), std::string::npos) << body;
}

}  // namespace
