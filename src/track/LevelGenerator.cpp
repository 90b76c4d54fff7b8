#include "track/LevelGenerator.h"
