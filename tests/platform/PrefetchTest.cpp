// Work made ahead on workers at start-up: the slot hands its value out once and waits for
// makers it drops, and what the glyph atlas and the sound synthesiser make ahead is what
// they make on the spot, handed out once, with the next call made afresh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/Prefetch.h"
#include "platform/audio/ClipSynth.h"
#include "platform/render/Font.h"

namespace {

using namespace std::chrono_literals;

TEST(PrefetchTest, HandsOutTheValueMadeOnAnotherThreadOnce) {
    Prefetch<std::thread::id> slot;
    EXPECT_FALSE(slot.pending());
    EXPECT_FALSE(slot.Take().has_value()) << "nothing started: the taker makes it itself";

    slot.Start([] { return std::this_thread::get_id(); });
    EXPECT_TRUE(slot.pending());
    const std::optional<std::thread::id> made = slot.Take();
    ASSERT_TRUE(made.has_value());
    EXPECT_NE(*made, std::this_thread::get_id());
    EXPECT_FALSE(slot.pending());
    EXPECT_FALSE(slot.Take().has_value()) << "a value is handed out once";
}

TEST(PrefetchTest, StartingAgainOrGoingAwayWaitsForTheMakerItDrops) {
    // A dropped maker may still use what its owner owns: it must be over before either returns.
    std::atomic<int> finished{0};
    auto slow = [&finished](int value) {
        return [&finished, value] {
            std::this_thread::sleep_for(30ms);
            ++finished;
            return value;
        };
    };
    {
        Prefetch<int> slot;
        slot.Start(slow(1));
        slot.Start(slow(2));
        EXPECT_EQ(finished.load(), 1) << "the first maker ended before the second began";
        EXPECT_EQ(slot.Take(), 2);
        slot.Start(slow(3));
    }
    EXPECT_EQ(finished.load(), 3) << "the slot went away only after its last maker ended";

    Prefetch<int> dropped;
    dropped.Start(slow(4));
    dropped.Drop();
    EXPECT_EQ(finished.load(), 4);
    EXPECT_FALSE(dropped.Take().has_value());
}

TEST(PrefetchTest, PrefetchedSoundsAreTheSynthesisedOnesEachHandedOutOnce) {
    std::vector<std::shared_ptr<AudioClip>> made;
    for (int k = 0; k < GAME_SOUND_COUNT; ++k) made.push_back(ClipSynth::Synthesize(static_cast<GameSound>(k)));

    ClipSynth::Prefetch();
    // Asked for in another order than the worker makes them.
    for (int k = GAME_SOUND_COUNT - 1; k >= 0; --k) {
        const auto sound = static_cast<GameSound>(k);
        SCOPED_TRACE(ClipSynth::Name(sound));
        const std::shared_ptr<AudioClip> prefetched = ClipSynth::Synthesize(sound);
        ASSERT_NE(prefetched, nullptr);
        EXPECT_EQ(prefetched->frequency(), made[static_cast<std::size_t>(k)]->frequency());
        EXPECT_EQ(prefetched->channels(), made[static_cast<std::size_t>(k)]->channels());
        EXPECT_EQ(prefetched->samples(), made[static_cast<std::size_t>(k)]->samples());
        // The next one is made again: no two sources share a clip by accident.
        const std::shared_ptr<AudioClip> again = ClipSynth::Synthesize(sound);
        EXPECT_NE(again, prefetched);
        EXPECT_EQ(again->samples(), prefetched->samples());
    }
}

void ExpectSameAtlas(const Font& a, const Font& b) {
    ASSERT_TRUE(a.loaded());
    ASSERT_TRUE(b.loaded());
    EXPECT_EQ(a.atlasWidth(), b.atlasWidth());
    EXPECT_EQ(a.atlasHeight(), b.atlasHeight());
    EXPECT_TRUE(a.atlas() == b.atlas()) << "the coverage differs";
    EXPECT_EQ(a.ascent(), b.ascent());
    EXPECT_EQ(a.capHeight(), b.capHeight());
    EXPECT_EQ(a.lineHeight(), b.lineHeight());
    for (const FontRange& r : FONT_RANGES) {
        for (char32_t c = r.first; c <= r.last; ++c) {
            const Font::Glyph& g = a.GlyphFor(c);
            const Font::Glyph& h = b.GlyphFor(c);
            ASSERT_TRUE(g.x == h.x && g.y == h.y && g.w == h.w && g.h == h.h && g.offsetX == h.offsetX &&
                        g.offsetY == h.offsetY && g.advance == h.advance)
                << "glyph U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(PrefetchTest, PrefetchedGlyphAtlasIsTheDrawnOneAndOnlyForWhatItWasDrawnFor) {
    std::string error;
    Font drawn;
    ASSERT_TRUE(drawn.Load(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE, error)) << error;

    Font::Prefetch(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE);
    Font prefetched;
    ASSERT_TRUE(prefetched.Load(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE, error)) << error;
    ExpectSameAtlas(prefetched, drawn);
    Font again;
    ASSERT_TRUE(again.Load(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE, error)) << error;
    ExpectSameAtlas(again, drawn);

    // Another size asked for than was prefetched: drawn at the size asked for.
    Font small;
    ASSERT_TRUE(small.Load(Font::DEFAULT_PATH, 24, error)) << error;
    Font::Prefetch(Font::DEFAULT_PATH, Font::DEFAULT_PIXEL_SIZE);
    Font smallToo;
    ASSERT_TRUE(smallToo.Load(Font::DEFAULT_PATH, 24, error)) << error;
    ExpectSameAtlas(smallToo, small);

    // A missing file fails the same way ahead as on the spot.
    Font missing;
    EXPECT_FALSE(missing.Load("/nonexistent/font.ttf", 24, error));
    const std::string direct = error;
    Font::Prefetch("/nonexistent/font.ttf", 24);
    Font missingToo;
    EXPECT_FALSE(missingToo.Load("/nonexistent/font.ttf", 24, error));
    EXPECT_EQ(error, direct);
    EXPECT_FALSE(missingToo.loaded());
}

}  // namespace
