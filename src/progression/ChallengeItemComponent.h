// Holds the skin record of one shop entry. The entry's challenge component reads the
// record from here at its first frame and works on it in place; the catalogue or the
// shop builder fills it.
#pragma once

#include "platform/Component.h"
#include "progression/ChallengeItem.h"

class ChallengeItemComponent : public Component {
public:
    ChallengeItem challengeItem;
};
