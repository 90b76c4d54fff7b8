#include "scene/CrossPromoBuilder.h"

#include "ads/TapDaqManager.h"
#include "flow/GameState.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "scene/SceneKit.h"
#include "ui/AnimatingButton.h"

using namespace kit;

namespace {
constexpr const char* PLACEMENT_TAG = "game_over";
// The 960 x 1440 picture at this scale leaves the game-over screen's continue button and
// menu free below it, so a tap there (or anywhere beside the frame) still plays again.
constexpr float PICTURE_SCALE = 0.65f;
constexpr float FRAME_MARGIN = 14.0f;
}  // namespace

TapDaqManager& BuildCrossPromo(Scene& scene, GameState& gameState, Transform& root) {
    // The manager stays active while its panel comes and goes.
    RectTransform& holder = Full(scene, "CrossPromo", root);
    auto& manager = holder.gameObject().AddComponent<TapDaqManager>();
    manager._gameState = &gameState;
    manager.placementTag = PLACEMENT_TAG;

    // A full-width strip on the left edge, so that its hidden place, one width to the
    // left, is off the screen. Only the frame in it takes presses.
    RectTransform& panel = Rect(scene, "LargeCrossPromo", holder.transform(), {0, 0.5f}, {0, 150}, {1080, 1000}, {0, 0.5f});
    const NativeAdSize size = NativeAdSizeOf(TapDaqManager::largePromoAdType);
    const Vector2 shown{size.width * PICTURE_SCALE, size.height * PICTURE_SCALE};
    RectTransform& frame = Rect(scene, "Frame", panel.transform(), {0.5f, 0.5f}, {0, 0},
                                {shown.x + 2 * FRAME_MARGIN, shown.y + 2 * FRAME_MARGIN});
    Fill(frame, WithAlpha(CARD, 0.97f), 44.0f, true);

    RectTransform& picture = Rect(scene, "Picture", frame.transform(), {0.5f, 0.5f}, {0, 0}, {size.width, size.height});
    picture.transform().localScale = Vector3(PICTURE_SCALE, PICTURE_SCALE, 1.0f);
    UiImage& image = Fill(picture, TRACK, 30.0f / PICTURE_SCALE, true);
    picture.gameObject().AddComponent<Button>().onClick.Subscribe(&manager, &TapDaqManager::OnPromoClick);

    RectTransform& badge = Rect(scene, "AdBadge", frame.transform(), {0, 1}, {70, -50}, {96, 52});
    Fill(badge, WithAlpha(DEEP, 0.8f), PILL);
    Text(scene, "Caption", badge.transform(), "<b>AD</b>", {0.5f, 0.5f}, {0, 0}, 96, 32, YELLOW);

    AnimatingButton& close = PillButton(scene, "CloseButton", frame.transform(), {1, 1}, {-50, -50}, {84, 84},
                                        WithAlpha(DEEP, 0.85f), "<b>X</b>", 40, INK);
    close.onClick.Subscribe(&manager, &TapDaqManager::OnPromoClose);

    manager.largeCrossPromoObject = &panel;
    manager.largeCrossPromoImage = &image;
    return manager;
}
