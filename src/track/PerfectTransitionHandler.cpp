#include "track/PerfectTransitionHandler.h"

void PerfectTransitionHandler::Start() {}
void PerfectTransitionHandler::HandlePerfectTransition(const HermitianCurve&, const Vector3&, float, float) {}
void PerfectTransitionHandler::CalculatePerfectTransition(const Vector3&, const HermitianCurve&) {}
void PerfectTransitionHandler::SimulatePerfectTransition(float, float, float, const HermitianCurve&, const Vector3&) {}
void PerfectTransitionHandler::StartPerfectTransition(float) {}
