// Nothing beyond Button: its events already come in the order the animations need.
#include "ui/AnimatingButton.h"
