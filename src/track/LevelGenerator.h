// A marker on the game manager with no behaviour of its own.
#pragma once

#include "platform/Component.h"

class LevelGenerator : public Component {};
