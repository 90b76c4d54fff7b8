#include "track/PerfectTransitionHandler.h"

void PerfectTransitionHandler::HandlePerfectTransition(const HermitianCurve& /*curve*/, const Vector3& /*start*/,
                                                       float /*t*/, float /*period*/) {}
