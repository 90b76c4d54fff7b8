#include "scene/TrackScenery.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Transform.h"

void TrackScenery::Awake() {
    Transform& t = transform();
    _posts.reserve(static_cast<std::size_t>(t.childCount()));
    for (int i = 0; i < t.childCount(); ++i) {
        Transform* child = t.GetChild(i);
        const std::string& name = child->gameObject().name;
        if (name == "Floor") {
            _floor = child;
        } else if (name == "CentreStrip") {
            _strip = child;
        } else {
            _posts.push_back(child);
        }
    }
}

void TrackScenery::LateUpdate() {
    if (!holder) return;
    const float y = holder->position().y;
    if (_floor) _floor->localPosition.y = y;
    if (_strip) _strip->localPosition.y = y;
    const float lowest = y - behind;
    if (!(span > 0.0f)) return;
    for (Transform* post : _posts) {
        // In one step, not span by span: a long jump of the camera (or a float too large
        // for span to change it) would make a loop run on and on.
        float& py = post->localPosition.y;
        if (py < lowest) py += span * std::ceil((lowest - py) / span);
    }
}
