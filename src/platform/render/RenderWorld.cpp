#include "platform/render/RenderWorld.h"

RenderWorld::RenderWorld() {
    // Room for a busy scene up front, so objects toggling on and off never allocate.
    _cameras.reserve(8);
    _meshes.reserve(1024);
    _sprites.reserve(256);
    _texts.reserve(256);
    _particles.reserve(64);
}
