/*
 * Makes a function that turns an empty object into one complete block, with the sizes and colours
 * of the given look. The trigger and the block's logic sit on the root, while the visible cube and
 * number hang under Content, so Content can move without shifting the collider or the two zones.
 */
#include "scene/TrackTemplates.h"

#include "platform/BoxCollider2D.h"
#include "platform/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TextMesh.h"
#include "player/ScoreComponent.h"
#include "track/ColorChanger.h"
#include "track/FloatingWaveBlock.h"
#include "track/HitBlock.h"
#include "track/TurnOverBlock.h"
#include "track/TurnOverBlockOnPerfectTransition.h"

// The look is copied into the lambda, so the template can outlive the caller's BlockLook; its
// material is a shared pointer, so blocks start from the same one.
Template MakeBlockTemplate(const BlockLook& look) {
    return [look](GameObject& root) {
        Scene& scene = root.scene();
        root.name = "Block";
        root.tag = "Block";
        root.AddComponent<BoxCollider2D>().size = Vector2(look.colliderSize, look.colliderSize);
        root.AddComponent<ScoreComponent>();
        root.AddComponent<HitBlock>();
        auto& colors = root.AddComponent<ColorChanger>();
        auto& turn = root.AddComponent<TurnOverBlock>();
        turn.turnDuration = look.turnDuration;
        auto& door = root.AddComponent<TurnOverBlockOnPerfectTransition>();
        door.turnDuration = look.turnDuration;

        GameObject& content = scene.CreateGameObject("Content", &root.transform());
        content.AddComponent<FloatingWaveBlock>();
        // The number stands just in front of the face towards the camera.
        GameObject& number = scene.CreateGameObject("Number", &content.transform());
        // With the default size of 1.6 the front face is at -0.8 and the number at -0.82, a small
        // gap that keeps it from sinking into the cube.
        number.transform().localPosition = Vector3(0.0f, 0.0f, -look.size * 0.5f - 0.02f);
        auto& text = number.AddComponent<TextMesh>();
        text.characterSize = look.numberSize;
        text.color = look.numberColor;
        text.sortingOrder = 1;
        GameObject& view = scene.CreateGameObject("View", &content.transform());
        view.transform().localScale = Vector3(look.size);
        auto& renderer = view.AddComponent<MeshRenderer>(PrimitiveType::Cube, look.material);
        colors._meshRenderer = &renderer;

        GameObject& tap = scene.CreateGameObject("TapZone", &root.transform());
        tap.tag = "PlayerTap";
        tap.transform().localPosition = Vector3(0.0f, -look.tapZoneLead, 0.0f);
        tap.AddComponent<BoxCollider2D>().size = Vector2(look.zoneWidth, 0.3f);
        GameObject& near = scene.CreateGameObject("NearZone", &root.transform());
        near.tag = "PlayerNear";
        // At the default size the band is 2.0 high, reaching 0.2 past the cube above and below.
        near.AddComponent<BoxCollider2D>().size = Vector2(look.zoneWidth, look.size + 0.4f);
        turn.textField = &number;
        door.textField = &number;
    };
}
