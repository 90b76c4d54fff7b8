/*
 * Passes Turn a constant step each frame, 1.6 for a rotateSpeed of 100.
 */
#include "ui/VideoLoadingCircle.h"

void VideoLoadingCircle::Update() { Turn(rotateSpeed * FIXED_FRAME_TIME); }
