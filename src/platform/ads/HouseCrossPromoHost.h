// The cross-promotion SDK's foothold in the scene: an object "HouseCrossPromoHost"
// whose Update hands the SDK's finished work (configuration, adverts, pictures) to the
// game on the main thread, inside a frame. Made by HouseCrossPromoSdk in
// Scene::Current() when it first needs one; either may go first.
#pragma once

#include "platform/Component.h"

class HouseCrossPromoSdk;

class HouseCrossPromoHost : public Component {
public:
    static constexpr const char* OBJECT_NAME = "HouseCrossPromoHost";

    HouseCrossPromoSdk* sdk = nullptr;  // cleared by the SDK's destructor

    void Update() override;
    void OnDestroy() override;
};
