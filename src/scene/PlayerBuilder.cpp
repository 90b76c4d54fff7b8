/*
 * Builds the head object and its parts from the tuning, then returns references to the components
 * other builders link to. Movement, score and body components sit on the player object itself,
 * while what is drawn hangs below it as children, so scaling or rolling a mesh leaves the collider
 * and number alone. Two orders carry meaning: the sequence in which the curves are added, and the
 * sequence of the children, since the badge is expected at index 2. The start length is written to
 * both display and score before the function returns.
 */
#include "scene/PlayerBuilder.h"

#include <memory>

#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/BodyChain.h"
#include "player/FollowComponent.h"
#include "player/FollowableComponent.h"
#include "player/HermitianCurve.h"
#include "player/PlayerController.h"
#include "player/PlayerLiveCalculator.h"
#include "player/PlayerRotateComponent.h"
#include "player/PlayerSpeed.h"
#include "player/ScoreComponent.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "track/BlockParticleManager.h"
#include "track/PerfectTransitionHandler.h"
#include "ui/SoundManager.h"
#include "ui/TextGroupUpdater.h"
#include "ui/VibrationManager.h"

using namespace kit;

namespace {

constexpr float NUMBER_Z = -0.6f;  // in front of the head, towards the camera

}  // namespace

PlayerParts BuildPlayer(Scene& scene, const GameSceneTuning& t, VibrationManager& vibration,
                        BlockParticleManager& blockParticles, SoundManager& sound) {
    // The snake starts in the right lane, the one at the lower x.
    GameObject& player = Make(scene, "Player", {t.rightPosition, t.startY, 0});
    player.tag = "Player";
    auto& controller = player.AddComponent<PlayerController>();
    controller.leftPosition = t.leftPosition;
    controller.rightPosition = t.rightPosition;
    controller.transitionPeriod = t.transitionPeriod;
    controller.vibrationManager = &vibration;
    auto& speed = player.AddComponent<PlayerSpeed>();
    speed.blockParticleManager = &blockParticles;
    speed.maxSpeed = t.maxSpeed;
    speed.initialSpeed = t.initialSpeed;
    speed.defaultAcceleration = t.defaultAcceleration;
    speed.timeWithInertia = t.timeWithInertia;
    speed.decelerationDuration = t.decelerationDuration;
    // Curves in the controller's order: normal left-to-right, normal right-to-left, then
    // the combo pair. "Left" is the lane at +x, so a change from it ends at -x.
    const float laneGap = t.leftPosition - t.rightPosition;
    // Each tuning curve appears twice, once for each direction; the loop mirrors it, so the tuning
    // needs only one shape for a pair.
    const GameSceneTuning::Curve* curves[] = {&t.normalCurve, &t.normalCurve, &t.comboCurve, &t.comboCurve};
    for (int i = 0; i < 4; ++i) {
        const GameSceneTuning::Curve* c = curves[i];
        // Even indices run left to right, towards -x, and odd ones back. With lanes at 1.5 and
        // -1.5 the gap is 3, so curve 0 ends at x = -3 and curve 1 at x = 3.
        const float sign = i % 2 == 0 ? -1.0f : 1.0f;
        auto& curve = player.AddComponent<HermitianCurve>();
        curve.point1 = {0.0f, 0.0f};
        // Only x is mirrored; y, the forward part, stays the same in both directions.
        curve.direction1 = {c->startTangent.x * sign, c->startTangent.y};
        // Relative to the curve's start at the origin, not a world position.
        curve.point2 = {laneGap * sign, c->end};
        curve.direction2 = {c->endTangent.x * sign, c->endTangent.y};
    }
    player.AddComponent<PerfectTransitionHandler>();
    auto& live = player.AddComponent<PlayerLiveCalculator>();
    live.soundManager = &sound;
    auto& chain = player.AddComponent<BodyChain>();
    chain.maxBodyCount = t.maxBodyCount;
    auto bodyMaterial = Mat(t.bodyColor);
    // The scale is a diameter: a radius of 0.3 gives 0.6.
    const float segmentScale = t.segmentRadius * 2.0f;
    // Runs later for each body element, so it keeps its own copies and takes the scene from the
    // root it is handed. The sphere is a child, which leaves the root unscaled for
    // FollowComponent.
    chain.bodyElement = [bodyMaterial, segmentScale](GameObject& root) {
        root.name = "Chain";
        root.AddComponent<FollowComponent>();
        GameObject& mesh = root.scene().CreateGameObject("Mesh", &root.transform());
        mesh.transform().localScale = Vector3(segmentScale);
        mesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, bodyMaterial);
    };
    // Created before the ScoreComponent, which is given its address on the next line.
    auto& textGroup = player.AddComponent<TextGroupUpdater>();
    player.AddComponent<ScoreComponent>()._textGroupUpdater = &textGroup;
    auto& headCollider = player.AddComponent<CircleCollider2D>();
    headCollider.radius = t.headRadius;
    // The shadow lies slightly down and to the left at z -0.59, behind the number at -0.6. These
    // two texts are the player's first children; adding another child ahead of the badge would
    // shift its index.
    textGroup.shadowTextMesh = &ChildText(player, "NumberShadow", {-0.035f, -0.035f, NUMBER_Z + 0.01f}, t.numberSize,
                                          Color{0.05f, 0.06f, 0.12f, 0.55f}, 1);
    textGroup.mainTextMesh =
        &ChildText(player, "Number", {0, 0, NUMBER_Z}, t.numberSize, Color{0.05f, 0.06f, 0.12f, 1}, 2);
    // Shown from the first frame, so the head does not count up to its start length, and
    // in place before the block line (which starts first) draws its numbers from it.
    textGroup.SetNumber(PlayerLiveCalculator::START_LIVE_COUNT);
    // Same count as the display got, so number and score agree from the start.
    player.GetComponent<ScoreComponent>()->SetScore(PlayerLiveCalculator::START_LIVE_COUNT);

    // Child 2: the badge of the booster the head carries.
    GameObject& badge = Make(scene, "Badge", {0, 0, 0.3f}, &player.transform());
    auto& badgeSprite = badge.AddComponent<SpriteRenderer>();
    // Four radii, twice the head's diameter: a radius of 0.5 gives a badge 2 wide around a head 1
    // wide, so it shows as a rim behind it.
    badgeSprite.size = Vector2(t.headRadius * 4.0f, t.headRadius * 4.0f);
    badgeSprite.sortingOrder = -1;
    // Turns off the renderer only; the object stays active and keeps its place among the children.
    badgeSprite.SetEnabled(false);

    // The chain head records the path and carries the head's rolling mesh.
    GameObject& chainHead = Make(scene, "ChainHead", {0, 0, 0}, &player.transform());
    chainHead.tag = "PlayerChainHead";
    auto& followable = chainHead.AddComponent<FollowableComponent>();
    followable.interpolationStep = t.interpolationStep;
    followable.distanceBetweenBodyParts = t.distanceBetweenBodyParts;
    // Hangs under the chain head, not the player, and takes both the scale and the rotation
    // component. The number is outside this branch and does not roll with the sphere.
    GameObject& headMesh = Make(scene, "HeadMesh", {0, 0, 0}, &chainHead.transform());
    headMesh.transform().localScale = Vector3(t.headRadius * 2.0f);
    headMesh.AddComponent<MeshRenderer>(PrimitiveType::Sphere, Mat(t.headColor));
    headMesh.AddComponent<PlayerRotateComponent>();

    return PlayerParts{player, controller, speed, live};
}
