// A coloured or textured UI rectangle with horizontal fill.
#include "platform/ui/UiImage.h"

#include <algorithm>

void UiImage::FillRect(float x, float width, float fill, float& outX, float& outWidth) {
    outX = x;
    outWidth = width * std::clamp(fill, 0.0f, 1.0f);
}
