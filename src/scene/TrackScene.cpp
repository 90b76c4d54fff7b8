#include "scene/TrackScene.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/render/MeshRenderer.h"
#include "player/BodyChain.h"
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

// Until the shop selects skins, announces the catalogue's skin 1 and puts the announced
// skin on the head and the body, as the shop's ChangeSkin will.
class SkinStandIn : public Component {
public:
    ChallengeItem item;
    MeshRenderer* head = nullptr;
    BodyChain* body = nullptr;

    void Awake() override { Listen(AbstractChallengeProgress::OnSelectSkin, &SkinStandIn::Dress); }
    void Start() override { AbstractChallengeProgress::OnSelectSkin.Invoke(item); }

private:
    void Dress(const ChallengeItem& skin) {
        if (head) head->sharedMaterial = skin.headMaterial ? skin.headMaterial : skin.material;
        if (body && skin.material) body->SetChainMaterial(skin.material);
    }
};

}  // namespace

void BuildTrack(Scene& scene, const GameSceneTuning& t, const TrackLinks& links) {
    GameObject& gm = links.gameManager;
    auto soft = Texture::SoftCircle(64);

    // The skin everything is dressed in for now: the default one.
    if (const SkinCatalogue::Entry* skin = t.skins.Find(1)) {
        auto& standIn = links.player.AddComponent<SkinStandIn>();
        standIn.item = skin->item;
        for (int i = 0; i < links.player.transform().childCount(); ++i) {
            GameObject& child = links.player.transform().GetChild(i)->gameObject();
            if (child.tag == "PlayerChainHead") standIn.head = child.GetComponentInChildren<MeshRenderer>(true);
        }
        standIn.body = links.player.GetComponent<BodyChain>();
    }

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
