#include "platform/Job.h"

// Out of line on purpose: see the declaration.
void JobPromiseBase::Resume(std::coroutine_handle<> h) { h.resume(); }
