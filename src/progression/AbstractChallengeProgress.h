// Base of the skin challenges. For now the class-wide announcements the snake listens
// to; the challenges themselves come with the skins.
#pragma once

#include "platform/Event.h"
#include "progression/ChallengeItem.h"

class AbstractChallengeProgress {
public:
    // The selected skin (class-wide: listeners must unsubscribe when they go).
    static Event<const ChallengeItem&> OnSelectSkin;
    static Event<const ChallengeItem&> OnItemUnlocked;
};
