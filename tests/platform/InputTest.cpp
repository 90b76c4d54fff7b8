/*
 * Tests how Input turns pushed, polled and scripted events into what a frame reads, and how
 * InputScript is built, parsed and loaded. The plain Input tests call BeginFrame by hand with
 * their own frame numbers and times. The InputScriptTest ones mostly hand a script to the
 * fixture's scene and step it, noting the frames in which something showed. The parsing tests look
 * for the event and field in the error text and check that a refused script leaves its target
 * alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/Input.h"
#include "platform/InputScript.h"
#include "support/AllocationCounter.h"
#include "support/SceneFixture.h"

namespace {

// What the pointer and keys read in one frame, as compact text for comparisons.
std::string Snapshot(const Input& in) {
    // The order is fixed: pointer states first, then keys by their number and not by when they
    // were pushed.
    std::string s;
    if (in.GetPointerDown()) s += "down ";
    if (in.GetPointer()) s += "held ";
    if (in.GetPointerUp()) s += "up ";
    for (int k = 0; k < KEY_CODE_COUNT; ++k) {
        if (in.GetKeyDown(static_cast<KeyCode>(k))) s += std::string(KeyCodeName(static_cast<KeyCode>(k))) + " ";
    }
    // Each word brings a space after it, so the last one is cut off. A frame with nothing in it
    // reads "-".
    return s.empty() ? "-" : s.substr(0, s.size() - 1);
}

TEST(InputFrames, PushedEventsShowInTheNextFrameOnly) {
    Input in;
    int frame = 0;
    const auto next = [&] {
        ++frame;
        // Frame n is given the time n / 60 s, so frame 6 begins at 0.1 s.
        in.BeginFrame(frame, frame / 60.0);
        return Snapshot(in);
    };

    in.PushPointerDown(10, 20);
    EXPECT_EQ(Snapshot(in), "-") << "nothing shows before the frame begins";
    // The frame of the press counts as held too, while the frame of the release, further down,
    // reads only "up".
    EXPECT_EQ(next(), "down held");
    EXPECT_EQ(in.pointerPosition(), Vector2(10, 20));
    EXPECT_EQ(next(), "held");
    in.PushPointerMove(30, 40);
    EXPECT_EQ(next(), "held");
    EXPECT_EQ(in.pointerPosition(), Vector2(30, 40));
    in.PushPointerUp(35, 45);
    EXPECT_EQ(next(), "up");
    EXPECT_EQ(next(), "-");
    EXPECT_EQ(in.pointerPosition(), Vector2(35, 45)) << "the last position stays after a release";

    // Press and release between two frames: both are reported, the pointer is not held.
    in.PushPointerDown(1, 2);
    in.PushPointerUp(3, 4);
    // GetPointer tells the state after all of the frame's events, so a quick tap is missed by code
    // that looks only at "held".
    EXPECT_EQ(next(), "down up");
    EXPECT_EQ(next(), "-");

    in.PushKeyDown(KeyCode::A);
    in.PushKeyDown(KeyCode::Escape);
    EXPECT_EQ(next(), "A Escape");
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Z));
    EXPECT_EQ(next(), "-");
}

TEST(InputFrames, ProviderEventsCountForTheFrameBeingBegun) {
    struct Bot : IInputProvider {
        std::vector<int> polled;
        void Poll(int frame, double, Input& into) override {
            polled.push_back(frame);
            // Pushed from inside Poll, during BeginFrame(2), and expected in frame 2 itself. Were
            // providers polled after the queue is taken over, it would show in frame 3.
            if (frame == 2) into.PushKeyDown(KeyCode::Z);
        }
    } bot;
    Input in;
    in.AddProvider(bot);
    in.AddProvider(bot);  // a second add is ignored
    in.BeginFrame(1, 0.0);
    in.BeginFrame(2, 0.0);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Z));
    in.BeginFrame(3, 0.0);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Z));
    in.RemoveProvider(bot);
    in.BeginFrame(4, 0.0);
    // One entry per frame proves that the second add did nothing, and the missing 4 that the
    // removal worked. The list fills up in this very object, so Input refers to the provider
    // without copying it, and a provider must outlive its use there.
    EXPECT_EQ(bot.polled, (std::vector<int>{1, 2, 3}));
}

TEST(InputFrames, SteadyStateFramesDoNotAllocate) {
    struct Bot : IInputProvider {
        void Poll(int frame, double, Input& into) override {
            if (frame % 3 == 0) into.PushPointerMove(1.0f * frame, 2.0f);
        }
    } bot;
    Input in;
    InputScript script;
    // Taps fall in the odd frames 1 to 99, so frames with and without script events take turns.
    for (int f = 1; f <= 100; f += 2) script.Tap(f);
    ScriptedInputEvent key{ScriptedInputEvent::Type::Key};
    // Timed events end at about 1.5 s, before frame 100 at 1.67 s, so the script can finish within
    // the loop.
    for (double t = 0.0; t < 1.5; t += 0.1) script.AtTime(t, key);
    in.SetScript(std::move(script));
    in.AddProvider(bot);
    in.SetPointerHitTest([](Vector2 p) { return p.x > 50.0f; });

    // Counting starts after the setup, which may allocate. The loop has no warm-up: the first
    // frame must already do without allocations, and so must the pushes ahead of it.
    AllocationCounter counter;
    for (int f = 1; f <= 100; ++f) {
        in.PushPointerDown(3, 4);
        in.PushPointerUp(3, 4);
        in.PushKeyDown(KeyCode::Z);
        in.BeginFrame(f, f / 60.0);
    }
    EXPECT_EQ(counter.count(), 0);
    // Shows that the script really ran to its end, so the zero above isn't that of an idle one.
    EXPECT_TRUE(in.script()->finished());
}

TEST(InputKeyCapture, AnOverlayTakesTheKeysUntilTheFrameAfterItsRelease) {
    Input in;
    int frame = 0;
    const auto begin = [&] {
        ++frame;
        in.BeginFrame(frame, frame / 60.0);
    };
    // Only the addresses matter: they tell one holder of the keys from another.
    int overlay = 0, other = 0;

    in.PushKeyDown(KeyCode::Escape);
    begin();
    in.CaptureKeys(&overlay);  // mid-frame: the key already pressed is hidden at once
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(in.GetCapturedKeyDown(KeyCode::Escape));

    in.ReleaseKeys(&other);  // not the holder: nothing
    in.PushKeyDown(KeyCode::Z);
    begin();
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Z));
    // The holder reads keys through GetCapturedKeyDown while GetKeyDown hides them from the rest
    // of the game. The refused release by the other address has changed neither.
    EXPECT_TRUE(in.GetCapturedKeyDown(KeyCode::Z));

    // The key that closes the overlay stays hidden from the rest of its frame.
    in.ReleaseKeys(&overlay);
    // A release takes effect at the next BeginFrame. If it did so at once, the key that closed the
    // overlay would also reach the game beneath it in the same frame.
    EXPECT_TRUE(in.keysCaptured());
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Z));
    in.PushKeyDown(KeyCode::A);
    begin();
    EXPECT_FALSE(in.keysCaptured());
    EXPECT_TRUE(in.GetKeyDown(KeyCode::A));

    // A capture right after a release (the next ad) keeps the keys.
    in.CaptureKeys(&overlay);
    in.ReleaseKeys(&overlay);
    // Comes before the next BeginFrame, so the pending release of the first holder must not free
    // the keys that the second now has.
    in.CaptureKeys(&other);
    in.PushKeyDown(KeyCode::Escape);
    begin();
    EXPECT_TRUE(in.keysCaptured());
    EXPECT_FALSE(in.GetKeyDown(KeyCode::Escape));
}

TEST(InputPointer, NormalizedPositionAndUiHitTest) {
    Input in;
    in.PushPointerDown(270, 480);
    in.BeginFrame(1, 0.0);
    // Half of each side, so the size before SetScreenSize is 540 x 960.
    EXPECT_EQ(in.pointerPositionNormalized(), Vector2(0.5f, 0.5f));
    in.SetScreenSize(1080, 1920);
    // No frame has begun in between: the position is divided by the size set at the time of the
    // call, 270 / 1080 and 480 / 1920.
    EXPECT_EQ(in.pointerPositionNormalized(), Vector2(0.25f, 0.25f));

    // Without a hit test the flag is whatever the UI layer last set.
    in.SetPointerOverUi(true);
    in.BeginFrame(2, 0.0);
    EXPECT_TRUE(in.IsPointerOverUi());

    // With one, it is asked each frame with that frame's position.
    in.SetPointerHitTest([](Vector2 p) { return p.y < 100.0f; });
    in.PushPointerMove(10, 500);
    in.BeginFrame(3, 0.0);
    // The position moved in this frame is the one tested, 500 and not the earlier 480, and the
    // answer replaces the flag set by hand above.
    EXPECT_FALSE(in.IsPointerOverUi());
    in.PushPointerMove(10, 50);
    in.BeginFrame(4, 0.0);
    EXPECT_TRUE(in.IsPointerOverUi());
}

TEST(InputKeyNames, EveryKeyRoundTrips) {
    for (int k = 0; k < KEY_CODE_COUNT; ++k) {
        KeyCode parsed = KeyCode::Z;
        // Names and codes must match both ways, so a key added to the enum needs its name in both
        // functions.
        ASSERT_TRUE(KeyCodeFromName(KeyCodeName(static_cast<KeyCode>(k)), parsed)) << k;
        EXPECT_EQ(static_cast<int>(parsed), k);
    }
    KeyCode untouched = KeyCode::Z;
    EXPECT_FALSE(KeyCodeFromName("a", untouched));  // names are case-sensitive
    // A name that isn't known leaves the output as it was.
    EXPECT_EQ(untouched, KeyCode::Z);
    // Scripts may name the window's other tap keys; they press A as in the window.
    for (const char* tap : {"Space", "Enter"}) {
        KeyCode parsed = KeyCode::Z;
        ASSERT_TRUE(KeyCodeFromName(tap, parsed)) << tap;
        EXPECT_EQ(parsed, KeyCode::A) << tap;
    }
}

// Scripts run inside a real scene at 1/60 s, so frame numbers and clocks are the scene's.
class InputScriptTest : public SceneFixture {
protected:
    // Steps `frames` frames and returns the frames (scene frame counts) in which the
    // pointer went down.
    std::vector<int> DownFrames(int frames) {
        std::vector<int> seen;
        for (int i = 0; i < frames; ++i) {
            // Step comes first, so frameCount is the number of the frame just run, beginning with
            // 1 in a fresh scene. A second call goes on from where the first stopped.
            Step();
            if (scene.input.GetPointerDown()) seen.push_back(scene.time.frameCount);
        }
        return seen;
    }
};

TEST_F(InputScriptTest, FrameEventsFireInTheirFrameAndPassedOnesAtOnce) {
    InputScript script;
    script.Tap(3);
    script.Tap(0);  // before the first frame (1): fires in frame 1
    script.Tap(5);
    scene.input.SetScript(std::move(script));
    // The taps were added as 3, 0, 5 and fire as 1, 3, 5: the order of adding doesn't decide, and
    // a frame already passed is caught up instead of dropped.
    EXPECT_EQ(DownFrames(8), (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(scene.input.script()->finished());
}

TEST_F(InputScriptTest, TimeEventsFireInTheFirstFrameAtOrPastTheirTime) {
    InputScript script;
    // An event left at its defaults presses the pointer, which is what DownFrames looks for.
    script.AtTime(0.0, {});
    script.AtTime(0.09, {});  // frame 5 is at 0.0833 s, frame 6 at 0.1 s
    script.AtTime(0.51, {});  // frame 30 at 0.5 s, frame 31 at 0.5167 s
    scene.input.SetScript(std::move(script));
    EXPECT_EQ(DownFrames(40), (std::vector<int>{1, 6, 31}));

    // A frame exactly at the event's time is already due.
    Input in;
    InputScript exact;
    exact.AtTime(0.5, {});
    in.SetScript(std::move(exact));
    // 0.25 and 0.5 are exact in binary, so this tests "at or past" without rounding, which
    // sixtieths of a second can't promise.
    in.BeginFrame(1, 0.25);
    EXPECT_FALSE(in.GetPointerDown());
    in.BeginFrame(2, 0.5);
    EXPECT_TRUE(in.GetPointerDown());
}

TEST_F(InputScriptTest, TimeEventsFollowUnscaledTimeWhilePaused) {
    // Scaled time stands still at 0, so a script that followed it would never reach 0.09 s. The
    // event must come in frame 6, just as it does unpaused.
    scene.time.timeScale = 0.0f;
    InputScript script;
    script.AtTime(0.09, {});
    scene.input.SetScript(std::move(script));
    EXPECT_EQ(DownFrames(10), (std::vector<int>{6}));
}

TEST_F(InputScriptTest, EventKindsAndPositions) {
    InputScript script;
    ScriptedInputEvent down{ScriptedInputEvent::Type::PointerDown};
    down.hasPosition = true;
    down.x = 100;
    down.y = 200;
    script.AtFrame(1, down);
    ScriptedInputEvent up{ScriptedInputEvent::Type::PointerUp};
    script.AtFrame(3, up);  // no position: the screen centre
    ScriptedInputEvent key{ScriptedInputEvent::Type::Key};
    key.key = KeyCode::Escape;
    script.AtFrame(3, key);
    scene.input.SetScript(std::move(script));

    std::vector<std::string> frames;
    for (int i = 0; i < 4; ++i) {
        Step();
        frames.push_back(Snapshot(scene.input));
        if (i == 0) {
            // Has to be checked in the first frame, because the release in frame 3 moves the
            // pointer to the centre.
            EXPECT_EQ(scene.input.pointerPosition(), Vector2(100, 200));
        }
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"down held", "held", "up Escape", "-"}));
    // The centre is half of 540 x 960, and the position stays there in the empty fourth frame.
    EXPECT_EQ(scene.input.pointerPosition(), Vector2(270, 480));
}

TEST_F(InputScriptTest, ParsedFileDrivesTheScene) {
    const auto json = nlohmann::json::parse(R"({"events": [
        {"frame": 60, "type": "tap"},
        {"time": 2.5, "type": "tap", "x": 270, "y": 480},
        {"frame": 90, "type": "key", "key": "A"}
    ]})");
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::FromJson(json, script, error)) << error;
    EXPECT_EQ(script.size(), 3u);
    scene.input.SetScript(std::move(script));

    std::vector<int> downs, keys;
    // The timed tap is due at 2.5 s, which is 2.5 x 60 = frame 150, so 200 steps go past the last
    // event.
    for (int i = 0; i < 200; ++i) {
        Step();
        if (scene.input.GetPointerDown()) downs.push_back(scene.time.frameCount);
        if (scene.input.GetKeyDown(KeyCode::A)) keys.push_back(scene.time.frameCount);
    }
    // A list of frames, not a count, also catches an event that fires twice or a frame early.
    EXPECT_EQ(downs, (std::vector<int>{60, 150}));
    EXPECT_EQ(keys, (std::vector<int>{90}));
}

TEST(InputScriptParse, BadScriptsNameTheEventAndField) {
    struct Case {
        // Each text must be valid JSON, since the test parses it itself and only FromJson is meant
        // to refuse it.
        const char* text;
        const char* expectedInError;
    };
    const Case cases[] = {
        {R"([])", "must be an object"},
        {R"({})", "\"events\" is missing"},
        {R"({"events": {}})", "\"events\" must be an array"},
        {R"({"events": [{"frame": 1, "type": "tap"}, 7]})", "events[1]: must be an object"},
        {R"({"events": [{"type": "tap"}]})", "events[0].\"frame\": needs \"frame\" or \"time\""},
        {R"({"events": [{"frame": 1, "time": 1, "type": "tap"}]})", "not both"},
        {R"({"events": [{"frame": -1, "type": "tap"}]})", "events[0].\"frame\": must be a whole number"},
        {R"({"events": [{"frame": 1.5, "type": "tap"}]})", "events[0].\"frame\": must be a whole number"},
        {R"({"events": [{"frame": "1", "type": "tap"}]})", "events[0].\"frame\""},
        {R"({"events": [{"time": -0.5, "type": "tap"}]})", "events[0].\"time\": must be a number"},
        {R"({"events": [{"time": null, "type": "tap"}]})", "events[0].\"time\""},
        {R"({"events": [{"frame": 1}]})", "events[0].\"type\": is missing"},
        {R"({"events": [{"frame": 1, "type": 3}]})", "events[0].\"type\": must be a text"},
        {R"({"events": [{"frame": 1, "type": "swipe"}]})", "unknown type \"swipe\""},
        {R"({"events": [{"frame": 1, "type": "key"}]})", "events[0].\"key\": is missing"},
        {R"({"events": [{"frame": 1, "type": "key", "key": "Q"}]})", "events[0].\"key\": must be one of A, Escape, Z"},
        {R"({"events": [{"frame": 1, "type": "key", "key": 65}]})", "events[0].\"key\""},
        {R"({"events": [{"frame": 1, "type": "key", "key": "A", "x": 1}]})", "events[0].\"x\": does not apply"},
        {R"({"events": [{"frame": 1, "type": "tap", "key": "A"}]})", "events[0].\"key\": applies only"},
        {R"({"events": [{"frame": 1, "type": "tap", "x": 5}]})", "events[0].\"y\": is missing"},
        {R"({"events": [{"frame": 1, "type": "tap", "x": "5", "y": 2}]})", "events[0].\"x\": must be a number"},
        {R"({"events": [{"frame": 1, "type": "tap"}, {"fram": 2, "type": "tap"}]})", "events[1].\"fram\": unknown field"},
    };
    for (const Case& c : cases) {
        InputScript script;
        // The script starts with one tap, so the size check below notices both a cleared script
        // and one that took over the good events before the bad one, as in the rows that fail at
        // events[1].
        script.Tap(1);
        std::string error;
        EXPECT_FALSE(InputScript::FromJson(nlohmann::json::parse(c.text), script, error)) << c.text;
        EXPECT_NE(error.find(c.expectedInError), std::string::npos) << c.text << "\n  gave: " << error;
        EXPECT_EQ(script.size(), 1u) << c.text << ": the script must be left untouched";
    }

    // Values that only code can build, not text.
    nlohmann::json nan = {{"events", {{{"time", std::nan("")}, {"type", "tap"}}}}};
    InputScript script;
    std::string error;
    // NaN makes every ordered comparison false, so a check that only asks for "less than zero"
    // would let it through.
    EXPECT_FALSE(InputScript::FromJson(nan, script, error));
    EXPECT_NE(error.find("events[0].\"time\""), std::string::npos) << error;
}

TEST_F(InputScriptTest, AFileInReverseOrderLoadsAsFastAsOneInOrder) {
    // Inserting each event at its place was quadratic in a reversed file: 300,000 events
    // took 21 s. Timed against the same events in order, so a slow machine does not fail.
    constexpr int COUNT = 30000;
    const auto script = [](bool reversed) {
        nlohmann::json events = nlohmann::json::array();
        for (int k = 1; k <= COUNT; ++k) {
            // Reversed, k = 1 gives frame 30000 and k = 30000 gives frame 1.
            const int i = reversed ? COUNT + 1 - k : k;
            events.push_back({{"frame", i}, {"type", "move"}, {"x", i}, {"y", 0}});
            // One more in frame 2: within a frame the file's order holds.
            if (i == 2) events.push_back({{"frame", 2}, {"type", "move"}, {"x", 7}, {"y", 7}});
            // Adds 30 timed events among the others, at 1 s to 30 s, so both kinds of events have
            // to be put in order.
            if (i % 1000 == 0) events.push_back({{"time", i * 0.001}, {"type", "key"}, {"key", "Z"}});
        }
        return nlohmann::json{{"events", std::move(events)}};
    };
    const auto load = [](const nlohmann::json& json, InputScript& out) {
        std::string error;
        // The JSON is built before the call, so the clock covers only FromJson.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(InputScript::FromJson(json, out, error)) << error;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    InputScript inOrder, reversed;
    const double inOrderSeconds = load(script(false), inOrder);
    const double reversedSeconds = load(script(true), reversed);
    // The extra 0.1 s keeps a short hiccup from failing the test when both loads take only
    // milliseconds.
    EXPECT_LT(reversedSeconds, 2.0 * inOrderSeconds + 0.1);
    EXPECT_LT(reversedSeconds, 2.0);
    // 30000 moves, the extra one in frame 2 and 30 keys make 30031.
    EXPECT_EQ(reversed.size(), static_cast<std::size_t>(COUNT + 1 + COUNT / 1000));

    scene.input.SetScript(std::move(reversed));
    Step();
    EXPECT_EQ(scene.input.pointerPosition(), Vector2(1, 0));
    Step();
    // Frame 2 holds (2, 0) and then (7, 7) in both files, and the later one wins. A sort that
    // doesn't keep equal frames in file order, or simply turning the list around, could end on (2,
    // 0).
    EXPECT_EQ(scene.input.pointerPosition(), Vector2(7, 7));
    Step();
    EXPECT_EQ(scene.input.pointerPosition(), Vector2(3, 0));
}

TEST(InputScriptParse, LoadFileReportsMissingAndMalformedFiles) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::path(::testing::TempDir()) / ("pelmora_input_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto write = [&](const char* name, const char* text) {
        const auto path = (dir / name).string();
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the loader opens the path.
        std::ofstream(path) << text;
        return path;
    };
    InputScript script;
    std::string error;

    EXPECT_FALSE(InputScript::LoadFile((dir / "absent.json").string(), script, error));
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    EXPECT_FALSE(InputScript::LoadFile(write("broken.json", R"({"events": [)"), script, error));
    // The text breaks off inside its array, so the parser itself fails, and the message must still
    // name the file.
    EXPECT_NE(error.find("broken.json"), std::string::npos) << error;

    const auto bad = write("bad.json", R"({"events": [{"frame": 1, "type": "hop"}]})");
    EXPECT_FALSE(InputScript::LoadFile(bad, script, error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("events[0].\"type\""), std::string::npos) << error;

    // Numbers past what the parser can hold, and past an int: errors naming file and
    // field, never an exception out of the loader.
    const struct {
        const char* name;
        const char* text;
        // Paths without quotes, such as events[0].frame, are expected where the parser can't hold
        // the number. The quoted form comes from the field check, which gets 1e12 and 2^64 as
        // doubles and finds them too large for a frame.
        const char* expected;
    } numbers[] = {
        {"frame.json", R"({"events": [{"frame": 1e999, "type": "tap"}]})", "events[0].frame"},
        {"time.json", R"({"events": [{"frame": 1, "type": "tap"}, {"time": -1e999, "type": "tap"}]})", "events[1].time"},
        {"x.json", R"({"events": [{"frame": 1, "type": "tap", "x": 1e400, "y": 0}]})", "events[0].x"},
        {"big.json", R"({"events": [{"frame": 1e12, "type": "tap"}]})", "events[0].\"frame\""},
        {"huge.json", R"({"events": [{"frame": 18446744073709551616, "type": "tap"}]})", "events[0].\"frame\""},
    };
    for (const auto& n : numbers) {
        EXPECT_FALSE(InputScript::LoadFile(write(n.name, n.text), script, error)) << n.name;
        EXPECT_NE(error.find(n.name), std::string::npos) << error;
        EXPECT_NE(error.find(n.expected), std::string::npos) << error;
    }

    const auto good = write("good.json", R"({"events": [{"frame": 4, "type": "tap"}]})");
    EXPECT_TRUE(InputScript::LoadFile(good, script, error)) << error;
    // Exactly one event: the failed loads before it left nothing behind in the same script.
    EXPECT_EQ(script.size(), 1u);

    // The checks above are all EXPECT, which carry on after a failure, so the directory is removed
    // even then. An ASSERT would return before this line.
    std::filesystem::remove_all(dir);
}

}  // namespace
