#include "scene/TrackScene.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "progression/AbstractChallengeProgress.h"
#include "scene/BlockLineBuilder.h"
#include "scene/CollectiblesBuilder.h"
#include "scene/GameSceneTuning.h"
#include "scene/ObstaclesBuilder.h"
#include "scene/PowerUpsBuilder.h"
#include "scene/SceneKit.h"
#include "track/BackgroundColor.h"
#include "track/LevelGenerator.h"
#include "track/SceneGenerationManager.h"

using namespace kit;

namespace {

// Announces the skin the snake and the pick-ups wear until the skins exist.
class DefaultSkin : public Component {
public:
    ChallengeItem item;
    void Start() override { AbstractChallengeProgress::OnSelectSkin.Invoke(item); }
};

}  // namespace

void BuildTrack(Scene& scene, const GameSceneTuning& t, const TrackLinks& links) {
    const GameSceneTuning::Pickups& p = t.pickups;
    GameObject& gm = links.gameManager;
    auto soft = Texture::SoftCircle(64);

    // The skin everything is dressed in for now.
    ChallengeItem skin;
    skin.material = Mat(p.collectibleColor);
    skin.collectibleTextColor = p.textColor;
    skin.collectibleBaseColor = p.baseColor;
    scene.CreateGameObject("DefaultSkin").AddComponent<DefaultSkin>().item = skin;

    BuildBlockLine(scene, t, links, soft);
    BuildCollectibles(scene, t, links);
    BuildObstacles(scene, t, links);
    BuildPowerUps(scene, t, links, soft);

    gm.AddComponent<SceneGenerationManager>();
    gm.AddComponent<LevelGenerator>();

    // A new floor colour at every level-up.
    auto& background = links.floor.AddComponent<BackgroundColor>();
    background.spriteRenderer = links.floor.GetComponent<SpriteRenderer>();
    background.colors = t.floorColors;
}
