/*
 * Flags the owning object when it awakens, and does nothing else.
 */
#include "flow/DontDestroyable.h"

#include "platform/GameObject.h"

void DontDestroyable::Awake() { gameObject().dontDestroyOnLoad = true; }
