/*
 * Wraps captured pixels in an SDL surface to write them as a PNG, and builds numbered file names
 * for a series of frames.
 */
#include "platform/render/ScreenCapture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>

namespace ScreenCapture {

bool SavePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u) {
        error = "no pixels to write";
        return false;
    }
    // The surface borrows the pixels, so rgba must outlive it and freeing it leaves them alone.
    // SDL takes a non-const pointer, hence the cast.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = std::string("cannot wrap the pixels: ") + SDL_GetError();
        return false;
    }
    const int rc = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (rc != 0) {
        error = "cannot write '" + path + "': " + IMG_GetError();
        return false;
    }
    return true;
}

std::string FramePath(const std::string& path, int frame, bool several) {
    if (!several) return path;
    char suffix[24];
    // Four digits is a minimum: frame 12345 keeps all five.
    std::snprintf(suffix, sizeof suffix, "-%04d", frame);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "out.d/shot" with frame 30 becomes
    // "out.d/shot-0030".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace ScreenCapture
