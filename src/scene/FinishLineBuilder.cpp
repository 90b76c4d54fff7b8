/*
 * Creates the finish line once, hidden, together with the burst that celebrates a new level. The
 * visible band, its glow and the tagged trigger form one object, so moving, showing or hiding the
 * line takes all of them along. The burst hangs on the camera holder instead and does not depend
 * on the line being active. The level-up component receives both, and the caller finds them in the
 * output struct too.
 */
#include "scene/FinishLineBuilder.h"

#include "flow/LevelManager.h"
#include "flow/LevelUpViewManager.h"
#include "platform/BoxCollider2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "player/PlayerLiveCalculator.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"
#include "ui/SoundManager.h"

using namespace kit;

void BuildFinishLine(Scene& scene, const ScreenLinks& links, const ScreenIcons& icons, GameScreens& out) {
    const float width = links.trackHalfWidth * 2.0f;
    GameObject& line = scene.CreateGameObject("FinishLine");
    line.transform().localPosition = Vector3(0.0f, 0.0f, 0.7f);  // just above the floor
    // A chequered band with a glow, across both lanes.
    auto checker = Texture::Checker(64, 8, Color::White(), Hex(0x1d2545));
    // Without smoothing, the small checker texture keeps hard edges when it is stretched over the
    // track.
    checker->linearFilter = false;
    auto& band = line.AddComponent<SpriteRenderer>();
    band.sprite = checker;
    band.size = Vector2(width, 1.0f);
    band.sortingOrder = 2;
    GameObject& glow = scene.CreateGameObject("Glow", &line.transform());
    glow.transform().localPosition = Vector3(0.0f, 0.0f, 0.01f);
    auto& glowSprite = glow.AddComponent<SpriteRenderer>();
    glowSprite.sprite = icons.soft;
    glowSprite.color = Color{YELLOW.r, YELLOW.g, YELLOW.b, 0.55f};
    // One unit wider than the band on each side: a track half width of 2.5 gives a band of 5 and a
    // glow of 7. Its sorting order keeps it beneath the band.
    glowSprite.size = Vector2(width + 2.0f, 3.0f);
    glowSprite.sortingOrder = 1;
    GameObject& trigger = scene.CreateGameObject("Trigger", &line.transform());
    trigger.tag = "FinishLine";
    // The trigger spans both lanes, so the line cannot be passed beside it on the track, but it is
    // shallower than the visible band, 0.6 against 1.0.
    trigger.AddComponent<BoxCollider2D>().size = Vector2(width, 0.6f);
    line.SetActive(false);

    // The level-up burst rides with the camera, in the middle of the view.
    ParticleSystem& particle = Burst(scene, "LevelUpParticle", links.holder, 0.0f, 200, 10.0f, 0.4f, 1.3f);
    particle.drag = 2.5f;

    auto& view = links.gameManager.AddComponent<LevelUpViewManager>();
    view._soundManager = &links.sound;
    view._levelManager = &links.levelManager;
    view._finishLine = &line;
    view._playerLiveCalculator = &links.live;
    view._levelUpParticle = &particle;
    view._cameraHolder = &links.holder.transform();
    out.levelUpViewManager = &view;
    out.finishLine = &line;
    out.levelUpParticle = &particle;
}
