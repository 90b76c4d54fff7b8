/*
 * Gives the generator one template for each of two power-ups and puts the collector on the player.
 * A shared helper produces both templates, which differ only in tag, colour and mark. The tag set
 * on a spawned object and the values on the collector are the two ends of a pick-up: the first
 * says what was touched, the second how strong or long its effect is.
 */
#include "scene/PowerUpsBuilder.h"

#include <memory>

#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "scene/TrackScene.h"
#include "track/BoosterCollector.h"
#include "track/Destroyer.h"
#include "track/FloatingCircularBlock.h"
#include "track/PowerUpGenerator.h"
#include "ui/SoundManager.h"

using namespace kit;

void BuildPowerUps(const GameSceneTuning& t, const TrackLinks& links, const std::shared_ptr<Texture>& soft) {
    const GameSceneTuning::Blocks& b = t.blocks;
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    auto& powerUps = gm.AddComponent<PowerUpGenerator>();
    powerUps.maxDistanceFromCamera = b.maxDistanceFromCamera;
    // A coin facing the camera with its mark, in a glow: neither a numbered cube of the
    // line nor a numbered ball to eat.
    const PickUpIcons icons = PickUpIcons::Paint();
    // A function that returns a function: the outer call runs twice, now, and fixes the kind; the
    // inner one runs for each object to be filled.
    auto powerUp = [soft](const char* tag, const Color& color, const std::shared_ptr<Texture>& mark) {
        // Everything is held by copy, including the colour passed by reference, and the material
        // is made once for each kind. The tag is copied only as a pointer, so callers must pass a
        // string literal or other text that outlives the template.
        return [tag, color, mark, soft, material = Mat(color)](GameObject& root) {
            root.name = tag;
            root.tag = tag;
            root.AddComponent<CircleCollider2D>().radius = 0.6f;
            // Names the player's tag, so this must match the tag set where the player is built.
            root.AddComponent<Destroyer>().tags = {"Player"};
            // Body carries the floating component and has only the coin below it; collider, glow
            // and mark belong to the root and lie outside that branch.
            GameObject& body = Child(root, "Body", {0, 0, 0});
            body.AddComponent<FloatingCircularBlock>();
            GameObject& coin = Child(body, "Coin", {0, 0, 0});
            coin.transform().SetLocalEulerAngles(Vector3(90.0f, 0.0f, 0.0f));  // its flat side to the camera
            // The cylinder's axis is y, so 0.16 is the thickness; after the quarter turn above,
            // that axis points along z and the round face is seen.
            coin.transform().localScale = Vector3(1.3f, 0.16f, 1.3f);
            coin.AddComponent<MeshRenderer>(PrimitiveType::Cylinder, material);
            // Behind the coin and twice its 1.3 width, so the soft edge shows all round; the mark
            // lies in front at -0.2 with a higher sorting order.
            auto& glow = Child(root, "Glow", {0, 0, 0.1f}).AddComponent<SpriteRenderer>();
            glow.sprite = soft;
            glow.color = WithAlpha(color, 0.55f);
            glow.size = Vector2(2.6f, 2.6f);
            glow.sortingOrder = 1;
            auto& icon = Child(root, "Mark", {0, 0, -0.2f}).AddComponent<SpriteRenderer>();
            icon.sprite = mark;
            icon.color = Color{0.04f, 0.06f, 0.14f, 1};
            icon.size = Vector2(0.9f, 0.9f);
            icon.sortingOrder = 3;
        };
    };
    // The two tags tell the kinds apart; a new kind needs its own tag and template here.
    powerUps.powerUpTemplates = {powerUp("Armor", p.armorColor, icons.shield),
                                 powerUp("AutoBreaker", p.autoBreakerColor, icons.bolt)};
    auto& booster = links.player.AddComponent<BoosterCollector>();
    // Both boosters use the same soft texture, so the sprite alone does not show which one is
    // carried.
    booster.armorSprite = soft;
    booster.autoBreakerSprite = soft;
    booster.soundManager = &links.sound;
    booster.armorHp = p.armorHp;
    booster.autoBreakerDuration = p.autoBreakerDuration;
    booster.autoBreakerSpeedIncreaseOffset = p.autoBreakerSpeedIncrease;
}
