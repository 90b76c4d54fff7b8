#include "scene/PowerUpsBuilder.h"

#include <memory>

#include "platform/CircleCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
#include "scene/GameSceneTuning.h"
#include "scene/SceneKit.h"
#include "scene/TrackScene.h"
#include "track/BoosterCollector.h"
#include "track/Destroyer.h"
#include "track/FloatingCircularBlock.h"
#include "track/PowerUpGenerator.h"
#include "ui/SoundManager.h"

using namespace kit;

void BuildPowerUps(Scene& scene, const GameSceneTuning& t, const TrackLinks& links, const std::shared_ptr<Texture>& soft) {
    const GameSceneTuning::Blocks& b = t.blocks;
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    auto& powerUps = gm.AddComponent<PowerUpGenerator>();
    powerUps.maxDistanceFromCamera = b.maxDistanceFromCamera;
    auto powerUp = [](const char* tag, const Color& color, PrimitiveType shape, const char* mark) {
        return [tag, color, shape, mark](GameObject& root) {
            root.name = tag;
            root.tag = tag;
            root.AddComponent<CircleCollider2D>().radius = 0.6f;
            root.AddComponent<Destroyer>().tags = {"Player"};
            GameObject& body = Child(root, "Body", {0, 0, 0});
            body.transform().localScale = Vector3(1.1f);
            body.AddComponent<MeshRenderer>(shape, Mat(color));
            body.AddComponent<FloatingCircularBlock>();
            ChildText(root, "Mark", {0, 0, -0.7f}, 0.45f, Color{0.04f, 0.06f, 0.14f, 1}, 1).text = mark;
        };
    };
    powerUps.powerUpTemplates = {powerUp("Armor", p.armorColor, PrimitiveType::Cube, "A"),
                                 powerUp("AutoBreaker", p.autoBreakerColor, PrimitiveType::Sphere, "B")};
    auto& booster = links.player.AddComponent<BoosterCollector>();
    booster.armorSprite = soft;
    booster.autoBreakerSprite = soft;
    booster.soundManager = &links.sound;
    booster.armorHp = p.armorHp;
    booster.autoBreakerDuration = p.autoBreakerDuration;
    booster.autoBreakerSpeedIncreaseOffset = p.autoBreakerSpeedIncrease;
}
