#include "platform/Object.h"

Object::~Object() {
    if (_anchor->refs == 0) {
        delete _anchor;
    } else {
        _anchor->target = nullptr;
    }
}
