// For templates of pooled objects in tests: appends each hand-out of its object (one per
// Take, none while the pool fills) to a list, as tests of per-use objects once listed
// each instantiation. An entry reads as none once that use is over.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/ObjectPool.h"

class TakenRecorder : public Component {
public:
    std::vector<ObjectPool::Lease>* taken = nullptr;

    void OnEnable() override {
        // Filling wakes the object before the pool owns it; only hand-outs count.
        if (taken && gameObject().pool()) taken->emplace_back(&gameObject());
    }
};
