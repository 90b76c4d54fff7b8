// The warning marker of one obstacle: waits at a fixed height in the view on the
// obstacle's side until the obstacle comes down to it, then rides with it, fading out
// meanwhile; goes back to its pool when faded. Handed out per obstacle by
// ObstacleGenerator's pool, each time with the colour the template built.
#pragma once

#include "platform/Component.h"
#include "platform/MathTypes.h"
#include "platform/Object.h"

class GameObject;
class SpriteRenderer;
class Transform;

class ObstacleFollower : public Component {
public:
    // The obstacle followed; a pooled object, so it may be retired or placed anew while
    // the marker fades, and the marker keeps to it. None: the marker stays where it is.
    Ref<GameObject> target;
    float obstacleOffsetX = 2.0f;       // scene: |x| of the marker, on the obstacle's side
    float obstacleOffsetY = 0.0f;       // scene: above the obstacle or the wait height
    float cameraHolderOffsetY = 8.0f;   // scene: wait height above the camera holder
    float fadeDuration = 1.5f;          // scene, seconds

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    Ref<Transform> _cameraHolder;
    Ref<SpriteRenderer> _warningSprite;
    Color _builtColor = Color::White();
};
