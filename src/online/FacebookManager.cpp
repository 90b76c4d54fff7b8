#include "online/FacebookManager.h"

FacebookManager* FacebookManager::instance = nullptr;

void FacebookManager::Awake() { instance = this; }

void FacebookManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}
