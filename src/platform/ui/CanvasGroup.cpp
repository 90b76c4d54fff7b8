// A common alpha and input switch for a UI subtree; the fields are the whole contract.
#include "platform/ui/CanvasGroup.h"
