/*
 * Builds UI objects under a given parent and hands back the component the caller still has to fill
 * in or subscribe to. Text, PillButton and Field each start from Box, which places the object, and
 * the last two then give it a background through Fill. No state is kept between calls: the objects
 * belong to the scene, so the returned references are not the caller's to free.
 */
#include "platform/social/SocialCardKit.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TextField.h"
#include "platform/ui/UiImage.h"

GameObject& SocialCardKit::Box(Scene& scene, Transform& parent, const char* name, Vector2 anchorMin,
                               Vector2 anchorMax, Vector2 pivot, Vector2 position, Vector2 size) {
    GameObject& go = scene.CreateGameObject(name, &parent);
    auto& rt = go.AddComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return go;
}

UiImage& SocialCardKit::Fill(GameObject& go, Color color, float radius, bool raycast) {
    auto& image = go.AddComponent<UiImage>();
    image.color = color;
    image.cornerRadius = radius;
    image.raycastTarget = raycast;
    return image;
}

Label& SocialCardKit::Text(Scene& scene, Transform& card, const char* name, float y, float height, float fontSize,
                           Color color) {
    // The x anchors span the card, so the width is a difference and not a size: on a card 900
    // wide, -100 leaves 800, with 50 free on each side.
    GameObject& go = Box(scene, card, name, {0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, y}, {-100, height});
    auto& label = go.AddComponent<Label>();
    label.fontSize = fontSize;
    label.color = color;
    label.wrap = true;
    label.richText = false;  // these cards show names players typed and the server's texts
    return label;
}

Button& SocialCardKit::PillButton(Scene& scene, Transform& card, const char* name, Vector2 at, Vector2 size,
                                  const char* caption, Color color, Label** captionOut) {
    GameObject& go = Box(scene, card, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, at, size);
    // A radius of half the height makes the ends full half circles: a button 120 high gets 60.
    // Raycast is passed because Fill leaves it off by default.
    Fill(go, color, size.y * 0.5f, true);
    auto& button = go.AddComponent<Button>();
    GameObject& text = Box(scene, go.transform(), "Caption", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    auto& label = text.AddComponent<Label>();
    label.fontSize = 50.0f;
    label.color = DEEP;
    label.SetText(caption);
    // The label sits in the button's subtree, so this pointer is good only while the button
    // exists.
    if (captionOut) *captionOut = &label;
    return button;
}

TextField& SocialCardKit::Field(Scene& scene, Transform& card, const char* name, float y, const char* placeholder,
                                std::size_t maxLength) {
    GameObject& go = Box(scene, card, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {760, 130});
    Fill(go, FIELD, 24.0f, true);
    auto& field = go.AddComponent<TextField>();
    field.placeholder = placeholder;
    field.maxLength = maxLength;
    field.textColor = INK;
    field.SetText("");
    return field;
}
