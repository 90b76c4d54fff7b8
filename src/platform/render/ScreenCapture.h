// Writes captured frames as PNG files: the shared end of the --screenshot run mode and
// of the in-game screenshot tool. Pixels come from GlRenderer::ReadPixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ScreenCapture {

// rgba: width * height * 4 bytes, row 0 at the top. False with a message in error.
bool SavePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error);

// The file for one of several captured frames: "shot.png" and frame 30 give
// "shot-0030.png"; with a single frame the path is used as it is.
std::string FramePath(const std::string& path, int frame, bool several);

}  // namespace ScreenCapture
