/*
 * Runs two things side by side: Update places the marker from its target and the camera holder,
 * while Start's fade decides how long it lives. The fade's end, or a plain timer when there is no
 * sprite, releases the object. Awake saves the sprite's colour and OnEnable puts it back, since
 * the fade leaves the alpha at 0.
 */
#include "track/ObstacleFollower.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

void ObstacleFollower::Awake() {
    _warningSprite = gameObject().GetComponentInChildren<SpriteRenderer>(true);
    if (const SpriteRenderer* s = _warningSprite.Get()) _builtColor = s->color;
}

void ObstacleFollower::OnEnable() {
    if (SpriteRenderer* s = _warningSprite.Get()) s->color = _builtColor;
}

void ObstacleFollower::Start() {
    const Camera* camera = Camera::main(scene());
    _cameraHolder = camera ? camera->transform().parent() : nullptr;
    if (!_cameraHolder) Log::Error("ObstacleFollower: no main camera with a holder; the marker stays put");
    _warningSprite = gameObject().GetComponentInChildren<SpriteRenderer>(true);

    // The marker goes after its fade whether or not it has a sprite to fade.
    if (!_warningSprite) {
        Invoke([this] { ObjectPool::Release(gameObject()); }, fadeDuration);
        return;
    }
    scene()
        .tweens
        .DoAlpha(
            [this] {
                // The sprite is looked up at each step, so the fade still runs on to its release
                // if the sprite goes away first.
                const SpriteRenderer* s = _warningSprite.Get();
                return s ? s->color : Color::Clear();
            },
            [this](Color c) {
                if (SpriteRenderer* s = _warningSprite.Get()) s->color = c;
            },
            0.0f, fadeDuration)
        .SetEase(Ease::InQuad)
        .SetLink(*this)
        .SetTarget(this)
        .OnComplete([this] { ObjectPool::Release(gameObject()); });
}

void ObstacleFollower::Update() {
    const GameObject* obstacle = target.Get();
    const Transform* holder = _cameraHolder.Get();
    if (!obstacle || !holder) return;
    const Vector3 at = obstacle->transform().position();
    Transform& t = transform();
    Vector3 p = t.position();
    p.x = at.x > 0.0f ? obstacleOffsetX : -obstacleOffsetX;
    // The lower of the two heights wins: with the holder at y 10 and an offset of 8, an obstacle
    // at 25 keeps the marker at 18 and one at 16 takes it to 16, each plus obstacleOffsetY.
    p.y = std::min(at.y, holder->position().y + cameraHolderOffsetY) + obstacleOffsetY;
    t.SetPosition(p);
}
