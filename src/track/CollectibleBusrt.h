// The ball a collectible bursts into when eaten. For now a marker the guide manager is
// handed; the burst comes with the collectibles.
#pragma once

#include "platform/Component.h"

class CollectibleBusrt : public Component {};
