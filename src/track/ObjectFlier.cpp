#include "track/ObjectFlier.h"

#include "platform/GameObject.h"
#include "platform/ObjectPool.h"
#include "platform/Scene.h"

void ObjectFlier::Start() {
    TweenManager& tweens = scene().tweens;
    Transform& t = transform();
    // z stays where it was made: only the view's plane is crossed.
    tweens.DoLocalMoveX(t, targetLocalPosition.x, FLY_DURATION);
    tweens.DoLocalMoveY(t, targetLocalPosition.y, FLY_DURATION);
    tweens.DoScale(t, targetScale, FLY_DURATION).OnComplete([this] { ObjectPool::Release(gameObject()); });
}
