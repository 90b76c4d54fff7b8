// The look of the track around the play: a floor and a centre strip that keep pace
// with the camera holder, and rows of posts along both edges recycled ahead of the
// view, so the climb reads as motion before the block line exists. Its children are
// made by the scene: "Floor", "CentreStrip", then the posts in rows. Allocation free.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

class Transform;

class TrackScenery : public Component {
public:
    Ref<Transform> holder;  // the camera holder
    float span = 0.0f;      // length of track the post rows cover, end to end
    float behind = 0.0f;    // a post this far below the holder moves to the front

    void Awake() override;
    void LateUpdate() override;

private:
    std::vector<Transform*> _posts;
    Transform* _floor = nullptr;
    Transform* _strip = nullptr;
};
