/*
 * Checks the JSON data reader from text to typed values and error messages. Parse() or Load()
 * fills a DataFile; Read() then fetches a field by a path such as levels[1].count, while Object()
 * and Array() give nodes that read relative to their own place. A failed read returns false,
 * leaves the caller's variable alone and adds a message unless an earlier failure already covers
 * it, so one pass can gather several problems. Error cases are tables that pair an input with the
 * messages expected for it. The last test covers the choice of the assets folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DataFile.h"
#include "support/TempDir.h"

namespace {

// Does all the reading first and compares values only after ok(), so a read that fails shows its
// own message and not just a wrong value.
TEST(DataFile, ReadsEveryKindOfField) {
    DataFile f;
    ASSERT_TRUE(f.Parse(R"({
        "maxBodyCount": 40, "whole": 3.0, "speed": { "max": 12.5, "min": 2 },
        "debug": true, "title": "Pelmora",
        "offset": [0.5, -1], "spawn": [1, 2, 3.5],
        "hex": "#FF8000", "hexAlpha": "#00000080", "rgb": [0, 0.5, 1], "rgba": [1, 1, 1, 0.25],
        "curve": { "keys": [0, 0.25, 1] },
        "ids": [3, 1, 2], "flags": [true, false], "names": ["a", "b"],
        "path": [[0, 0, 0], [1, 2, 3]], "pair": [[1, 2]], "palette": ["#FFFFFF", [0, 0, 0]],
        "levels": [ { "count": 10 }, { "count": 20 } ]
    })", "test.json"));

    int maxBodyCount = 0, whole = 0;
    float speedMax = 0, speedMin = 0;
    bool debug = false;
    std::string title;
    Vector2 offset;
    Vector3 spawn;
    Color hex, hexAlpha, rgb, rgba;
    std::vector<float> keys;
    std::vector<int> ids;
    std::vector<bool> flags;
    std::vector<std::string> names;
    std::vector<Vector3> path;
    std::vector<Vector2> pair;
    std::vector<Color> palette;
    EXPECT_TRUE(f.Read("maxBodyCount", maxBodyCount));
    // 3.0 has no fraction, so an int accepts it; 1.5 is refused in the error cases below.
    EXPECT_TRUE(f.Read("whole", whole));
    // Names given to a node are relative to it: max read here is the field speed.max of the root.
    DataFile::Node speed = f.Object("speed");
    EXPECT_TRUE(speed.Read("max", speedMax));
    EXPECT_TRUE(speed.Read("min", speedMin));
    EXPECT_TRUE(f.Read("debug", debug));
    EXPECT_TRUE(f.Read("title", title));
    EXPECT_TRUE(f.Read("offset", offset));
    EXPECT_TRUE(f.Read("spawn", spawn));
    EXPECT_TRUE(f.Read("hex", hex));
    EXPECT_TRUE(f.Read("hexAlpha", hexAlpha));
    EXPECT_TRUE(f.Read("rgb", rgb));
    EXPECT_TRUE(f.Read("rgba", rgba));
    // The dot steps into the nested object without fetching a node for it first.
    EXPECT_TRUE(f.Read("curve.keys", keys));
    EXPECT_TRUE(f.Read("ids", ids));
    EXPECT_TRUE(f.Read("flags", flags));
    EXPECT_TRUE(f.Read("names", names));
    EXPECT_TRUE(f.Read("path", path));
    EXPECT_TRUE(f.Read("pair", pair));
    // Elements are converted one by one, so a single list may mix a hex string with an array of
    // numbers.
    EXPECT_TRUE(f.Read("palette", palette));
    std::vector<int> counts;
    DataFile::Node levels = f.Array("levels");
    for (int i = 0; i < levels.size(); ++i) {
        int count = 0;
        EXPECT_TRUE(levels.At(i).Read("count", count));
        counts.push_back(count);
    }
    int second = 0;
    // Indices in a path count from zero, so this is the second level, whose count is 20.
    EXPECT_TRUE(f.Read("levels[1].count", second));
    EXPECT_TRUE(f.Has("speed.max"));
    // Has() only asks: an absent field or an index past the end gives false and records nothing.
    // Otherwise the ok() check below would fail.
    EXPECT_FALSE(f.Has("speed.median"));
    EXPECT_FALSE(f.Has("levels[5]"));
    ASSERT_TRUE(f.ok()) << f.FormatErrors();

    EXPECT_EQ(maxBodyCount, 40);
    EXPECT_EQ(whole, 3);
    EXPECT_FLOAT_EQ(speedMax, 12.5f);
    EXPECT_FLOAT_EQ(speedMin, 2.0f);
    EXPECT_TRUE(debug);
    EXPECT_EQ(title, "Pelmora");
    EXPECT_EQ(offset, Vector2(0.5f, -1.0f));
    EXPECT_EQ(spawn, Vector3(1, 2, 3.5f));
    // 0x80 is 128, so green is 128 / 255, about 0.502. Six digits leave alpha at 1.
    EXPECT_EQ(hex, (Color{1.0f, 128 / 255.0f, 0.0f, 1.0f}));
    // With eight digits the last two are alpha, here 0x80 again.
    EXPECT_NEAR(hexAlpha.a, 128 / 255.0f, 1e-6f);
    // Three components leave alpha at 1, as six hex digits do.
    EXPECT_EQ(rgb, (Color{0, 0.5f, 1, 1}));
    EXPECT_EQ(rgba, (Color{1, 1, 1, 0.25f}));
    EXPECT_EQ(keys, (std::vector<float>{0, 0.25f, 1}));
    EXPECT_EQ(ids, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(path, (std::vector<Vector3>{Vector3(0), Vector3(1, 2, 3)}));
    EXPECT_EQ(pair, (std::vector<Vector2>{Vector2(1, 2)}));
    EXPECT_EQ(palette, (std::vector<Color>{Color::White(), Color::Black()}));
    EXPECT_EQ(counts, (std::vector<int>{10, 20}));
    EXPECT_EQ(second, 20);
}

// Each case parses a file, makes some reads and expects exactly these messages, in order.
struct ErrorCase {
    // Becomes the suffix of the googletest name, so it must be unique and free of spaces and
    // punctuation.
    const char* name;
    const char* json;
    std::function<void(DataFile&)> reads;
    std::vector<std::string> expected;
};

// Builds a step that reads one field as T and drops the value, since only the recorded message
// matters. The field name is kept as a bare pointer, so it must outlive the case, as string
// literals do.
template <typename T>
std::function<void(DataFile&)> ReadAs(const char* field) {
    return [field](DataFile& f) {
        T value{};
        f.Read(field, value);
    };
}

class DataFileErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(DataFileErrors, NameTheFileAndTheField) {
    const ErrorCase& c = GetParam();
    DataFile f;
    // The JSON of these cases is well formed, so parsing succeeds and the messages come from the
    // reads.
    ASSERT_TRUE(f.Parse(c.json, "assets/test.json"));
    c.reads(f);
    EXPECT_FALSE(f.ok());
    // Compares the whole list, so an extra, missing or reordered message fails as well.
    EXPECT_EQ(f.errors(), c.expected);
}

// An absent field is named by its full path even if its parent is absent too; a parent of the
// wrong type is named itself. Integers are judged by value, not notation: 3000000000 and 1e12 are
// whole but exceed 2147483647, and 18446744073709551615, the largest unsigned 64-bit number, must
// not wrap round to -1. 1e300 fits a double but not a float, whose limit is about 3.4e38. Inside
// an array the message names the element at fault, such as pos[1], while a wrong length is
// reported for the array itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataFileErrors,
    ::testing::Values(
        ErrorCase{"Missing", R"({"a": 1})", ReadAs<int>("speed"), {"assets/test.json: field 'speed' is missing"}},
        ErrorCase{"MissingNested", R"({"speed": {}})", ReadAs<float>("speed.max"),
                  {"assets/test.json: field 'speed.max' is missing"}},
        ErrorCase{"MissingParent", R"({})", ReadAs<float>("speed.max"),
                  {"assets/test.json: field 'speed.max' is missing"}},
        ErrorCase{"ParentNotAnObject", R"({"speed": 3})", ReadAs<float>("speed.max"),
                  {"assets/test.json: field 'speed' must be an object, got 3"}},
        ErrorCase{"NumberGotString", R"({"speed": "fast"})", ReadAs<float>("speed"),
                  {"assets/test.json: field 'speed' must be a number, got string \"fast\""}},
        ErrorCase{"IntegerGotFraction", R"({"count": 1.5})", ReadAs<int>("count"),
                  {"assets/test.json: field 'count' must be an integer, got 1.5"}},
        ErrorCase{"IntegerTooLarge", R"({"count": 3000000000})", ReadAs<int>("count"),
                  {"assets/test.json: field 'count' must fit a 32-bit integer, got 3000000000"}},
        ErrorCase{"WholeFloatTooLargeForAnInteger", R"({"count": 1e12})", ReadAs<int>("count"),
                  {"assets/test.json: field 'count' must fit a 32-bit integer, got 1000000000000.0"}},
        ErrorCase{"UnsignedTooLargeForAnInteger", R"({"count": 18446744073709551615})", ReadAs<int>("count"),
                  {"assets/test.json: field 'count' must fit a 32-bit integer, got 18446744073709551615"}},
        ErrorCase{"FloatTooLarge", R"({"speed": 1e300})", ReadAs<float>("speed"),
                  {"assets/test.json: field 'speed' is out of range for a float, got 1e+300"}},
        ErrorCase{"BoolGotNumber", R"({"on": 1})", ReadAs<bool>("on"),
                  {"assets/test.json: field 'on' must be true or false, got 1"}},
        ErrorCase{"StringGotNull", R"({"title": null})", ReadAs<std::string>("title"),
                  {"assets/test.json: field 'title' must be a string, got null"}},
        ErrorCase{"Vector3TooShort", R"({"pos": [1, 2]})", ReadAs<Vector3>("pos"),
                  {"assets/test.json: field 'pos' must be an array of 3 numbers [x, y, z], got array of 2"}},
        ErrorCase{"Vector2ElementNotNumber", R"({"pos": [1, "a"]})", ReadAs<Vector2>("pos"),
                  {"assets/test.json: field 'pos[1]' must be a number, got string \"a\""}},
        ErrorCase{"ColourBadHex", R"({"tint": "#12345"})", ReadAs<Color>("tint"),
                  {"assets/test.json: field 'tint' must be a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] in "
                   "0..1, got string \"#12345\""}},
        ErrorCase{"ColourComponentOutOfRange", R"({"tint": [255, 0, 0]})", ReadAs<Color>("tint"),
                  {"assets/test.json: field 'tint[0]' must be between 0 and 1, got 255"}},
        ErrorCase{"ArrayElementWrong", R"({"curve": {"keys": [0, 1, "x"]}})", ReadAs<std::vector<float>>("curve.keys"),
                  {"assets/test.json: field 'curve.keys[2]' must be a number, got string \"x\""}},
        ErrorCase{"ArrayOfVectorsElementWrong", R"({"path": [[0, 0, 0], [1, 2]]})",
                  ReadAs<std::vector<Vector3>>("path"),
                  {"assets/test.json: field 'path[1]' must be an array of 3 numbers [x, y, z], got array of 2"}},
        ErrorCase{"ArrayGotObject", R"({"ids": {}})", ReadAs<std::vector<int>>("ids"),
                  {"assets/test.json: field 'ids' must be an array, got object"}},
        ErrorCase{"IndexPastTheEnd", R"({"levels": [{"count": 1}]})", ReadAs<int>("levels[3].count"),
                  {"assets/test.json: field 'levels[3].count' is missing (the array has 1 elements)"}},
        ErrorCase{"TopLevelNotAnObject", R"([1, 2])", ReadAs<int>("count"),
                  {"assets/test.json: the top level must be an object, got array of 2"}},
        ErrorCase{"MissingObjectReportedOnce", R"({})",
                  [](DataFile& f) {
                      // Object() records that player is missing. Reads through the node it returns
                      // then fail without a message, so the list has one entry instead of three.
                      DataFile::Node player = f.Object("player");
                      float a = 0, b = 0;
                      player.Read("a", a);
                      player.Read("b.c", b);
                  },
                  {"assets/test.json: field 'player' is missing"}},
        ErrorCase{"ElementsOfAnArrayOfObjects", R"({"levels": [{"count": 1}, {"count": "x"}, {}]})",
                  [](DataFile& f) {
                      // The first element is fine, the second has the wrong type and the third
                      // lacks the field. A bad element does not stop the loop, and the messages
                      // come in the order of the reads.
                      DataFile::Node levels = f.Array("levels");
                      for (int i = 0; i < levels.size(); ++i) {
                          int count = 0;
                          levels.At(i).Read("count", count);
                      }
                  },
                  {"assets/test.json: field 'levels[1].count' must be an integer, got string \"x\"",
                   "assets/test.json: field 'levels[2].count' is missing"}},
        ErrorCase{"CallersOwnCheck", R"({"speed": {"max": -1}})",
                  [](DataFile& f) {
                      DataFile::Node speed = f.Object("speed");
                      float max = 0;
                      // The value -1 reads without trouble and is then refused by the caller's
                      // rule. Testing Read() first keeps a failed read from being reported twice.
                      // AddError() takes a name relative to the node and puts speed. in front of
                      // it.
                      if (speed.Read("max", max) && max <= 0) speed.AddError("max", "must be positive");
                  },
                  {"assets/test.json: field 'speed.max' must be positive"}},
        ErrorCase{"EveryProblemIsCollected", R"({"a": "1", "c": [1]})",
                  [](DataFile& f) {
                      int a = 0, b = 0;
                      Vector2 c;
                      // Each read goes ahead whatever happened to the one before, so three faults
                      // give three messages in reading order.
                      f.Read("a", a);
                      f.Read("b", b);
                      f.Read("c", c);
                  },
                  {"assets/test.json: field 'a' must be an integer, got string \"1\"",
                   "assets/test.json: field 'b' is missing",
                   "assets/test.json: field 'c' must be an array of 2 numbers [x, y], got array of 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFile, FailedReadsLeaveTheDefaultsInPlace) {
    DataFile f;
    ASSERT_TRUE(f.Parse(R"({"count": 1.5, "keys": [1, "x"], "pos": [1, 2]})", "t.json"));
    // The starting values differ from those in the file, so a partial write would show.
    int count = 7;
    // The file's first element, 1, is valid and the second is not. Storing elements while reading
    // them would leave a 1 behind, so the list must be complete before it replaces the caller's.
    std::vector<float> keys{9};
    // The same rule for a vector: the file gives x and y but no z, and neither of the two may be
    // stored.
    Vector3 pos(4, 5, 6);
    EXPECT_FALSE(f.Read("count", count));
    EXPECT_FALSE(f.Read("keys", keys));
    EXPECT_FALSE(f.Read("pos", pos));
    EXPECT_EQ(count, 7);
    EXPECT_EQ(keys, std::vector<float>{9});
    EXPECT_EQ(pos, Vector3(4, 5, 6));
}

// Load failures: the one error names the file and what is wrong with it.
struct LoadCase {
    const char* name;
    // An empty string stands for a file of zero bytes, which fails in the parser and not when it
    // is opened.
    std::optional<std::string> contents;  // none: the file does not exist
    // Fragments that all have to occur in the message; the wording around them is left open.
    std::vector<std::string> expectedParts;
};

class DataFileLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(DataFileLoad, FailsWithTheFileNamed) {
    TempDir dir;
    // File() only builds the path. The file comes into being with Write(), which the Missing case
    // skips.
    const std::string path = dir.File("level.json");
    if (GetParam().contents) dir.Write("level.json", *GetParam().contents);
    DataFile f;
    EXPECT_FALSE(f.Load(path));
    EXPECT_FALSE(f.ok());
    ASSERT_EQ(f.errors().size(), 1u);
    const std::string& error = f.errors()[0];
    // rfind() with position 0 can match only at the very start, so this asks whether the message
    // begins with the path.
    EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    for (const std::string& part : GetParam().expectedParts) EXPECT_NE(error.find(part), std::string::npos) << error;
    // Reads after a failed load fail quietly: the one message says it all.
    int value = 0;
    EXPECT_FALSE(f.Read("a", value));
    EXPECT_EQ(f.errors().size(), 1u);
}

// Lines and columns count from one: in the SyntaxError case the stray bracket is the eighth
// character of the third line, after two spaces, the quoted name, the colon and a space. Comments
// and text after the closing brace are refused, so a data file has to be strict JSON. For an
// overflowing number the message also gives the number as written and the path to it, with array
// indices from zero, so levels[1].a[1] is the second entry in the second level. A number that is
// the whole document has no path to give.
INSTANTIATE_TEST_SUITE_P(
    Files, DataFileLoad,
    ::testing::Values(LoadCase{"Missing", std::nullopt, {"cannot open: No such file or directory"}},
                      LoadCase{"Empty", "", {"not valid JSON", "line 1, column 1"}},
                      LoadCase{"SyntaxError", "{\n  \"a\": 1,\n  \"b\": ]\n}", {"not valid JSON", "line 3, column 8"}},
                      LoadCase{"TrailingText", "{} x", {"not valid JSON", "line 1, column 4"}},
                      LoadCase{"Comment", "{ // tuning\n}", {"not valid JSON", "line 1"}},
                      // Numbers past a double's range: an out_of_range error of the parser,
                      // not a syntax error, so it must be caught as well.
                      LoadCase{"NumberOverflow", "{\n  \"speed\": {\"max\": 1e999}\n}",
                               {"not valid JSON", "line 2", "'1e999'", "field 'speed.max'", "too large"}},
                      LoadCase{"NegativeOverflowInAnArray", "{\"levels\": [{\"a\": 1}, {\"a\": [0, -1e400]}]}",
                               {"'-1e400'", "field 'levels[1].a[1]'"}},
                      LoadCase{"OverflowAtTheTop", "1e999", {"'1e999'", "line 1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFile, LoadsAFileAndReloadingStartsClean) {
    TempDir dir;
    const std::string good = dir.Write("good.json", R"({"speed": 4})");
    DataFile f;
    // Fails on purpose to leave an error behind. The next Load() has to clear it, or ok() would
    // stay false after a good file.
    EXPECT_FALSE(f.Load(dir.File("absent.json")));
    ASSERT_TRUE(f.Load(good));
    EXPECT_TRUE(f.ok());
    float speed = 0;
    EXPECT_TRUE(f.Read("speed", speed));
    EXPECT_FLOAT_EQ(speed, 4.0f);
    EXPECT_EQ(f.name(), good);
}

TEST(DataFile, FormatErrorsJoinsEveryFile) {
    DataFile a, b, c;
    a.Parse("{}", "assets/a.json");
    b.Parse("{}", "assets/b.json");
    c.Parse("{}", "assets/c.json");
    int v = 0;
    a.Read("x", v);
    b.Read("y", v);
    b.Read("z", v);
    // Without errors the result is empty, with no heading. The heading counts the messages and
    // uses the singular for one.
    EXPECT_EQ(c.FormatErrors(), "");
    EXPECT_EQ(a.FormatErrors(), "1 problem in the data files:\n  assets/a.json: field 'x' is missing\n");
    // The static form takes a merged list, so one report can span several files. Messages keep
    // their order and already carry their file's name.
    std::vector<std::string> all = a.errors();
    // begin() and end() come from two separate calls, so errors() has to return a reference to one
    // and the same list.
    all.insert(all.end(), b.errors().begin(), b.errors().end());
    EXPECT_EQ(DataFile::FormatErrors(all),
              "3 problems in the data files:\n"
              "  assets/a.json: field 'x' is missing\n"
              "  assets/b.json: field 'y' is missing\n"
              "  assets/b.json: field 'z' is missing\n");
}

TEST(DataFile, AssetsFolderPrefersSetterThenEnvironmentThenSourceTree) {
    const char* saved = std::getenv("PELMORA_ASSETS");
    // Copied at once, because the setenv() and unsetenv() calls below may invalidate the pointer
    // that getenv() returned.
    const std::optional<std::string> env = saved ? std::optional<std::string>(saved) : std::nullopt;

    ::unsetenv("PELMORA_ASSETS");
    // An empty folder clears the setter. With the variable unset as well, the source tree's folder
    // is what remains.
    DataFile::SetAssetsFolder("");
    EXPECT_EQ(DataFile::AssetsFolder(), PELMORA_SOURCE_DIR "/assets");
    ::setenv("PELMORA_ASSETS", "/from/env", 1);
    // The variable was set after the previous lookup, so its value has to be read afresh and not
    // remembered.
    EXPECT_EQ(DataFile::AssetsFolder(), "/from/env");
    DataFile::SetAssetsFolder("/from/setter/");
    // The setter wins although the variable is still set, and its trailing slash is not doubled in
    // the joined path.
    EXPECT_EQ(DataFile::AssetPath("player.json"), "/from/setter/player.json");
    // Clearing the setter brings the variable back into effect, and leaves no folder set for later
    // tests.
    DataFile::SetAssetsFolder("");
    EXPECT_EQ(DataFile::AssetPath("player.json"), "/from/env/player.json");

    // The environment belongs to the whole process, so tests that run later must find it as it
    // was, including not set at all.
    if (env) {
        ::setenv("PELMORA_ASSETS", env->c_str(), 1);
    } else {
        ::unsetenv("PELMORA_ASSETS");
    }
}

}  // namespace
