/*
 * Tells Haptics to drop a back end that is being destroyed.
 */
#include "platform/haptics/IHaptics.h"

#include "platform/haptics/Haptics.h"

IHaptics::~IHaptics() { Haptics::Forget(*this); }
