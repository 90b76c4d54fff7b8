// The auto-breaker power-up, added to the player object while it lasts: block hits are
// free. For now only its presence counts; the power-up comes with the track.
#pragma once

#include "platform/Component.h"

class AutoBreakerComponent : public Component {};
