// The test binary's one copy of the counting global operator new.
#define PELMORA_ALLOCATION_COUNTER_IMPLEMENTATION
#include "support/AllocationCounter.h"
