/*
 * Lays out the floor, the centre strip and two lines of posts under one parent object, which
 * carries the TrackScenery component. The row count and spacing chosen here also give that
 * component its span and behind distances, so the layout and its movement agree. Both the floor
 * and the post colour lists must hold at least one colour.
 */
#include "scene/SceneryBuilder.h"

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/TrackScenery.h"

using namespace kit;

GameObject& BuildScenery(Scene& scene, const GameSceneTuning& t, GameObject& holder) {
    const float halfHeight = t.HalfHeight();
    GameObject& scenery = Make(scene, "TrackScenery", {0, 0, 0});
    auto& sceneryComponent = scenery.AddComponent<TrackScenery>();
    sceneryComponent.holder = &holder.transform();
    constexpr float FLOOR_Z = 0.75f;
    const float length = halfHeight * 5.0f;
    // The floor is the background that takes a new colour at each level-up; the strip
    // over it is a translucent light, so it suits every colour.
    GameObject& floor = Make(scene, "Floor", {0, 0, FLOOR_Z}, &scenery.transform());
    auto& floorSprite = floor.AddComponent<SpriteRenderer>();
    floorSprite.size = Vector2(t.trackHalfWidth * 2.0f + 1.5f, length);
    floorSprite.color = t.floorColors.front();
    floorSprite.sortingOrder = -10;
    // Slightly nearer the camera than the floor and one sorting order above it, so the two never
    // compete for the same depth.
    GameObject& strip = Make(scene, "CentreStrip", {0, 0, FLOOR_Z - 0.01f}, &scenery.transform());
    auto& stripSprite = strip.AddComponent<SpriteRenderer>();
    stripSprite.size = Vector2(1.3f, length);
    stripSprite.color = t.laneColor;
    stripSprite.sortingOrder = -9;
    // One material per colour, shared by the posts that use it.
    std::vector<std::shared_ptr<Material>> postMaterials;
    for (const Color& c : t.postColors) postMaterials.push_back(Mat(c));
    // Rounding up makes the span a whole number of spacings, so a post moved by one span lands on
    // the same regular grid. With a half height of 10 and a spacing of 3, 40 / 3 gives 14 rows and
    // a span of 42. The spacing must be above zero.
    const int rows = static_cast<int>(std::ceil(halfHeight * 4.0f / t.postSpacing));
    sceneryComponent.span = static_cast<float>(rows) * t.postSpacing;
    sceneryComponent.behind = halfHeight * 1.6f;
    for (int i = 0; i < rows; ++i) {
        // Rows start 1.6 half heights behind the origin: in the same example the first is at -16
        // and the last at -16 + 13 * 3 = 23, so both ends lie outside the view of -10 to 10.
        const float y = -sceneryComponent.behind + static_cast<float>(i) * t.postSpacing;
        for (float side : {1.0f, -1.0f}) {
            GameObject& post = Make(scene, "Post", {side * t.trackHalfWidth, y, FLOOR_Z - 0.4f}, &scenery.transform());
            post.transform().localScale = Vector3(0.7f);
            // The colour follows the row, so the left and right posts of a row match.
            post.AddComponent<MeshRenderer>(PrimitiveType::Cube, postMaterials[static_cast<std::size_t>(i) % postMaterials.size()]);
        }
    }
    return floor;
}
