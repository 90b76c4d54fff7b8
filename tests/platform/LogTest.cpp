// Log lines are printable whatever text goes in: control bytes from a server's answer or
// a file never reach the terminal raw, and UTF-8 text stays readable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink writes into this fixture's own vector, so TearDown has to remove it; a line
        // logged after the fixture is gone would otherwise be pushed into a dead object.
        Log::SetSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { Log::SetSink(nullptr); }
    std::vector<std::string> lines;
};

TEST_F(LogTest, ControlBytesAndBrokenUtf8AreEscapedAndTextStays) {
    // Some inputs are split into two literals because a hex escape takes in every hex digit after
    // it: "\x1f" followed directly by b would read as one escape, \x1fb.
    const struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "score 12, level 3", "score 12, level 3"},
        {"terminal escape", "a\x1b[2J\x1b]0;owned\x07z", "a\\x1B[2J\\x1B]0;owned\\x07z"},
        {"line breaks and tabs", "one\ntwo\r\tthree", "one\\ntwo\\r\\tthree"},
        {"other controls and delete", "a\x01\x1f" "b\x7f", "a\\x01\\x1Fb\\x7F"},
        {"UTF-8 text", "Zoë, 東京, 🐍", "Zoë, 東京, 🐍"},
        {"C1 control in UTF-8", "x\xc2\x9b" "31my", "x\\u009B31my"},
        {"lone C1 byte", "x\x9b" "31my", "x\\x9B31my"},
        {"broken sequences", "\xc3 \xe2\x82 \xed\xa0\x80 \xf5\x80\x80\x80 \xc0\xaf",
         "\\xC3 \\xE2\\x82 \\xED\\xA0\\x80 \\xF5\\x80\\x80\\x80 \\xC0\\xAF"},
        {"cut at the end", "end \xf0\x9f\x90", "end \\xF0\\x9F\\x90"},
    };
    for (const auto& c : cases) {
        lines.clear();
        Log::Info("got: %s", c.in.c_str());
        Log::Error("%s", c.in.c_str());
        // This has to stop the test on a mismatch, because the next lines index both entries. The
        // count also shows that a text with line breaks still reaches the sink as one line per
        // call.
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], "got: " + c.out) << c.name;
        EXPECT_EQ(lines[1], "error: " + c.out) << c.name;
    }
}

}  // namespace
