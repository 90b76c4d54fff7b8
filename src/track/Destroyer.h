// Hides its object when something with one of its tags touches it: every renderer of
// the object and its children and its first collider go off. Reset() brings them back;
// the collectible generator calls it on every collectible it places.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"

class Collider2D;

class Destroyer : public Component {
public:
    std::vector<std::string> tags;  // scene; empty: nothing hides it

    void OnTriggerEnter2D(Collider2D& other) override;
    void Reset();

private:
    void SetShown(bool shown);
};
