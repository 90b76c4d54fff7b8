#include "online/FirebaseManager.h"

FirebaseManager& FirebaseManager::Instance() {
    static FirebaseManager instance;
    return instance;
}
