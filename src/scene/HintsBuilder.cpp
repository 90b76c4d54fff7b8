/*
 * Builds three hint groups under one full-screen parent: a block's cost, eating balls and the red
 * line. Each part is handed to the GuideManager as a pointer, with highlights kept apart from
 * their text cards so that they can be placed and shown separately. Everything handed over starts
 * inactive, while the parent stays active.
 */
#include "scene/HintsBuilder.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiImage.h"
#include "progression/GuideManager.h"
#include "scene/SceneKit.h"
#include "scene/ScreenIcons.h"

using namespace kit;

void BuildHints(Scene& scene, const ScreenLinks& links, Transform& root, const ScreenIcons& icons) {
    GuideManager& guide = links.guide;
    RectTransform& guides = Full(scene, "Guides", root);
    Transform& g = guides.transform();
    // The hints wait for a tap that the head controller takes, so nothing here takes presses.
    UiImage& dim = Fill(Full(scene, "GuideBackground", g), Color{DEEP.r, DEEP.g, DEEP.b, 0.6f});
    guide.background = &dim;

    UiImage& blockLight = Picture(scene, "BlockLight", g, {0.5f, 0.5f}, {0, 0}, 420, icons.soft, Color{1, 1, 1, 0.5f});
    guide.blockLight = &blockLight;
    // Placed by its bottom-left corner at half the block's x, so a block in the middle of
    // the screen gets the card centred over it.
    RectTransform& blockText = Card(scene, "BlockGuide", g, {0.5f, 0.5f}, {0, 0}, {540, 250});
    // For example, a block at x 540 puts the left edge of this 540-wide card at 270, so it spans
    // 270 to 810 around the block. At x 0 it spans 0 to 540, and at x 1080 it spans 540 to 1080,
    // so it stays within that width.
    blockText.pivot = {0.0f, 0.0f};
    Text(scene, "Line1", blockText.transform(), "THIS BLOCK COSTS", {0.5f, 1}, {0, -52}, 520, 40, INK);
    // The only label of this card that the guide keeps; the zero is a starting text, and the lines
    // around it are fixed.
    guide.socreText = &Text(scene, "Number", blockText.transform(), "0", {0.5f, 0.5f}, {0, -4}, 520, 96, YELLOW);
    Text(scene, "Line2", blockText.transform(), "tap to go on", {0.5f, 0}, {0, 40}, 520, 32, MUTED);
    guide.blockText = &blockText.gameObject();

    UiImage& eatLight = Picture(scene, "EatLight", g, {0.5f, 0.5f}, {0, 0}, 320, icons.soft, Color{1, 1, 1, 0.5f});
    guide.eatLight = &eatLight;
    RectTransform& eatText = Card(scene, "EatGuide", g, {0.5f, 0.5f}, {0, 0}, {640, 200});
    // The position now means the middle of the bottom edge, so the card rises 200 units above the
    // point it is placed at.
    eatText.pivot = {0.5f, 0.0f};
    Text(scene, "Line1", eatText.transform(), "<b>EAT BALLS TO GROW</b>", {0.5f, 0.5f}, {0, 28}, 620, 48, INK);
    Text(scene, "Line2", eatText.transform(), "tap to go on", {0.5f, 0.5f}, {0, -44}, 620, 32, MUTED);
    guide.eatText = &eatText.gameObject();

    RectTransform& line = Rect(scene, "RedLineHighlight", g, {0.5f, 0.5f}, {0, 0}, {1080, 60});
    // A faint band 60 high around a solid core 12 high leaves 24 units of glow above and below.
    // The core is a child, so hiding the band hides both.
    Fill(line, Color{RED.r, RED.g, RED.b, 0.25f}, PILL);
    Fill(Rect(scene, "Core", line.transform(), {0.5f, 0.5f}, {0, 0}, {1000, 12}), RED, PILL);
    guide.line = &line.gameObject();
    RectTransform& redText = Card(scene, "RedLineGuide", g, {0.5f, 0.5f}, {0, 0}, {860, 200});
    Text(scene, "Line1", redText.transform(), "<b>DON'T FALL BELOW THE <color=#FF5C6E>RED LINE</color></b>", {0.5f, 0.5f},
         {0, 28}, 840, 44, INK);
    Text(scene, "Line2", redText.transform(), "tap to go on", {0.5f, 0.5f}, {0, -44}, 840, 32, MUTED);
    guide.redLineGuide = &redText.gameObject();

    // Done last, once the children are in place. A new hint part needs an entry here too, or it
    // would be visible from the start.
    for (GameObject* go : {&dim.gameObject(), &blockLight.gameObject(), &blockText.gameObject(), &eatLight.gameObject(),
                           &eatText.gameObject(), &line.gameObject(), &redText.gameObject()}) {
        go->SetActive(false);
    }
}
