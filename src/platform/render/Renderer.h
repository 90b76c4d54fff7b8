// Base of everything that draws (meshes, sprites, 3D text, particles), so that game code
// can switch all the drawing of an object on or off without naming each kind.
#pragma once

#include "platform/Component.h"

class GameObject;

class Renderer : public Component {};

// Every renderer of object and of its descendants, active or not. Allocation free.
void SetRenderersEnabled(GameObject& object, bool enabled);
