#include "progression/ChallengeItemComponent.h"
