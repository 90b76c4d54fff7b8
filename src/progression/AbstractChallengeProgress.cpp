#include "progression/AbstractChallengeProgress.h"

Event<const ChallengeItem&> AbstractChallengeProgress::OnSelectSkin;
Event<const ChallengeItem&> AbstractChallengeProgress::OnItemUnlocked;
