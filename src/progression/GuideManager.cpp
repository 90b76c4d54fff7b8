/*
 * Turns the first block hit, eaten collectible and edge warning into a hint placed at that
 * object's screen position. Each handler checks its settings key, projects the world position,
 * places the text, writes the key and raises its flag, and only then shows the hint and stops
 * time. The flags feed the dimming layer that the three hints share, so a flag has to change
 * before the matching visibility call. The login hint runs apart from this, with its own shown
 * flag that decides whether it may move.
 */
#include "progression/GuideManager.h"

#include <cmath>
#include <string_view>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiAnimator.h"
#include "platform/ui/UiImage.h"
#include "player/ScoreComponent.h"
#include "track/CollectibleBusrt.h"

GuideManager* GuideManager::instance = nullptr;

namespace {

void SetVisible(GameObject* object, bool visible) {
    if (object) object->SetActive(visible);
}

// Yields the object that owns the referenced component, or null. SetVisible and PlaceAt both
// accept null, so their callers need no check of their own.
template <typename T>
GameObject* ObjectOf(const Ref<T>& ref) {
    T* c = ref.Get();
    return c ? &c->gameObject() : nullptr;
}

// Height of the renderer's world-space bounding box: the unit primitive's box through
// the object's world matrix.
float WorldBoundsHeight(const MeshRenderer& renderer) {
    // Half extents of the unit primitive: a quad is flat, so its z is 0, and other meshes count as
    // a unit cube.
    const Vector3 half = renderer.mesh == PrimitiveType::Quad ? Vector3(0.5f, 0.5f, 0.0f) : Vector3(0.5f);
    const Matrix4 m = renderer.transform().localToWorldMatrix();
    // The y entries of the three axis columns give each local axis's share of the world height,
    // and the absolute values keep the sum right under rotation. An unrotated quad scaled to 2 by
    // 3 gives 2 * (3 * 0.5) = 3; rolled a quarter turn it gives 2.
    return 2.0f * (std::fabs(m[0][1]) * half.x + std::fabs(m[1][1]) * half.y + std::fabs(m[2][1]) * half.z);
}

}  // namespace

void GuideManager::Awake() { instance = this; }

void GuideManager::OnDestroy() {
    // Only the registered instance clears the pointer, so destroying an older manager leaves a
    // newer one reachable.
    if (instance == this) instance = nullptr;
}

// A key that was never written reads as 0, so its hint counts as not yet shown.
bool GuideManager::GetFinish(const char* key) const { return scene().settings().GetInt(key, 0) == 1; }
void GuideManager::SetFinish(const char* key, bool finished) { scene().settings().SetInt(key, finished ? 1 : 0); }

bool GuideManager::IsFBLoginGuideFinish() const { return GetFinish(KEY_FB_LOGIN_GUIDE); }
void GuideManager::SetFBLoginGuideFinish(bool finished) { SetFinish(KEY_FB_LOGIN_GUIDE, finished); }
bool GuideManager::IsEatBallGuideFinish() const { return GetFinish(KEY_EAT_BALL_GUIDE); }
void GuideManager::SetEatBallGuideFinish(bool finished) { SetFinish(KEY_EAT_BALL_GUIDE, finished); }
bool GuideManager::IsHitBlockGuideFinish() const { return GetFinish(KEY_HIT_BLOCK_GUIDE); }
void GuideManager::SetHitBlockGuideFinish(bool finished) { SetFinish(KEY_HIT_BLOCK_GUIDE, finished); }
bool GuideManager::IsCameraOutViewGuideFinish() const { return GetFinish(KEY_CAMERA_OUT_VIEW_GUIDE); }
void GuideManager::SetCameraOutViewGuideFinish(bool finished) { SetFinish(KEY_CAMERA_OUT_VIEW_GUIDE, finished); }
bool GuideManager::IsLevelScoreGuideFinish() const { return GetFinish(KEY_LEVEL_SCORE_GUIDE); }
void GuideManager::SetLevelScoreGuideFinish(bool finished) { SetFinish(KEY_LEVEL_SCORE_GUIDE, finished); }

void GuideManager::PauseGame() { scene().PauseTime(); }

// The assigned camera comes first, then the scene's main one. With neither, out is left untouched,
// so callers must test the result before they read the point.
bool GuideManager::ScreenPoint(const Vector3& world, Vector3& out) const {
    const Camera* cam = mainCamera.Get();
    if (!cam) cam = Camera::main(scene());
    if (!cam) return false;
    out = cam->WorldToScreenPoint(world);
    return true;
}

void GuideManager::PlaceAt(GameObject* object, float x, float y) const {
    if (!object) return;
    // UI hints sit on a canvas, which counts reference units from the bottom-left.
    if (RectTransform* rt = object->GetComponent<RectTransform>()) {
        if (const Canvas* canvas = rt->canvas()) {
            // The y handed to the canvas conversion is measured from the top, while callers count
            // from the bottom: on a screen 1920 pixels high, y 500 goes in as 1420.
            const float h = static_cast<float>(scene().input.screenHeight());
            rt->SetCanvasPosition(canvas->ScreenToCanvasPoint(Vector2(x, h - y)));
            return;
        }
    }
    // An object without a RectTransform on a canvas gets the pixel values as its position
    // unchanged, with z 0.
    object->transform().SetPosition(Vector3(x, y, 0.0f));
}

bool GuideManager::AnyInPlayHintUp() const { return IsBlockGuideShow || IsEatGuideShow || IsRedLineGuideShow; }

void GuideManager::ShowBackground(bool isShow) {
    // The controller clears a hint's flag before hiding it, so a second hint still up
    // keeps the dimming layer.
    SetVisible(ObjectOf(background), isShow || AnyInPlayHintUp());
}

void GuideManager::ShowBlockGuide(bool isShow) {
    ShowBackground(isShow);
    SetVisible(blockText.Get(), isShow);
    SetVisible(ObjectOf(blockLight), isShow);
}

void GuideManager::ShowEatBallText(bool isShow) {
    ShowBackground(isShow);
    SetVisible(eatText.Get(), isShow);
    SetVisible(ObjectOf(eatLight), isShow);
}

void GuideManager::ShowWarningText(bool isShow) {
    ShowBackground(isShow);
    SetVisible(redLineGuide.Get(), isShow);
    SetVisible(line.Get(), isShow);
}

void GuideManager::OnBlockHit(GameObject& block, bool /*isLeft*/) {
    if (IsHitBlockGuideFinish()) return;
    Vector3 p;
    const bool placed = ScreenPoint(block.transform().position(), p);
    // Halving x puts the text midway between the left screen edge and the block: a block at (600,
    // 900) gets its text at (300, 1060).
    if (placed) PlaceAt(blockText.Get(), p.x * 0.5f, p.y + 160.0f);
    if (Label* text = socreText.Get()) {
        // A score on the block itself is preferred, then one found among its children; with
        // neither, the label shows 0.
        const ScoreComponent* score = block.GetComponent<ScoreComponent>();
        if (!score) score = block.GetComponentInChildren<ScoreComponent>(true);
        text->SetNumber(score ? score->GetScore() : 0);
    }
    // Written whether or not the hint could be placed, so a run without a camera also uses up the
    // single showing.
    SetHitBlockGuideFinish(true);
    IsBlockGuideShow = true;
    if (GameObject* light = ObjectOf(blockLight)) {
        light->SetActive(true);
        if (placed) PlaceAt(light, p.x, p.y);
    }
    ShowBlockGuide(true);
    PauseGame();
}

void GuideManager::OnCollectibleHit(CollectibleBusrt* burst) {
    if (IsEatBallGuideFinish()) return;
    Vector3 p;
    // A null burst stops the test before it is dereferenced. When placed is true, p is filled in
    // and burst is known to exist, which the lines below rely on.
    const bool placed = burst && ScreenPoint(burst->transform().position(), p);
    if (placed) {
        const MeshRenderer* mesh = burst->gameObject().GetComponentInChildren<MeshRenderer>(true);
        // Without a mesh the height counts as 0, which leaves the text 220 pixels above the burst
        // point.
        const float h = mesh ? WorldBoundsHeight(*mesh) : 0.0f;
        PlaceAt(eatText.Get(), p.x, p.y + h + 220.0f);
    }
    SetEatBallGuideFinish(true);
    IsEatGuideShow = true;
    if (GameObject* light = ObjectOf(eatLight)) {
        light->SetActive(true);
        if (placed) PlaceAt(light, p.x, p.y + 20.0f);
    }
    ShowEatBallText(true);
    PauseGame();
}

void GuideManager::OnShowWarning(GameObject& warning) {
    if (IsCameraOutViewGuideFinish()) return;
    Vector3 p;
    // If the projection fails, the line and the guide stay where they are, and the hint still
    // comes up and pauses the game.
    if (ScreenPoint(warning.transform().position(), p)) {
        float d = 0.0f;
        if (GameObject* guide = redLineGuide.Get()) {
            if (const RectTransform* rt = guide->GetComponent<RectTransform>()) {
                // The rectangle is in reference units; placement is in pixels.
                const Canvas* canvas = rt->canvas();
                // A rectangle 200 units high at scale factor 1.5 gives d = 300, so the guide's
                // pivot lands 300 pixels above the line. Without a canvas the factor is 1, and
                // without a RectTransform d stays 0 and both share one point.
                d = rt->rect().height * (canvas ? canvas->scaleFactor() : 1.0f);
            }
        }
        PlaceAt(line.Get(), p.x, p.y);
        PlaceAt(redLineGuide.Get(), p.x, p.y + d);
    }
    SetCameraOutViewGuideFinish(true);
    IsRedLineGuideShow = true;
    ShowWarningText(true);
    PauseGame();
}

void GuideManager::ShowFbGuide(bool isShow) {
    // Recorded even when no hint object is set, because MoveFBGuideText goes by this flag and not
    // by what is visible.
    _isFbGuideShown = isShow;
    SetVisible(fbGuide.Get(), isShow);
    GameObject* button = fbBtn.Get();
    if (button) {
        if (UiAnimator* animator = button->GetComponent<UiAnimator>()) animator->SetEnabled(isShow);
    }
    if (!isShow) {
        // A banner may have moved the hint to its second place, so hiding has to clear that one
        // too.
        SetVisible(fbRightGuide.Get(), false);
        // The animator has already been switched off above, so this settled scale is written last.
        if (button) button->transform().localScale = Vector3(0.25f, 0.25f, 1.0f);
    }
}

void GuideManager::MoveFBGuideText() {
    // Only a hint on screen moves: a banner must not bring up a hint that was never
    // shown (logged-in user, SDK not ready) or that the game-over screen put away.
    if (IsFBLoginGuideFinish() || !_isFbGuideShown) return;
    SetVisible(fbGuide.Get(), false);
    SetVisible(fbRightGuide.Get(), true);
}

// Leaves the settings key alone; clearing the shown flag is what makes a later MoveFBGuideText
// return early.
void GuideManager::HideFBGuideText() {
    _isFbGuideShown = false;
    SetVisible(fbGuide.Get(), false);
    SetVisible(fbRightGuide.Get(), false);
}
