#include "platform/Object.h"

#include <new>

namespace {

struct FreeAnchor {
    FreeAnchor* next;
};

// Freed anchors of this thread. Refs held by statics are released after the thread's
// objects are gone, so the list says when it has been torn down (a trivial flag outlives it).
thread_local bool g_anchorsTornDown = false;
struct AnchorShelf {
    FreeAnchor* free = nullptr;
    ~AnchorShelf() {
        g_anchorsTornDown = true;
        while (FreeAnchor* a = free) {
            free = a->next;
            ::operator delete(a);
        }
    }
};
thread_local AnchorShelf g_anchors;

}  // namespace

void* Object::Anchor::operator new(std::size_t size) {
    static_assert(sizeof(Anchor) >= sizeof(FreeAnchor));
    if (!g_anchorsTornDown && g_anchors.free) {
        FreeAnchor* a = g_anchors.free;
        g_anchors.free = a->next;
        return a;
    }
    return ::operator new(size);
}

void Object::Anchor::operator delete(void* p) noexcept {
    if (g_anchorsTornDown) {
        ::operator delete(p);
        return;
    }
    auto* a = static_cast<FreeAnchor*>(p);
    a->next = g_anchors.free;
    g_anchors.free = a;
}

Object::~Object() {
    if (_anchor->refs == 0) {
        delete _anchor;
    } else {
        _anchor->target = nullptr;
    }
}
