// Templates of the track's objects as the scene makes them; tests build the same.
#pragma once

#include <memory>

#include "platform/MathTypes.h"
#include "platform/Scene.h"

class Material;

struct BlockLook {
    float size = 1.6f;             // edge of the cube
    // Edge of the square trigger the swings are judged against. A little smaller than
    // the cube, so that a swing aimed at a gap gets through it.
    float colliderSize = 1.6f;
    float numberSize = 0.55f;      // height of the number's capitals
    Color numberColor = Color::White();
    std::shared_ptr<Material> material;  // until the line paints it
    float turnDuration = 0.4f;
    // The auto-breaker's marks: a "PlayerTap" line across the lanes this far before the
    // block (where a swing must start to go through it) and a "PlayerNear" band over it.
    float tapZoneLead = 2.6f;
    float zoneWidth = 7.0f;
};

// A block of the line: root tagged "Block" with a box trigger, ScoreComponent,
// HitBlock, ColorChanger, TurnOverBlock and TurnOverBlockOnPerfectTransition; child 0
// "Content" with FloatingWaveBlock holding child 0 "Number" (the text, in front) and
// child 1 "View" (the cube, painted through the ColorChanger); children 1 and 2 are the
// auto-breaker's "TapZone" and "NearZone".
Template MakeBlockTemplate(const BlockLook& look);
