// The skin catalogue: the shipped file's looks and challenge progression, the messages a
// broken file gets, the generated textures, and the snake rendered in several skins.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/DataFile.h"
#include "platform/GameObject.h"
#include "platform/InputScript.h"
#include "platform/Scene.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ScreenCapture.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "progression/AbstractChallengeProgress.h"
#include "scene/GameScene.h"
#include "scene/SkinCatalogue.h"
#include "support/GameSceneRig.h"
#include "support/TempDir.h"

using nlohmann::json;
using Kind = SkinCatalogue::ChallengeKind;

namespace {

// Reads the file afresh on each call, so a test can edit the tree without touching the next
// caller's copy. A missing file gives empty text, and json::parse then throws instead of handing
// back an empty tree.
json ShippedJson() {
    std::ifstream in(DataFile::AssetPath("skins.json"));
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
}

// A failed load is reported with EXPECT, because gtest's ASSERT macros can't be used in a function
// that returns a value. The calling test then goes on with whatever Load left in the catalogue.
SkinCatalogue Shipped() {
    SkinCatalogue catalogue;
    std::string error;
    EXPECT_TRUE(SkinCatalogue::Load(DataFile::AssetPath("skins.json"), catalogue, error)) << error;
    return catalogue;
}

// Takes the buffer as four bytes per pixel and collects each RGBA value once, so a flat texture
// gives 1. The i + 3 bound keeps a buffer with a cut-off last pixel from being read past its end.
int DistinctPixels(const Texture& t) {
    std::set<std::tuple<int, int, int, int>> seen;
    const auto& p = t.pixels();
    for (std::size_t i = 0; i + 3 < p.size(); i += 4) seen.insert({p[i], p[i + 1], p[i + 2], p[i + 3]});
    return static_cast<int>(seen.size());
}

TEST(SkinCatalogueTest, ShippedSkinsAreDistinctLooksWithAProgression) {
    const SkinCatalogue catalogue = Shipped();
    const auto& skins = catalogue.entries();
    // Stops the test here on a short list: the loops below would find nothing wrong in an empty
    // one.
    ASSERT_GE(skins.size(), 12u);

    std::set<std::string> looks;
    std::set<std::vector<std::uint8_t>> icons;
    int videoSkins = 0, videosOnly = 0;
    for (std::size_t k = 0; k < skins.size(); ++k) {
        const SkinCatalogue::Entry& e = skins[k];
        SCOPED_TRACE(e.item.name);
        // Ids run from 1 without gaps, in file order, so the entry at index 4 must have id 5.
        EXPECT_EQ(e.item.id, static_cast<int>(k) + 1);
        ASSERT_TRUE(e.item.material && e.item.headMaterial && e.item.challengeIcon);
        EXPECT_EQ(e.item.isUnlockedByDefault, k == 0) << "only skin 1 is worn from the start";
        // Turns a look into text that is equal only for the same pattern and the same two colours.
        // The spaces keep neighbouring values apart, so 1 then 23 doesn't read like 12 then 3.
        // Only bodies are compared, so two skins may share a head look.
        const auto key = [](const SkinLooks::Look& l) {
            std::ostringstream s;
            s << static_cast<int>(l.pattern) << ' ' << l.first.r << ' ' << l.first.g << ' ' << l.first.b << ' ' << l.second.r
              << ' ' << l.second.g << ' ' << l.second.b;
            return s.str();
        };
        EXPECT_TRUE(looks.insert(key(e.body)).second) << "the same body as an earlier skin";
        // Compares whole pixel buffers, so two skins whose looks differ still fail if their icons
        // come out identical.
        EXPECT_TRUE(icons.insert(e.item.challengeIcon->pixels()).second);
        // Counts every skin with a video count, the videos-only ones included, so the two totals
        // overlap.
        if (e.item.watchAdCounter > 0) ++videoSkins;
        if (e.kind == SkinCatalogue::ChallengeKind::Videos) {
            ++videosOnly;
            EXPECT_TRUE(e.item.IsVideosOnly());
            EXPECT_GT(e.item.watchAdCounter, 0);
        }
    }
    EXPECT_GE(videoSkins, 3);
    EXPECT_GE(videosOnly, 2) << "a few skins are won only by videos";

    // The first skin a new player can earn comes within 10 games; each kind's goals grow
    // along the shop, so the list reads as a path.
    int firstUnlockGames = 0;
    std::set<Kind> kinds;
    // One slot per challenge kind, indexed by the enum's number, so those numbers must stay within
    // 0 to 3. Starting at 0 makes the first goal of each kind at least 1.
    int lastGoal[4] = {0, 0, 0, 0};
    // Skips index 0, since the default skin is unlocked from the start and has nothing to earn.
    for (std::size_t k = 1; k < skins.size(); ++k) {
        const SkinCatalogue::Entry& e = skins[k];
        // This comes before the check on the second skin. If that skin were won by videos,
        // firstUnlockGames would stay 0 and the lower bound after the loop would fail.
        if (e.kind == Kind::Videos) continue;  // no counter goal
        if (k == 1) {
            EXPECT_EQ(e.kind, Kind::PlayedGames);
            firstUnlockGames = e.item.maxValue;
        }
        kinds.insert(e.kind);
        // A reference, so the assignment below updates this kind's slot. Goals of 5, 50, 20 pass
        // if the 50 is of another kind; within one kind a goal must be strictly larger, so 20
        // after 20 fails.
        int& last = lastGoal[static_cast<int>(e.kind)];
        EXPECT_GT(e.item.maxValue, last) << e.item.name << ": a " << SkinCatalogue::KindName(e.kind) << " goal below an earlier one";
        last = e.item.maxValue;
    }
    EXPECT_GE(firstUnlockGames, 1);
    EXPECT_LE(firstUnlockGames, 10);
    // All three kinds other than Videos must turn up, so none of them drops out of the shop
    // unnoticed.
    EXPECT_EQ(kinds.size(), 3u);
}

TEST(SkinCatalogueTest, TexturesHaveTheirSizesAndArePictures) {
    const SkinCatalogue catalogue = Shipped();
    for (const SkinCatalogue::Entry& e : catalogue.entries()) {
        SCOPED_TRACE(e.item.name);
        for (const Material* m : {e.item.material.get(), e.item.headMaterial.get()}) {
            ASSERT_TRUE(m->mainTexture);
            EXPECT_EQ(m->mainTexture->width(), SkinLooks::TEXTURE_WIDTH);
            EXPECT_EQ(m->mainTexture->height(), SkinLooks::TEXTURE_HEIGHT);
            // Holds for each skin whatever its pattern: body and head textures must both have more
            // than one pixel value.
            EXPECT_GT(DistinctPixels(*m->mainTexture), 1);
            EXPECT_FALSE(m->transparent()) << "skins draw in the opaque pass";
        }
        const Texture& icon = *e.item.challengeIcon;
        // The size is asserted before the probes below, which index the pixel buffer with no
        // bounds check.
        ASSERT_EQ(icon.width(), SkinLooks::ICON_SIZE);
        ASSERT_EQ(icon.height(), SkinLooks::ICON_SIZE);
        // Gives the alpha byte of a pixel: row times width plus column, times 4 bytes, plus 3. For
        // (2, 2) that is (2 * 128 + 2) * 4 + 3 = 1035. The 128 is the row width and must match
        // ICON_SIZE.
        const auto alpha = [&](int x, int y) { return icon.pixels()[(static_cast<std::size_t>(y) * 128 + x) * 4 + 3]; };
        EXPECT_EQ(alpha(2, 2), 0) << "the corner around the snake is transparent";
        EXPECT_EQ(alpha(125, 125), 0);
        // This point and the next depend on where the icon's snake is drawn; a changed drawing
        // needs new points.
        EXPECT_EQ(alpha(64, 62), 255) << "a body segment";
        EXPECT_EQ(alpha(100, 30), 255) << "the head";
        EXPECT_GT(DistinctPixels(icon), 50);
    }
}

// One broken thing per case, made from the shipped file, and the message it must get.
struct Broken {
    // Goes into the trace, so a failure tells which row of the table it came from.
    const char* what;
    // A plain function pointer, so the lambdas in the table can't capture anything. It edits the
    // parsed tree in place.
    void (*breakIt)(json& file);
    // Looked for inside the error, not compared whole, so a row may stop before the part of the
    // message it doesn't pin down.
    const char* message;
};

// Paths count from 0 and ids from 1, so skins[3] must have id "4". The rows rely on the shipped
// order: index 11, for one, has to be a skin won only by videos.
TEST(SkinCatalogueTest, ABrokenFileNamesTheEntryAndTheField) {
    // Assigning through operator[] adds a key that isn't there, which is how the unknown-field
    // rows get theirs. Erasing entry 0 moves the others down, so the first id found is "2".
    const Broken cases[] = {
        {"unknown field", [](json& f) { f["skins"][2]["colour"] = "#FFFFFF"; },
         "skins.json: field 'skins[2].colour' is not a known field"},
        {"unknown look field", [](json& f) { f["skins"][3]["body"]["patern"] = "dots"; },
         "skins.json: field 'skins[3].body.patern' is not a known field"},
        {"unknown challenge field", [](json& f) { f["skins"][1]["challenge"]["goal"] = 5; },
         "skins.json: field 'skins[1].challenge.goal' is not a known field"},
        {"wrong type", [](json& f) { f["skins"][4]["challenge"]["maxValue"] = "100"; },
         "skins.json: field 'skins[4].challenge.maxValue' must be"},
        {"duplicate id", [](json& f) { f["skins"][3]["id"] = "3"; },
         "skins.json: field 'skins[3].id' is \"3\", must be \"4\""},
        {"id out of order", [](json& f) { f["skins"][5]["id"] = "9"; },
         "skins.json: field 'skins[5].id' is \"9\", must be \"6\""},
        {"id not a text", [](json& f) { f["skins"][5]["id"] = 6; }, "skins.json: field 'skins[5].id' must be"},
        {"no skin 1", [](json& f) { f["skins"].erase(0); },
         "skins.json: field 'skins[0].id' is \"2\", must be \"1\" (the default skin comes first)"},
        {"empty list", [](json& f) { f["skins"] = json::array(); }, "skins.json: field 'skins' is empty"},
        {"skin 1 locked", [](json& f) { f["skins"][0]["challenge"]["isUnlockedByDefault"] = false; },
         "skins.json: field 'skins[0].challenge.isUnlockedByDefault' must be true"},
        {"goal of 0", [](json& f) { f["skins"][6]["challenge"]["maxValue"] = 0; },
         "skins.json: field 'skins[6].challenge.maxValue' must be from 1 to 1000000, got 0"},
        {"too many videos", [](json& f) { f["skins"][12]["challenge"]["watchAdCounter"] = 99; },
         "skins.json: field 'skins[12].challenge.watchAdCounter' must be from 0 to 20, got 99"},
        {"negative videos", [](json& f) { f["skins"][2]["challenge"]["watchAdCounter"] = -1; },
         "skins.json: field 'skins[2].challenge.watchAdCounter' must be from 0 to 20, got -1"},
        {"rotation too far", [](json& f) { f["skins"][2]["playerBodyRotation"] = {0, 720, 0}; },
         "skins.json: field 'skins[2].playerBodyRotation' must hold angles from -360 to 360"},
        {"bad colour", [](json& f) { f["skins"][7]["collectibleTextColor"] = "#GG0000"; },
         "skins.json: field 'skins[7].collectibleTextColor'"},
        {"bad look colour", [](json& f) { f["skins"][7]["head"]["colors"][1] = "red"; },
         "skins.json: field 'skins[7].head.colors"},
        {"one colour", [](json& f) { f["skins"][8]["body"]["colors"] = {"#FFFFFF"}; },
         "skins.json: field 'skins[8].body.colors' must hold two colours, got 1"},
        {"unknown pattern", [](json& f) { f["skins"][9]["body"]["pattern"] = "plaid"; },
         "skins.json: field 'skins[9].body.pattern' is \"plaid\", not one of: solid, gradient"},
        {"unknown kind", [](json& f) { f["skins"][9]["challenge"]["kind"] = "ads"; },
         "skins.json: field 'skins[9].challenge.kind' is \"ads\", not one of: playedGames"},
        {"videos only with a goal", [](json& f) { f["skins"][11]["challenge"]["maxValue"] = 5; },
         "skins.json: field 'skins[11].challenge.maxValue' has no meaning for a skin won only by videos"},
        {"videos only without videos", [](json& f) { f["skins"][11]["challenge"]["watchAdCounter"] = 0; },
         "skins.json: field 'skins[11].challenge.watchAdCounter' must be from 1 to 20, got 0"},
        {"missing head", [](json& f) { f["skins"][10].erase("head"); }, "skins.json: field 'skins[10].head' is missing"},
        {"empty description", [](json& f) { f["skins"][1]["challenge"]["itemDescription"] = ""; },
         "skins.json: field 'skins[1].challenge.itemDescription' must not be empty"},
        {"entry not an object", [](json& f) { f["skins"][3] = 4; }, "skins.json: field 'skins[3]' must be an object"},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so a row breaks one thing only and the rows can
        // stand in any order.
        json file = ShippedJson();
        c.breakIt(file);
        SkinCatalogue catalogue;
        std::string error;
        // The second argument is the name that the expected messages begin with; the content comes
        // from the dumped text, not from disk.
        EXPECT_FALSE(SkinCatalogue::Parse(file.dump(), "skins.json", catalogue, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(catalogue.empty()) << "a refused file leaves the catalogue as it was";
    }
}

// The scene's tuning reads the skins beside its scene file, so a bad catalogue stops
// the app with the others' problems instead of running skinless.
TEST(SkinCatalogueTest, TheTuningRefusesABadCatalogueBesideTheSceneFile) {
    // Binary mode copies the bytes unchanged, without line-end conversion.
    const auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    TempDir dir;
    // A good levels.json goes in too, so the broken skin kind is the only fault planted in the
    // folder.
    dir.Write("levels.json", read(DataFile::AssetPath("levels.json")));
    json skins = ShippedJson();
    skins["skins"][4]["challenge"]["kind"] = "games";
    dir.Write("skins.json", skins.dump());
    GameSceneTuning tuning;
    std::string error;
    // scene.json is written last, inside the call, and its path is what Load gets. The other two
    // files must already lie in the same folder by then.
    EXPECT_FALSE(GameSceneTuning::Load(dir.Write("scene.json", read(DataFile::AssetPath("scene.json"))), tuning, error));
    EXPECT_NE(error.find("skins.json: field 'skins[4].challenge.kind'"), std::string::npos) << error;
    EXPECT_TRUE(tuning.skins.empty());
}

TEST(SkinCatalogueTest, TheSceneAnnouncesAndWearsSkinOne) {
    Scene scene;
    std::string error;
    ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
    std::vector<int> announced;
    // Subscribed before Load, so an announcement made while loading is counted as well.
    auto handle = AbstractChallengeProgress::OnSelectSkin.Subscribe([&](const ChallengeItem& item) { announced.push_back(item.id); });
    scene.Load();
    scene.Step(1.0f / 60.0f);
    // A second frame would bring out an announcement that is repeated on a later step; the list
    // must hold exactly one.
    scene.Step(1.0f / 60.0f);
    // The event is static and outlives this test, while the lambda refers to a local vector, so
    // the handler has to go before the test returns.
    AbstractChallengeProgress::OnSelectSkin.Unsubscribe(handle);
    EXPECT_EQ(announced, std::vector<int>{1});
    GameObject* head = scene.Find("HeadMesh", true);
    ASSERT_NE(head, nullptr);
    const MeshRenderer* renderer = head->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->sharedMaterial && renderer->sharedMaterial->mainTexture);
    EXPECT_EQ(renderer->sharedMaterial->name, "skin1Head");
}

// Announces one skin after the default one, as a tap in the shop will.
class SelectSkinAtStart : public Component {
public:
    // Must be filled in before Start runs; the test sets it before loading the scene.
    ChallengeItem item;
    void Start() override { AbstractChallengeProgress::OnSelectSkin.Invoke(item); }
};

// Renders the running game in a few skins, and every shop icon on one sheet, to PNGs
// for a person to look at ($PELMORA_SKIN_SHOTS or /tmp).
TEST(SkinCatalogueTest, RendersTheSnakeInSeveralSkins) {
    // Set before any window opens, because SDL reads the variable when its video part starts. The
    // last argument replaces a value already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const SkinCatalogue catalogue = Shipped();
    const char* folder = std::getenv("PELMORA_SKIN_SHOTS");
    const std::string out = folder ? folder : "/tmp";

    constexpr int ICON = SkinLooks::ICON_SIZE, COLUMNS = 7;
    const int count = static_cast<int>(catalogue.entries().size());
    // Division rounded up: with 7 columns, 14 skins take 2 rows and 15 take (15 + 6) / 7 = 3.
    const int rows = (count + COLUMNS - 1) / COLUMNS;
    // Filled with zeros, so the unused cells of the last row stay fully transparent.
    std::vector<std::uint8_t> sheet(static_cast<std::size_t>(COLUMNS * ICON * rows * ICON) * 4u, 0);
    for (int k = 0; k < count; ++k) {
        const auto& icon = catalogue.entries()[static_cast<std::size_t>(k)].item.challengeIcon->pixels();
        for (int y = 0; y < ICON; ++y) {
            // Byte offset of row y of icon k in the sheet. With 128-pixel icons, k = 9 sits in row
            // 1, column 2, so its first row starts at (128 * 896 + 256) * 4 = 459776.
            const std::size_t to = (static_cast<std::size_t>((k / COLUMNS) * ICON + y) * (COLUMNS * ICON) + (k % COLUMNS) * ICON) * 4u;
            // Copied a row at a time, because an icon's rows lie a whole sheet width apart in the
            // target.
            std::copy_n(icon.begin() + static_cast<std::ptrdiff_t>(y * ICON * 4), ICON * 4, sheet.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    std::string sheetError;
    EXPECT_TRUE(ScreenCapture::SavePng(out + "/pelmora-skin-icons.png", sheet, COLUMNS * ICON, rows * ICON, sheetError)) << sheetError;

    // Each id must exist in the shipped file, since the result of Find is dereferenced directly.
    // Every skin gets its own window and scene, so nothing carries over from the one before.
    for (const int id : {1, 4, 7, 9, 10, 14}) {
        SCOPED_TRACE(id);
        WindowSettings settings;
        settings.width = 540;
        settings.height = 960;
        settings.offscreen = true;
        settings.resizable = false;
        GameWindow window;
        std::string error;
        ASSERT_TRUE(window.Open(settings, error)) << error;
        Scene scene;
        // The same seed for each skin, set before the scene is built, so the pictures start from
        // the same random sequence.
        scene.random.Seed(3);
        ASSERT_TRUE(BuildShippedScene(scene, error)) << error;
        scene.CreateGameObject("Select").AddComponent<SelectSkinAtStart>().item = catalogue.Find(id)->item;
        InputScript script;
        script.Tap(20);
        scene.input.SetScript(std::move(script));
        window.Attach(scene);
        scene.Load();
        std::vector<std::uint8_t> pixels;
        // At 1/60 second a step, 260 frames are a little over four seconds of play.
        for (int frame = 1; frame <= 260; ++frame) {
            if (frame == 30) {
                // A longer snake than the start's four, so the body shows its pattern.
                GameObject* player = scene.FindWithTag("Player");
                ASSERT_NE(player, nullptr);
                player->GetComponent<ScoreComponent>()->SetScore(14);
                // Raised by hand with the same 14 as the score, so the event's listeners and the
                // score agree on the length.
                player->GetComponent<PlayerLiveCalculator>()->onPlayerLiveCountChanged.Invoke(14);
            }
            if (frame == 250) {
                // The first pick-up is still far up the track: bring it beside the head.
                std::vector<GameObject*> pickUps;
                scene.FindGameObjectsWithTag("Collectible", pickUps);
                const Vector3 head = scene.FindWithTag("Player")->transform().position();
                // All pick-ups go to the same spot, 4 units above the head. The steps for frames
                // 250 to 260 still follow, so the picture is taken 11 steps later.
                for (GameObject* p : pickUps) p->transform().SetPosition(Vector3(2.0f, head.y + 4.0f, 0.0f));
            }
            scene.Step(1.0f / 60.0f);
        }
        // Asks the window for its real size in pixels, which on a high-density display can differ
        // from the size requested.
        const int w = window.drawableWidth(), h = window.drawableHeight();
        // Read before Quit, while the window's renderer still holds the last frame.
        ASSERT_TRUE(window.renderer()->ReadPixels(w, h, pixels));
        const std::string path = out + "/pelmora-skin-" + std::to_string(id) + ".png";
        EXPECT_TRUE(ScreenCapture::SavePng(path, pixels, w, h, error)) << error;
        window.Quit(scene);
        scene.Unload();
        // Cleared so the scene can't reach a renderer through this pointer while it is being
        // destroyed.
        scene.renderer = nullptr;
    }
}

}  // namespace
