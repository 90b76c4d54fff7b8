// Rendering through the real GL back end on SDL's offscreen driver (Mesa llvmpipe),
// reading pixels back. A machine where the context cannot be made fails these tests.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugLines.h"
#include "platform/render/GameWindow.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "support/AllocationCounter.h"
#include "support/TempDir.h"

namespace {

// Checks drawing from the finished picture: the fixture opens a small offscreen window, attaches a
// scene with one black-background main camera, and tests add objects, run a frame and compare
// colours at chosen points. A frame steps the scene and then copies the window's pixels into a
// shared buffer, so a pixel lookup shows the last frame run, not changes made since. World points
// reach that buffer through the camera's projection and a vertical flip. The tests outside the
// fixture use a bare scene to check render lists, camera choice, material copies and particle
// timing without a window, and the last one runs the built program and opens the images it writes.
struct Pixel {
    int r, g, b;
};

// Set explicitly on the camera so that an uncovered pixel reads exactly 0, 0, 0, which the checks
// with tolerance 0 rely on.
const Color BACKGROUND{0.0f, 0.0f, 0.0f, 1.0f};

// googletest builds a new fixture for each test, so window, scene and renderer settings never
// carry over from one test to the next. Within one test the scene does persist, which is why loops
// destroy what they added before the next pass.
class RenderTest : public ::testing::Test {
protected:
    static constexpr int W = 120;
    static constexpr int H = 200;

    void SetUp() override {
        // Has to come before Open, since SDL picks its video driver when video starts; the final 1
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowSettings s;
        s.width = W;
        s.height = H;
        s.offscreen = true;
        s.resizable = false;
        s.samples = 0;  // exact pixels
        std::string error;
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to use
        // a renderer that was never made.
        ASSERT_TRUE(window.Open(s, error)) << "no GL 3.3 context on the offscreen driver: " << error;
        // The pixel arithmetic below assumes one drawable pixel per window unit; a scaled drawable
        // would shift every lookup.
        ASSERT_EQ(window.drawableWidth(), W);
        window.Attach(scene);
        scene.Load();
        GameObject& holder = scene.CreateGameObject("CameraHolder");
        GameObject& cam = scene.CreateGameObject("Main Camera", &holder.transform());
        // The frame is drawn through the camera with this tag; without it the window is only
        // cleared to black.
        cam.tag = "MainCamera";
        // Ten units back along z, looking towards +z: a smaller z is nearer to the viewer, and +x
        // appears on the left of the picture.
        cam.transform().localPosition = Vector3(0, 0, -10);
        camera = &cam.AddComponent<Camera>();
        camera->backgroundColor = BACKGROUND;
    }

    // The scene owns the returned object, so the reference is good only until the object is
    // destroyed. The material is shared, not copied, and a later change to it shows on each mesh
    // given the same pointer. The default size of 2 at the origin is enough to cover the centre
    // pixel.
    GameObject& AddMesh(PrimitiveType type, const Vector3& at, std::shared_ptr<Material> mat, float size = 2.0f) {
        GameObject& go = scene.CreateGameObject("Mesh");
        go.transform().localPosition = at;
        go.transform().localScale = Vector3(size);
        auto& r = go.AddComponent<MeshRenderer>();
        r.mesh = type;
        r.sharedMaterial = std::move(mat);
        return go;
    }

    // The assertion leaves only this helper, not the calling test, so after a failed read the
    // caller goes on with the old buffer contents. One call advances scene time by 1/60 s, which
    // the tests with durations count on.
    void Frame() {
        scene.Step(1.0f / 60.0f);
        ASSERT_TRUE(window.renderer()->ReadPixels(W, H, pixels));
    }
    // x, y from the top-left, as in a screenshot.
    Pixel At(int x, int y) const {
        // Four bytes per pixel, rows from the top: the centre (60, 100) starts at byte (100 * 120
        // + 60) * 4 = 48240. Nothing checks the range, so x must stay below W and y below H.
        const std::size_t i = (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) * 4u;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    Pixel AtWorld(const Vector3& p) const {
        const Vector3 s = camera->WorldToScreenPoint(p);  // origin bottom-left
        // Screen y counts up from the bottom and rows count down from the top, so a screen y of
        // 0.5 lands in row 199. The point must project inside the window, or the lookup leaves the
        // buffer.
        return At(static_cast<int>(s.x), H - 1 - static_cast<int>(s.y));
    }

    // Members are destroyed in reverse order of declaration, so this must stay above the scene.
    GameWindow window;  // outlives the scene: the scene's objects go first
    Scene scene;
    // Owned by its game object in the scene; only borrowed here.
    Camera* camera = nullptr;
    std::vector<std::uint8_t> pixels;
};

// Compares channel by channel, so a failure shows which one is off. A tolerance of 0 demands the
// exact value; 1 or 2 leaves room for rounding in blending and colour conversion.
void ExpectNear(const Pixel& p, int r, int g, int b, int tolerance, const char* what) {
    EXPECT_NEAR(p.r, r, tolerance) << what;
    EXPECT_NEAR(p.g, g, tolerance) << what;
    EXPECT_NEAR(p.b, b, tolerance) << what;
}

// Loose on purpose: a lit red face is darker than pure red and still counts, while black, green,
// blue and white do not.
bool IsRed(const Pixel& p) { return p.r > 150 && p.g < 40 && p.b < 40; }

// The plain case runs first and proves that the same cube does show, so the black centre in the
// other two cases comes from the switch and not from a misplaced object.
TEST_F(RenderTest, RedCubeColoursTheCentreUnlessItsRendererOrObjectIsOff) {
    enum class Off { Nothing, Renderer, Object };
    for (Off off : {Off::Nothing, Off::Renderer, Off::Object}) {
        GameObject& cube = AddMesh(PrimitiveType::Cube, Vector3(0), std::make_shared<Material>(Color::Red()));
        if (off == Off::Renderer) cube.GetComponent<MeshRenderer>()->SetEnabled(false);
        if (off == Off::Object) cube.SetActive(false);
        Frame();
        const Pixel c = At(W / 2, H / 2);
        if (off == Off::Nothing) {
            EXPECT_TRUE(IsRed(c)) << c.r << "," << c.g << "," << c.b;
        } else {
            ExpectNear(c, 0, 0, 0, 0, off == Off::Renderer ? "disabled renderer" : "inactive object");
        }
        scene.Destroy(cube);
        Frame();  // a destroyed object still draws in the frame of its Destroy
        Frame();
        ExpectNear(At(W / 2, H / 2), 0, 0, 0, 0, "destroyed cube");
    }
}

// The frame in between matters: the object is really drawn without once, so the second frame
// proves that it came back rather than that it never left.
TEST_F(RenderTest, ReenabledRendererDrawsAgain) {
    GameObject& cube = AddMesh(PrimitiveType::Cube, Vector3(0), std::make_shared<Material>(Color::Red()));
    cube.SetActive(false);
    Frame();
    cube.SetActive(true);
    Frame();
    EXPECT_TRUE(IsRed(At(W / 2, H / 2)));
}

TEST_F(RenderTest, EveryPrimitiveCoversTheCentre) {
    for (PrimitiveType t : {PrimitiveType::Cube, PrimitiveType::Sphere, PrimitiveType::Quad, PrimitiveType::Cylinder}) {
        GameObject& go = AddMesh(t, Vector3(0), std::make_shared<Material>(Color::Red(), false));
        Frame();
        EXPECT_TRUE(IsRed(At(W / 2, H / 2))) << "primitive " << static_cast<int>(t);
        scene.Destroy(go);
        // Uses up the one frame in which the destroyed object still draws. Without it the next
        // primitive could pass on the red pixels of the one before.
        Frame();
    }
}

TEST_F(RenderTest, HalfTransparentWhiteOverBlackIsGrey) {
    AddMesh(PrimitiveType::Quad, Vector3(0), std::make_shared<Material>(Color{1, 1, 1, 0.5f}, false));
    Frame();
    // Half of 255 over black is 127.5, hence 128 with a little room for rounding.
    ExpectNear(At(W / 2, H / 2), 128, 128, 128, 2, "blended quad");
}

TEST_F(RenderTest, TransparentThingsBlendBackToFrontWhateverTheirOrder) {
    // The near one is made first, so drawing in creation order would get it wrong.
    AddMesh(PrimitiveType::Quad, Vector3(0, 0, -1), std::make_shared<Material>(Color{0, 0, 1, 0.5f}, false));
    // With the camera at z = -10 this one is 11 units away and the blue one 9, so the red has to
    // be drawn first although it was made second.
    AddMesh(PrimitiveType::Quad, Vector3(0, 0, 1), std::make_shared<Material>(Color{1, 0, 0, 0.5f}, false));
    Frame();
    // Red over black, then blue over that: (64, 0, 128); the wrong order gives (128, 0, 64).
    ExpectNear(At(W / 2, H / 2), 64, 0, 128, 2, "blue in front of red");
}

TEST_F(RenderTest, OpaqueHidesWhatIsBehindItAndTransparentDoesNotHideOpaqueInFront) {
    AddMesh(PrimitiveType::Quad, Vector3(0, 0, 2), std::make_shared<Material>(Color::Green(), false));
    AddMesh(PrimitiveType::Quad, Vector3(0, 0, 0), std::make_shared<Material>(Color::Red(), false), 1.0f);
    // The farthest of the three, and larger than the others. Blending it without testing depth
    // against the red quad would turn the centre into about (128, 0, 128) instead of pure red.
    AddMesh(PrimitiveType::Quad, Vector3(0, 0, 3), std::make_shared<Material>(Color{0, 0, 1, 0.5f}, false), 4.0f);
    Frame();
    ExpectNear(At(W / 2, H / 2), 255, 0, 0, 0, "near opaque wins");
}

TEST_F(RenderTest, SharedMaterialRecoloursEveryUserAndAnOwnMaterialOnlyItsObject) {
    auto shared = std::make_shared<Material>(Color::Red(), false);
    MeshRenderer& left = *AddMesh(PrimitiveType::Cube, Vector3(1.5f, 0, 0), shared, 1.5f).GetComponent<MeshRenderer>();
    AddMesh(PrimitiveType::Cube, Vector3(-1.5f, 0, 0), shared, 1.5f);
    // The cubes are 1.5 wide, so their front faces lie at z = -0.75; sampling at -0.8 projects to
    // a point on that face.
    const Vector3 leftAt(1.5f, 0, -0.8f), rightAt(-1.5f, 0, -0.8f);

    shared->color = Color::Green();
    Frame();
    ExpectNear(AtWorld(leftAt), 0, 255, 0, 1, "left, shared green");
    ExpectNear(AtWorld(rightAt), 0, 255, 0, 1, "right, shared green");

    // Asking for the renderer's own material copies the shared one and puts the copy in its place,
    // so writing the colour here cannot reach the other cube.
    left.material().color = Color{0, 0, 1, 1};
    EXPECT_NE(left.sharedMaterial, shared);
    Frame();
    ExpectNear(AtWorld(leftAt), 0, 0, 255, 1, "left, own blue");
    ExpectNear(AtWorld(rightAt), 0, 255, 0, 1, "right keeps the shared green");

    shared->color = Color::White();
    Frame();
    ExpectNear(AtWorld(leftAt), 0, 0, 255, 1, "left ignores the shared change");
    ExpectNear(AtWorld(rightAt), 255, 255, 255, 1, "right follows it");
}

TEST_F(RenderTest, TexturedMaterialAndTintedSprite) {
    auto mat = std::make_shared<Material>(Color::White(), false);
    mat->mainTexture = Texture::Solid(Color{1, 0.5f, 0, 1});
    AddMesh(PrimitiveType::Quad, Vector3(1.2f, 0, 0), mat, 1.5f);
    GameObject& s = scene.CreateGameObject("Sprite");
    s.transform().localPosition = Vector3(-1.2f, 0, 0);
    auto& sprite = s.AddComponent<SpriteRenderer>();
    sprite.color = Color{0, 1, 0, 0.5f};
    sprite.size = Vector2(1.5f, 1.5f);
    Frame();
    // White times the texture's (1, 0.5, 0) gives 255, 128, 0. The two squares span 0.45 to 1.95
    // on either side of the middle, so neither affects the other's sample.
    ExpectNear(AtWorld({1.2f, 0, 0}), 255, 128, 0, 2, "texture times colour");
    ExpectNear(AtWorld({-1.2f, 0, 0}), 0, 128, 0, 2, "sprite tint with alpha over black");
}

// Without multisampling spheres are ray cast instead of drawn as their tessellated mesh:
// the same texture mapping, light, depth against what cuts into them and blending, so the
// two differ only along the rim, where the mesh is a polygon and the cast a circle.
TEST_F(RenderTest, CastSpheresDrawWhatTheTessellatedMeshDraws) {
    ASSERT_TRUE(window.renderer()->castsSpheres()) << "no multisampling here, so spheres are cast";
    auto checker = Texture::Checker(64, 8, Color{0.95f, 0.95f, 0.95f, 1}, Color{0.15f, 0.15f, 0.2f, 1});
    checker->linearFilter = true;  // as the skins' textures, so the mipmaps are sampled
    checker->MarkDirty();
    auto skin = std::make_shared<Material>(Color::White());
    skin->mainTexture = checker;
    GameObject& turned = AddMesh(PrimitiveType::Sphere, Vector3(-0.6f, 2.0f, 0), skin, 4.0f);
    // Replaces the even scale set by AddMesh: an ellipsoid that is also turned shows errors in
    // texture mapping and normals that a round, upright sphere would hide.
    turned.transform().localScale = Vector3(4.0f, 3.0f, 4.0f);
    turned.transform().SetLocalEulerAngles({30, 140, 15});
    // Half behind the sphere, so the sphere's depth decides what shows.
    AddMesh(PrimitiveType::Cube, Vector3(1.0f, 2.0f, -0.3f), std::make_shared<Material>(Color::Red()), 2.0f);
    AddMesh(PrimitiveType::Sphere, Vector3(0.5f, -3.0f, 0), std::make_shared<Material>(Color{0.2f, 0.8f, 0.4f, 1}), 3.0f);
    // Two units nearer than the green sphere and overlapping it, so blending over another cast
    // sphere is compared as well.
    AddMesh(PrimitiveType::Sphere, Vector3(-0.5f, -2.5f, -2.0f), std::make_shared<Material>(Color{1, 1, 1, 0.5f}), 2.0f);
    Frame();
    // A copy is needed because the next frame overwrites the buffer. Nothing in this scene moves,
    // so the extra step between the two pictures does not make them differ.
    const std::vector<std::uint8_t> cast = pixels;
    window.renderer()->SetCastSpheres(false);
    Frame();
    window.renderer()->SetCastSpheres(true);
    int covered = 0, apart = 0;
    long total = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(pixels[i + c]) - static_cast<int>(cast[i + c]));
            // Keeps the largest difference of the three channels for the count of pixels far
            // apart, while the sum takes in each channel for the mean.
            worst = std::max(worst, d);
            total += d;
        }
        // Counts what is not black in the mesh picture, the red cube included. The limits below
        // scale with it: at 5000 covered pixels, fewer than 200 may be far apart and the summed
        // difference must stay under 75000.
        if (pixels[i] || pixels[i + 1] || pixels[i + 2]) ++covered;
        if (worst > 48) ++apart;
    }
    // Guards the comparison itself: two empty pictures would match perfectly. A fifth of the
    // window is 4800 pixels.
    ASSERT_GT(covered, W * H / 5) << "the spheres were drawn";
    EXPECT_LT(apart, covered / 25) << "pixels far apart (rim pixels only)";
    EXPECT_LT(static_cast<double>(total) / (3.0 * covered), 5.0) << "mean difference per channel";
}

// A sprite of full alpha draws without blending; what is drawn after it, and what only
// looks opaque (cut corners, a texture with alpha), must still blend.
TEST_F(RenderTest, OpaqueSpritesCoverAndWhatFollowsThemStillBlends) {
    struct Case {
        const char* what;
        Color back, front;  // sorting orders 0 and 1, both 3 x 3 on the centre
        float frontCorner;
        bool frontDisc;  // the front sprite samples a soft disc
        // The corner sample is at (1.4, 1.4) in a square reaching 1.5. A rounding of 1 has its arc
        // centre at (0.5, 0.5), about 1.27 away, and the disc of radius 1.5 is centred about 1.98
        // away, so both leave the sprite behind visible there.
        Pixel centre, corner;  // the corner lies inside the square, outside a rounding of 1
    };
    const Color red{1, 0, 0, 1}, halfBlue{0, 0, 1, 0.5f}, green{0, 1, 0, 1};
    const Case cases[] = {
        {"half blue over opaque red", red, halfBlue, 0.0f, false, {128, 0, 128}, {128, 0, 128}},
        {"opaque red over half blue", halfBlue, red, 0.0f, false, {255, 0, 0}, {255, 0, 0}},
        {"rounded green over red", red, green, 1.0f, false, {0, 255, 0}, {255, 0, 0}},
        {"green disc over red", red, green, 0.0f, true, {0, 255, 0}, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        GameObject& back = scene.CreateGameObject("Back");
        auto& b = back.AddComponent<SpriteRenderer>();
        b.color = c.back;
        b.size = Vector2(3.0f, 3.0f);
        GameObject& front = scene.CreateGameObject("Front");
        auto& f = front.AddComponent<SpriteRenderer>();
        f.color = c.front;
        f.size = Vector2(3.0f, 3.0f);
        // Both sprites lie at the same depth, so only the sorting order decides which one is on
        // top.
        f.sortingOrder = 1;
        f.cornerRadius = c.frontCorner;
        if (c.frontDisc) f.sprite = Texture::SoftCircle(64);
        Frame();
        ExpectNear(AtWorld({0, 0, 0}), c.centre.r, c.centre.g, c.centre.b, 2, c.what);
        ExpectNear(AtWorld({1.4f, 1.4f, 0}), c.corner.r, c.corner.g, c.corner.b, 2, c.what);
        scene.Destroy(back);
        scene.Destroy(front);
        Frame();
    }
    // An opaque sprite, then a translucent mesh in the same pass.
    GameObject& floor = scene.CreateGameObject("Floor");
    floor.transform().localPosition = Vector3(0, 0, 2);
    auto& fs = floor.AddComponent<SpriteRenderer>();
    fs.color = red;
    fs.size = Vector2(8.0f, 8.0f);
    fs.sortingOrder = -1;
    // Must blend over the floor even though that sprite was drawn without blending: half blue over
    // red is (128, 0, 128), whereas blending left switched off would give pure blue.
    AddMesh(PrimitiveType::Quad, Vector3(0), std::make_shared<Material>(halfBlue, false));
    Frame();
    ExpectNear(At(W / 2, H / 2), 128, 0, 128, 2, "half blue mesh over an opaque sprite");
}

// Finds where the cube really landed by averaging the x of its red pixels, then checks that the
// camera's projection names the same place.
TEST_F(RenderTest, LaneAtPlusTwoIsOnTheLeftAndScreenPointsAgree) {
    struct Case {
        float x;
        bool left;
    };
    for (const Case c : {Case{2.0f, true}, Case{-2.0f, false}}) {
        GameObject& cube = AddMesh(PrimitiveType::Cube, Vector3(c.x, 1.0f, 0), std::make_shared<Material>(Color::Red()), 1.0f);
        Frame();
        long sumX = 0, count = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (IsRed(At(x, y))) sumX += x, ++count;
        ASSERT_GT(count, 0) << "x = " << c.x;
        const float centroid = static_cast<float>(sumX) / static_cast<float>(count);
        EXPECT_EQ(centroid < W / 2.0f, c.left) << "x = " << c.x << " centroid " << centroid;
        const Vector3 s = camera->WorldToScreenPoint(Vector3(c.x, 1.0f, -0.5f));
        // The projected point is the middle of the front face, at z = -0.5. The two pixels of room
        // cover whole-pixel counting and the cube's inner side, which perspective can bring into
        // view.
        EXPECT_NEAR(s.x, centroid, 2.0f);
        EXPECT_GT(s.y, H / 2.0f) << "y up the track is up the screen (screen points count from the bottom)";
        EXPECT_TRUE(IsRed(AtWorld({c.x, 1.0f, -0.5f})));
        scene.Destroy(cube);
        Frame();
    }
}

TEST_F(RenderTest, TextDrawsInsideItsRectAndNowhereElse) {
    GameObject& go = scene.CreateGameObject("Label");
    go.transform().localPosition = Vector3(1.5f, 2.0f, 0);
    auto& text = go.AddComponent<TextMesh>();
    text.SetNumber(88);
    text.characterSize = 1.0f;
    text.color = Color::Green();
    Frame();
    // Two digits about 1.9 capital heights wide, centred on the object.
    const Vector3 lo = camera->WorldToScreenPoint({1.5f + 1.2f, 2.0f - 0.65f, 0});
    const Vector3 hi = camera->WorldToScreenPoint({1.5f - 1.2f, 2.0f + 0.65f, 0});
    const Vector3 inLo = camera->WorldToScreenPoint({1.5f + 0.6f, 2.0f - 0.3f, 0});
    const Vector3 inHi = camera->WorldToScreenPoint({1.5f - 0.6f, 2.0f + 0.3f, 0});
    int inside = 0, outside = 0, core = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const Pixel p = At(x, y);
            // Only clearly green pixels count, so the faint edges of the glyphs are passed over.
            if (p.g < 100 || p.r > 40 || p.b > 40) continue;
            // Brings the row into the bottom-up count of the projected corners before they are
            // compared.
            const float sy = static_cast<float>(H - 1 - y);
            const bool in = x >= lo.x && x <= hi.x && sy >= lo.y && sy <= hi.y;
            (in ? inside : outside) += 1;
            if (x >= inLo.x && x <= inHi.x && sy >= inLo.y && sy <= inHi.y) ++core;
        }
    }
    EXPECT_GT(inside, 60);
    EXPECT_GT(core, 20) << "glyph ink must sit around the centre, not just at the rect's edge";
    EXPECT_EQ(outside, 0);
    EXPECT_LT(lo.x, W / 2.0f) << "x = +1.5 lies on the left";
}

TEST_F(RenderTest, ParticleBurstDrawsItsStartColourThenEnds) {
    GameObject& go = scene.CreateGameObject("Burst");
    auto& ps = go.AddComponent<ParticleSystem>();
    ps.startColor = Color::Red();
    ps.startSpeed = 0.5f;
    ps.startSize = 1.0f;
    ps.startLifetime = 0.5f;
    // Keeps the particles at full strength, so the centre passes the red test. After one frame
    // they have moved less than 0.01 units at this speed, so they still cover the centre.
    ps.fadeOut = false;
    ps.burstCount = 40;
    ps.Play();
    Frame();
    EXPECT_TRUE(IsRed(At(W / 2, H / 2)));
    // Forty frames are about 0.67 s, past the lifetime of 0.5 s. The burst has to end without a
    // call to Stop.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_FALSE(ps.isPlaying());
    ExpectNear(At(W / 2, H / 2), 0, 0, 0, 0, "burst over");
}

TEST_F(RenderTest, DebugLineShowsForItsDurationOnly) {
    Debug::DrawLine(scene, {3, 0, 0}, {-3, 0, 0}, Color::Green(), 0.0f);
    Debug::DrawLine(scene, {0, 3, 0}, {0, 2, 0}, Color::Red(), 0.1f);
    Frame();
    auto anyGreenOnRow = [&](int y) {
        for (int x = 0; x < W; ++x)
            if (At(x, y).g > 200) return true;
        return false;
    };
    // The neighbouring rows are tried too, since a thin line on a pixel border may be drawn a row
    // higher or lower than the projection says.
    const int row = H - 1 - static_cast<int>(camera->WorldToScreenPoint({0, 0, 0}).y);
    EXPECT_TRUE(anyGreenOnRow(row) || anyGreenOnRow(row - 1) || anyGreenOnRow(row + 1));
    EXPECT_EQ(scene.render.lines.count(), 1) << "the one-frame line is gone, the 0.1 s one stays";
    // With the first frame this makes seven, about 0.117 s, just past the 0.1 s of the red line.
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(scene.render.lines.count(), 0);
    EXPECT_FALSE(anyGreenOnRow(row) || anyGreenOnRow(row - 1) || anyGreenOnRow(row + 1));
}

TEST_F(RenderTest, BackgroundIsTheMainCameraColourAndNoCameraClearsBlack) {
    camera->backgroundColor = Color{0.2f, 0.4f, 0.6f, 1};
    Frame();
    // 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153, read near a corner where nothing is drawn.
    ExpectNear(At(3, 3), 51, 102, 153, 1, "background");
    // Changing the tag alone is enough, with the camera still enabled: the next frame finds no
    // main camera and must not keep the earlier colour.
    camera->gameObject().tag = "Untagged";
    Frame();
    ExpectNear(At(3, 3), 0, 0, 0, 0, "no main camera");
}

// The showcase's budget: 60 meshes, 30 labels, 200 particles and debug lines allocate
// nothing in a steady frame.
TEST_F(RenderTest, BusyFrameAllocatesNothing) {
    auto shared = std::make_shared<Material>(Color::Red());
    for (int i = 0; i < 60; ++i) {
        GameObject& go = AddMesh(i % 3 ? PrimitiveType::Cube : PrimitiveType::Sphere,
                                 Vector3(static_cast<float>(i % 6) - 2.5f, static_cast<float>(i / 6) - 4.5f, 1.0f), shared, 0.6f);
        // Six of the sixty get a material of their own, so the steady frame covers both shared and
        // separate ones. The copies are made here, before counting starts.
        if (i % 10 == 0) go.GetComponent<MeshRenderer>()->material().color = Color::Green();
    }
    std::vector<TextMesh*> labels;
    for (int i = 0; i < 30; ++i) {
        GameObject& go = scene.CreateGameObject("Label");
        go.transform().localPosition = Vector3(static_cast<float>(i % 5) - 2.0f, static_cast<float>(i / 5) - 2.5f, 0.5f);
        auto& t = go.AddComponent<TextMesh>();
        t.characterSize = 0.3f;
        labels.push_back(&t);
    }
    GameObject& burst = scene.CreateGameObject("Burst");
    auto& ps = burst.AddComponent<ParticleSystem>();
    ps.maxParticles = 300;
    ps.emissionRate = 400.0f;
    ps.loop = true;
    ps.Play();
    auto busyFrame = [&](int i) {
        // The numbers change each frame, so rebuilding the text is part of the measured work. The
        // warm-up already reaches three digits (29 * 7 + 29 = 232) and the counted frames run from
        // 210 to 442, so no label gets longer while counting.
        for (std::size_t k = 0; k < labels.size(); ++k) labels[k]->SetNumber(i * 7 + static_cast<int>(k));
        shared->color.g = static_cast<float>(i % 30) / 30.0f;
        Debug::DrawLine(scene, {-2, -2, 0}, {2, 2, 0}, Color::White());
        // Steps the scene directly, since Frame would also read the pixels back, which is not part
        // of the budget.
        scene.Step(1.0f / 60.0f);
    };
    // Warm up with the same work: the driver compiles its shader variants on first use.
    for (int i = 0; i < 30; ++i) busyFrame(i);

    // Made after the set-up and warm-up, whose allocations are allowed. Anything added between
    // here and the check is held to zero as well.
    AllocationCounter counter;
    for (int i = 30; i < 60; ++i) busyFrame(i);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(window.renderer()->lastStats().meshes, 60);
    EXPECT_EQ(window.renderer()->lastStats().texts, 30);
    // Sixty frames at 400 per second emit about 400 particles into a pool of 300; this makes sure
    // the frame was really busy.
    EXPECT_GE(window.renderer()->lastStats().particles, 200);
}

// A component is in the render lists only while it is enabled and its object is active. The mesh
// is switched by its own flag and the text through the object, so both ways out are covered.
TEST(RenderWorldTest, ComponentsJoinWhileEnabledAndActive) {
    Scene scene;
    scene.Load();
    GameObject& go = scene.CreateGameObject("Thing");
    auto& mesh = go.AddComponent<MeshRenderer>();
    auto& text = go.AddComponent<TextMesh>();
    EXPECT_EQ(scene.render.meshes().size(), 1u);
    EXPECT_EQ(scene.render.texts().size(), 1u);
    mesh.SetEnabled(false);
    EXPECT_TRUE(scene.render.meshes().empty());
    go.SetActive(false);
    EXPECT_TRUE(scene.render.texts().empty());
    mesh.SetEnabled(true);
    EXPECT_TRUE(scene.render.meshes().empty()) << "still inactive";
    go.SetActive(true);
    EXPECT_EQ(scene.render.meshes().size(), 1u);
    scene.Destroy(go);
    // The destroyed object leaves the lists by the end of the step, not necessarily at the call to
    // Destroy.
    scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(scene.render.meshes().empty());
    EXPECT_TRUE(scene.render.texts().empty());
    (void)text;
}

TEST(CameraTest, MainIsTheFirstEnabledTaggedCameraAndProjectsTheCentre) {
    Scene scene;
    scene.Load();
    EXPECT_EQ(Camera::main(scene), nullptr);
    GameObject& other = scene.CreateGameObject("Other");
    other.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(scene), nullptr) << "untagged";
    GameObject& a = scene.CreateGameObject("A");
    a.tag = "MainCamera";
    auto& camA = a.AddComponent<Camera>();
    GameObject& b = scene.CreateGameObject("B");
    b.tag = "MainCamera";
    auto& camB = b.AddComponent<Camera>();
    EXPECT_EQ(Camera::main(scene), &camA);
    camA.SetEnabled(false);
    EXPECT_EQ(Camera::main(scene), &camB);
    // Enabling again puts the camera at the end of the order, so the one that took over stays the
    // main camera.
    camA.SetEnabled(true);
    EXPECT_EQ(Camera::main(scene), &camB) << "the first in the order cameras were enabled";

    b.transform().localPosition = Vector3(0, 0, -10);
    const Vector3 centre = camB.WorldToViewportPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // The z of a viewport point is its distance in front of the camera, here from -10 to 0. Behind
    // the camera it turns negative, as checked below.
    EXPECT_NEAR(centre.z, 10.0f, 1e-4f);
    // The top edge of the vertical field of view.
    const float top = 10.0f * std::tan(camB.fieldOfView * 0.5f * math::DEG2RAD);
    EXPECT_NEAR(camB.WorldToViewportPoint({0, top, 0}).y, 1.0f, 1e-4f);
    EXPECT_LT(camB.WorldToViewportPoint({2, 0, 0}).x, 0.5f) << "+x is on the left";
    EXPECT_LT(camB.WorldToViewportPoint({0, 0, -20}).z, 0.0f) << "behind the camera";
    // The camera follows its holder.
    GameObject& holder = scene.CreateGameObject("Holder");
    b.transform().SetParent(&holder.transform(), false);
    // Moves only the parent. The camera is then at (0, 5, -10), so the point at height 5 takes the
    // middle of the view.
    holder.transform().localPosition = Vector3(0, 5, 0);
    EXPECT_NEAR(camB.WorldToViewportPoint({0, 5, 0}).y, 0.5f, 1e-5f);
}

TEST(MaterialTest, OwnMaterialIsCopiedOnceAndAgainAfterANewSharedOne) {
    Scene scene;
    scene.Load();
    auto shared = std::make_shared<Material>(Color::Red());
    auto& r = scene.CreateGameObject("M").AddComponent<MeshRenderer>();
    r.sharedMaterial = shared;
    // The first call makes the copy and stores it as the renderer's material; later calls return
    // the same one until another material is assigned.
    Material& own = r.material();
    EXPECT_EQ(&own, &r.material()) << "one copy per renderer";
    EXPECT_EQ(own.color, Color::Red());
    EXPECT_EQ(r.sharedMaterial.get(), &own);
    auto other = std::make_shared<Material>(Color::Green());
    // Assigning from outside ends the ownership of the earlier copy, so the next call must copy
    // again. Otherwise writing to the result would recolour every other user of this material.
    r.sharedMaterial = other;
    EXPECT_NE(&r.material(), other.get()) << "a newly assigned shared material is not written through";
    EXPECT_EQ(r.material().color, Color::Green());
    EXPECT_EQ(other->color, Color::Green());
    EXPECT_FALSE(Material(Color::Red()).transparent());
    EXPECT_TRUE(Material(Color{1, 0, 0, 0.5f}).transparent());
}

TEST(ParticleSystemTest, BurstEndsByItselfRateStopsAndPoolIsCapped) {
    Scene scene;
    scene.Load();
    auto& ps = scene.CreateGameObject("P").AddComponent<ParticleSystem>();
    ps.maxParticles = 50;
    ps.startLifetime = 0.5f;
    ps.burstCount = 80;
    ps.Play();
    // The burst is made inside Play, before a step is run, and the 30 particles beyond the pool's
    // 50 are dropped.
    EXPECT_EQ(ps.particleCount(), 50) << "capped by the pool";
    EXPECT_TRUE(ps.isPlaying());
    EXPECT_FALSE(ps.isEmitting());
    // 31 steps are about 0.517 s, one step past the lifetime of 0.5 s.
    for (int i = 0; i < 31; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isPlaying());

    ps.burstCount = 0;
    ps.emissionRate = 60.0f;
    ps.duration = 0.25f;
    ps.Play();
    for (int i = 0; i < 15; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_FALSE(ps.isEmitting()) << "a non-looping rate ends after its duration";
    // 60 per second for 0.25 s is 15 particles, and none has reached its 0.5 s lifetime yet. The
    // margin allows for rounding at the first and last step.
    EXPECT_NEAR(ps.particleCount(), 15, 2);
    ps.loop = true;
    ps.Play();
    // Two seconds, eight times the duration, so only looping can keep it emitting.
    for (int i = 0; i < 120; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_TRUE(ps.isEmitting());
    ps.Stop();
    for (int i = 0; i < 31; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_FALSE(ps.isPlaying()) << "after Stop the live ones run out";
}

// Scenes without a window must not pile up debug lines. The line given no duration lasts one frame
// and the other 0.05 s, so four steps, about 0.067 s, clear both.
TEST(NullRendererTest, AgesDebugLinesLikeTheRealOne) {
    Scene scene;
    NullRenderer null;
    scene.renderer = &null;
    scene.Load();
    Debug::DrawLine(scene, {0, 0, 0}, {1, 0, 0}, Color::White(), 0.05f);
    Debug::DrawLine(scene, {0, 0, 0}, {1, 0, 0});
    scene.Step(1.0f / 60.0f);
    EXPECT_EQ(scene.render.lines.count(), 1);
    for (int i = 0; i < 3; ++i) scene.Step(1.0f / 60.0f);
    EXPECT_EQ(scene.render.lines.count(), 0);
    EXPECT_EQ(null.framesRendered(), 4);
}

TEST(ScreenshotTest, BinaryWritesPngsOfTheWindowSize) {
    TempDir dir;
    const std::string file = (std::filesystem::path(dir.path()) / "shot.png").string();
    // The build has to define the program's path. The single quotes keep paths with spaces whole,
    // and the temporary data directory keeps the run away from a player's own files.
    const std::string cmd = std::string("SDL_VIDEODRIVER=offscreen '") + PELMORA_BINARY + "' --showcase --screenshot '" + file +
                            "' --screenshot-frames 2,5 --data-dir '" + dir.path() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The frame number, padded to four digits, goes between the name and its extension: frames 2
    // and 5 of shot.png become these two.
    for (const char* name : {"shot-0002.png", "shot-0005.png"}) {
        const std::string path = (std::filesystem::path(dir.path()) / name).string();
        SDL_Surface* img = IMG_Load(path.c_str());
        ASSERT_NE(img, nullptr) << path << ": " << IMG_GetError();
        EXPECT_EQ(img->w, 540);
        EXPECT_EQ(img->h, 960);
        SDL_FreeSurface(img);
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "with several frames each file gets its number";
}

}  // namespace
