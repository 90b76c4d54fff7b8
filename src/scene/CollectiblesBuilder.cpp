/*
 * Equips the game manager to spawn collectibles and to show what happens when one is eaten or
 * points are won. It stores templates, functions that dress an empty object as a ball, a burst or
 * a flying number, in the components that use them. The burst templates go to the player's live
 * calculator, which the flier generator is linked to as well. The fliers also refer to the two
 * block waves, so BuildBlockLine has to run first.
 */
#include "scene/CollectiblesBuilder.h"

#include "flow/LevelProgress.h"
#include "platform/CircleCollider2D.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ObjectPool.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TextMesh.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/ScoreComponent.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/TrackScene.h"
#include "track/CollectibleBaseAnimator.h"
#include "track/CollectibleBusrt.h"
#include "track/CollectibleGenerator.h"
#include "track/Destroyer.h"
#include "track/ObjectFlier.h"
#include "track/PerfectWave.h"
#include "track/RewardFlierGenerator.h"
#include "track/StringWave.h"
#include "ui/TextGroupUpdater.h"

using namespace kit;

namespace {

// Puts its object back in its pool (or destroys it) after its time, on scaled time (for
// per-use effects).
class DestroyAfter : public Component {
public:
    // Read once, when Start schedules the release, so a template must set it right after adding
    // the component; a later change has no effect on the running timer.
    float seconds = 1.0f;
    void Start() override {
        Invoke([this] { ObjectPool::Release(gameObject()); }, seconds);
    }
};

}  // namespace

void BuildCollectibles(const GameSceneTuning& t, const TrackLinks& links) {
    const GameSceneTuning::Blocks& b = t.blocks;
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    auto& collectibles = gm.AddComponent<CollectibleGenerator>();
    collectibles.player = &links.player;
    collectibles.maxCollectibleCount = p.collectibleCount;
    collectibles._levelProgress = &links.levelProgress;
    collectibles._sideDifficulty = p.sideDifficulty;
    // The lane positions are read from the player's controller at this moment, so the controller
    // must have them before this builder runs.
    collectibles.leftPosition = links.controller.leftPosition;
    collectibles.rightPosition = links.controller.rightPosition;
    collectibles.maxDistanceFromCamera = b.maxDistanceFromCamera;
    const float radius = p.collectibleRadius;
    // Although p is a reference here, the capture copies the settings it refers to. The template
    // can therefore run long after this function, without relying on the tuning object.
    collectibles.collectibleTemplate = [radius, p](GameObject& root) {
        root.name = "Collectible";
        root.tag = "Collectible";
        root.AddComponent<CircleCollider2D>().radius = radius;
        root.AddComponent<ScoreComponent>();
        root.AddComponent<Destroyer>().tags = {"Player"};
        GameObject& model = Child(root, "Model", {0, 0, 0});
        // The scale is a diameter, which matches the collider's radius: a radius of 0.5 gives a
        // ball 1.0 wide. The disc below it uses a factor of 2.6, so it is 1.3 wide and shows as a
        // rim round the ball.
        model.transform().localScale = Vector3(radius * 2.0f);
        model.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(p.collectibleColor));
        GameObject& base = Child(root, "Base", {0, 0, radius * 0.9f});
        base.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));  // a disc on the floor
        base.transform().localScale = Vector3(radius * 2.6f, 0.04f, radius * 2.6f);
        base.AddComponent<MeshRenderer>(PrimitiveType::Cylinder, Mat(p.baseColor, false));
        auto& pulse = base.AddComponent<CollectibleBaseAnimator>();
        // Taken from the scale set above, so that must come first. The middle factor stays 1 to
        // keep the disc's thickness: with a radius of 0.5 and a pulse scale of 1.2 the width goes
        // from 1.3 to 1.56 while 0.04 stays.
        pulse.scale = base.transform().localScale * Vector3(p.pulseScale, 1.0f, p.pulseScale);
        pulse.duration = p.pulseDuration;
        // Placed just in front of the ball's near side, so the sphere does not cover it: a radius
        // of 0.5 puts the number at -0.55.
        ChildText(root, "Number", {0, 0, -radius - 0.05f}, radius * 0.85f, p.textColor, 1);
    };
    links.live.collectibleBurstBallTemplate = [radius, p](GameObject& root) {
        root.name = "BurstBall";
        root.transform().localScale = Vector3(radius * 2.4f);
        root.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(Color{1, 1, 1, 0.7f}));
        root.AddComponent<CollectibleBusrt>().duration = p.burstDuration;
    };
    links.live.collectibleBurstParticleTemplate = [](GameObject& root) {
        root.name = "BurstSparks";
        Sparks(root, 16, 6.0f, 0.25f, 0.5f);
        root.AddComponent<DestroyAfter>().seconds = 0.8f;
    };
    auto& fliers = gm.AddComponent<RewardFlierGenerator>();
    fliers.playerLiveCalculator = &links.live;
    fliers.blockStringWave = gm.GetComponent<StringWave>();
    // PerfectWave is added to the game manager by BuildBlockLine; before that call this lookup
    // would not find the one made there.
    fliers.blockPerfectWave = gm.GetComponent<PerfectWave>();
    fliers.collectibleFlierTemplate = [](GameObject& root) {
        root.name = "Flier";
        root.transform().localScale = Vector3(1.0f);
        root.AddComponent<ObjectFlier>();
        auto& group = root.AddComponent<TextGroupUpdater>();
        group.shouldAnimateAlpha = true;  // faded by the time it reaches its spot, where the others gather
        // The shadow is slightly down, left and deeper, and its order 5 is below the main text's
        // 6, so the text is drawn over it.
        group.shadowTextMesh = &ChildText(root, "Shadow", {-0.04f, -0.04f, 0.01f}, 0.5f, Color{0.04f, 0.06f, 0.14f, 0.6f}, 5);
        group.mainTextMesh = &ChildText(root, "Text", {0, 0, 0}, 0.5f, Color::White(), 6);
    };
}
