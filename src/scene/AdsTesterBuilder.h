// The development ad panel (F9) on the canvas: six buttons for the banner, the
// interstitial and the rewarded video, and a status label, bound to the ad facade.
// Development builds only.
#pragma once

class AdsManager;
class AdsTester;
class Scene;
class Transform;

AdsTester& BuildAdsTester(Scene& scene, Transform& root, AdsManager& ads);
