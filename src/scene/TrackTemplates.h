// Templates of the track's objects as the scene makes them; tests build the same.
#pragma once

#include <memory>

#include "platform/MathTypes.h"
#include "platform/Scene.h"

class Material;

struct BlockLook {
    float size = 1.6f;             // edge of the cube
    float numberSize = 0.55f;      // height of the number's capitals
    Color numberColor = Color::White();
    std::shared_ptr<Material> material;  // until the line paints it
    float turnDuration = 0.4f;
};

// A block of the line: root tagged "Block" with a box trigger, ScoreComponent,
// HitBlock, ColorChanger, TurnOverBlock and TurnOverBlockOnPerfectTransition; child 0
// "Content" with FloatingWaveBlock holding child 0 "Number" (the text, in front) and
// child 1 "View" (the cube, painted through the ColorChanger).
Template MakeBlockTemplate(const BlockLook& look);
