#include "platform/haptics/NullHaptics.h"

// Everything is inline; the file keeps the one-class-one-pair layout.
