#include "platform/Object.h"

Object::~Object() {
    if (_anchor) {
        if (_anchor->refs == 0) {
            delete _anchor;
        } else {
            _anchor->target = nullptr;
        }
    }
}

Object::Anchor* Object::AnchorForRef() const {
    if (!_anchor) _anchor = new Anchor{const_cast<Object*>(this), 0};
    return _anchor;
}
