/*
 * Adds the track's parts to a game scene whose player, managers and floor already exist. Each
 * object family has its own builder, which receives the same links, and the generation components
 * and floor colours are then added to existing objects.
 */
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


void BuildTrack(Scene& scene, const GameSceneTuning& t, const TrackLinks& links) {
    GameObject& gm = links.gameManager;
    auto soft = Texture::SoftCircle(64);

    BuildBlockLine(t, links, soft);
    BuildCollectibles(t, links);
    BuildObstacles(scene, t, links);
    BuildPowerUps(t, links, soft);

    gm.AddComponent<SceneGenerationManager>();
    gm.AddComponent<LevelGenerator>();

    // A new floor colour at every level-up.
    auto& background = links.floor.AddComponent<BackgroundColor>();
    // Looked up on the floor itself, so the floor must have its SpriteRenderer before BuildTrack
    // is called.
    background.spriteRenderer = links.floor.GetComponent<SpriteRenderer>();
    background.colors = t.floorColors;
}
