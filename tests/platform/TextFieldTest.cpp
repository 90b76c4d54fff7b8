// Text input from the window to a text field: Input's typed text and editing keys for
// one frame (without allocating, with a cap on a huge paste, and typed letters never
// taps), and TextField's editing: whole code points, the cap, what never enters, focus
// by press, the caret on unscaled time and the events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "support/AllocationCounter.h"
#include "support/UiFixture.h"

namespace {

// Pushed input waits until BeginFrame makes it current, and the next BeginFrame drops it again.
// Pushes before the same frame are joined in order, so the two pieces here read as one word.
TEST(InputText, TypedTextAndEditKeysLastOneFrame) {
    Input in;
    in.PushText("h\xC3\xA9");
    in.PushText("llo");
    in.PushEditKey(EditKey::Backspace);
    EXPECT_TRUE(in.textThisFrame().empty()) << "nothing before the frame begins";
    in.BeginFrame(1, 0.0);
    EXPECT_EQ(in.textThisFrame(), "h\xC3\xA9llo");
    EXPECT_TRUE(in.GetEditKeyDown(EditKey::Backspace));
    EXPECT_FALSE(in.GetEditKeyDown(EditKey::Enter));
    in.BeginFrame(2, 1.0 / 60);
    EXPECT_TRUE(in.textThisFrame().empty());
    EXPECT_FALSE(in.GetEditKeyDown(EditKey::Backspace));
}

TEST(InputText, AHugePasteIsCutOnACharacterBoundary) {
    Input in;
    std::string paste;
    // One sign for each byte of capacity makes the paste three times too long, so it has to be
    // cut.
    for (std::size_t i = 0; i < Input::TEXT_CAPACITY; ++i) paste += "\xE2\x82\xAC";  // 3 bytes each
    in.PushText("ab");
    in.PushText(paste);
    in.BeginFrame(1, 0.0);
    const std::string_view got = in.textThisFrame();
    ASSERT_LE(got.size(), Input::TEXT_CAPACITY);
    EXPECT_EQ(got.substr(0, 2), "ab");
    EXPECT_EQ((got.size() - 2) % 3, 0u) << "no euro sign is cut in half";
    // A three-byte sign that does not fit is left out whole, so up to two bytes may stay unused.
    // With a capacity of 256, the text would end at 2 + 84 * 3 = 254, because one more sign needs
    // 257.
    EXPECT_GE(got.size(), Input::TEXT_CAPACITY - 2);
}

TEST(InputText, WhileTextInputIsOnTheTapKeyIsNotATap) {
    Input in;
    in.SetTextInputActive(true);
    in.PushKeyDown(KeyCode::A);  // a script's or a controller's press
    in.PushKeyDown(KeyCode::Escape);
    in.BeginFrame(1, 0.0);
    EXPECT_FALSE(in.GetKeyDown(KeyCode::A));
    EXPECT_TRUE(in.GetKeyDown(KeyCode::Escape)) << "the back key still works";
    in.SetTextInputActive(false);
    in.PushKeyDown(KeyCode::A);
    in.BeginFrame(2, 1.0 / 60);
    EXPECT_TRUE(in.GetKeyDown(KeyCode::A));
}

TEST(InputText, FramesWithAndWithoutTypingAllocateNothing) {
    Input in;
    in.BeginFrame(0, 0.0);
    // Counting starts after a first frame, so what Input sets up once is left out. The steps of 3
    // and 5 mix frames with text, with a key, with both (15, 30 and so on) and with neither.
    AllocationCounter counter;
    for (int f = 1; f < 100; ++f) {
        if (f % 3 == 0) in.PushText("typed");
        if (f % 5 == 0) in.PushEditKey(EditKey::Backspace);
        in.BeginFrame(f, f / 60.0);
    }
    EXPECT_EQ(counter.count(), 0);
}

// Drives one field through the scene's input, the way the window would, and records the text that
// each event carries. Tests compare the recorded lists, so a missing, doubled or reordered event
// shows up.
class TextFieldTest : public UiFixture {
protected:
    void SetUp() override {
        // The base goes first, because the box below is built in the scene it prepares.
        UiFixture::SetUp();
        field = &Box("Field", nullptr, 100, 1000, 800, 130).AddComponent<TextField>();
        field->placeholder = "Your name";
        // Counted in code points: six two-byte letters are cut to five letters, which is ten
        // bytes.
        field->maxLength = 5;
        field->onChanged.Subscribe([this](const std::string& t) { changes.push_back(t); });
        field->onSubmit.Subscribe([this](const std::string& t) { submits.push_back(t); });
        Step();
    }
    // The step is part of typing: pushed text reaches the field only when a frame begins. Each
    // call is therefore a frame of its own.
    void Type(std::string_view text) {
        scene.input.PushText(text);
        Step();
    }
    void Press(EditKey key) {
        scene.input.PushEditKey(key);
        Step();
    }

    TextField* field = nullptr;
    std::vector<std::string> changes, submits;
};

TEST_F(TextFieldTest, EditingKeepsWholeTypeableCodePointsUpToTheCap) {
    struct Case {
        const char* what;
        std::vector<std::string> typed;  // "\b" is one Backspace
        std::string expected;
    };
    // Some literals are split because a hex escape takes every hex digit after it: "\x1B" followed
    // directly by d would be read as one longer escape. In the invalid case, FF can never start a
    // character, C3 lacks its second byte before the c, and ED A0 80 encodes a surrogate.
    const std::vector<Case> cases = {
        {"plain", {"abc"}, "abc"},
        {"backspace removes a two-byte letter whole", {"a\xC3\xA9", "\b"}, "a"},
        {"backspace removes a four-byte emoji whole", {"x\xF0\x9F\x98\x80", "\b"}, "x"},
        {"backspace on empty does nothing", {"\b", "\b"}, ""},
        {"cap counts code points, not bytes", {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"cap across frames", {"abc", "def"}, "abcde"},
        {"control characters dropped", {"a\tb\nc\x1B" "d\x7F"}, "abcd"},
        {"C1 and line separators dropped", {"a\xC2\x9B" "b\xE2\x80\xA8" "c"}, "abc"},
        {"invalid UTF-8 never enters", {"a\xFF" "b\xC3" "c\xED\xA0\x80" "d"}, "abcd"},
        {"a real replacement character may be typed", {"\xEF\xBF\xBD"}, "\xEF\xBF\xBD"},
        {"angle brackets stay text", {"<b>"}, "<b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one field, so each starts by emptying it.
        field->SetText("");
        field->Focus();
        for (const std::string& t : c.typed) {
            if (t == "\b") {
                Press(EditKey::Backspace);
            } else {
                Type(t);
            }
        }
        EXPECT_EQ(field->text(), c.expected);
        // Only as many bytes as expected are compared, so whatever the label shows after the text
        // does not matter. Were "<b>" taken as a tag, plain() would lose it and the comparison
        // would fail.
        EXPECT_EQ(field->label()->plain().substr(0, c.expected.size()), c.expected)
            << "shown as typed, not as rich text";
    }
}

// A phone keyboard's correction (delete, then type again) can land before one frame.
TEST_F(TextFieldTest, TypingAndBackspacesInOneFrameKeepTheirOrder) {
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> pushed;  // all before one frame; "\b" is one Backspace
        std::string expected;
    };
    // The correction shows why order matters: "teh" less two letters is "t", and "he" makes it
    // "the". Applying all the text first and the backspaces last would turn "tehhe" into "teh"
    // again.
    const std::vector<Case> cases = {
        {"text then a backspace", "", {"abc", "\b"}, "ab"},
        {"a backspace then text", "xy", {"\b", "ab"}, "xab"},
        {"two backspaces count twice", "abc", {"\b", "\b"}, "a"},
        {"a correction", "", {"teh", "\b", "\b", "he"}, "the"},
        {"a backspace between two letters", "", {"a", "\b", "b"}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->SetText(c.before);
        field->Focus();
        // Lets the focus and the starting text settle in an earlier frame, so the next step sees
        // nothing but the pushed batch.
        Step();
        for (const std::string& t : c.pushed) {
            if (t == "\b") {
                scene.input.PushEditKey(EditKey::Backspace);
            } else {
                scene.input.PushText(t);
            }
        }
        Step();
        EXPECT_EQ(field->text(), c.expected);
    }
}

TEST_F(TextFieldTest, APressFocusesAPressElsewhereUnfocuses) {
    EXPECT_FALSE(field->isFocused());
    Type("ignored");
    EXPECT_EQ(field->text(), "") << "an unfocused field takes no text";
    // An empty, unfocused field shows its placeholder in the label, while text() stays empty.
    EXPECT_EQ(field->label()->text(), "Your name");

    Tap(200, 1050);
    EXPECT_TRUE(field->isFocused());
    EXPECT_TRUE(scene.input.textInputActive());
    Type("ab");
    EXPECT_EQ(field->text(), "ab");

    // Far from the field's box, whereas the first tap lands inside it. The text typed so far must
    // survive the loss of focus.
    Tap(500, 200);
    EXPECT_FALSE(field->isFocused());
    EXPECT_FALSE(scene.input.textInputActive()) << "the window stops text input";
    Type("cd");
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(TextFieldTest, EventsAndCaret) {
    field->Focus();
    Type("ab");
    Press(EditKey::Backspace);
    Type("\x01");  // dropped entirely: no event
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "a"}));
    Press(EditKey::Enter);
    EXPECT_EQ(submits, (std::vector<std::string>{"a"}));
    // Submitting leaves the text in place, so the first Backspace still has the "a" to remove and
    // reports an empty text.
    Press(EditKey::Backspace);
    Press(EditKey::Backspace);  // nothing left to remove: no event
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "a", ""}));
    Type("a");

    // The caret blinks on unscaled time, also while the game is paused.
    scene.time.timeScale = 0.0f;
    std::vector<bool> seen;
    for (int i = 0; i < 90; ++i) {
        Step();
        // Records the caret only when it changes, so three entries mean that it toggled at least
        // twice, whichever state came first.
        if (seen.empty() || seen.back() != field->caretVisible()) seen.push_back(field->caretVisible());
    }
    EXPECT_GE(seen.size(), 3u) << "on and off and on again within 1.5 s";
    field->Unfocus();
    EXPECT_FALSE(field->caretVisible());
    // Without focus the label holds the bare text again, with no trace of the caret.
    EXPECT_EQ(field->label()->text(), "a");
}

TEST_F(TextFieldTest, AFocusedFieldWithoutTypingAllocatesNothing) {
    field->Focus();
    Type("abc");
    Step(60);  // the caret has turned on and off once
    // Starts after the warm-up, so the typing and the first blink are not counted, while the later
    // blinks within the 120 steps are.
    AllocationCounter counter;
    Step(120);
    EXPECT_EQ(counter.count(), 0);
}

}  // namespace
