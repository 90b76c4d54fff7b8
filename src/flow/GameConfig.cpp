#include "flow/GameConfig.h"

GameConfig* GameConfig::THIS = nullptr;

void GameConfig::Awake() { THIS = this; }

void GameConfig::OnDestroy() {
    // A static that outlived its scene would dangle.
    if (THIS == this) THIS = nullptr;
}
