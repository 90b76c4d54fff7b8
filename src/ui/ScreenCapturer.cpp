/*
 * Turns a request flag into a PNG in two stages: Update consumes the flag and starts a sequence,
 * which waits for the end of the frame and calls Save. Save checks the prefix, data folder, pixels
 * and target folder in turn and returns at the first failure, so the saved path and count change
 * only after a file was written.
 */
#include "ui/ScreenCapturer.h"

#if PELMORA_DEVELOPMENT_BUILD

#include "platform/DataFolder.h"
#include "platform/FileSystem.h"
#include "platform/FrameRenderer.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/render/ScreenCapture.h"

std::string ScreenCapturer::FileName(std::string_view prefix, int width, int height) {
    std::string name = std::string(FOLDER) + "/";
    name += prefix;
    name += "_" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    return name;
}

// An empty prefix passes too and gives a name such as "_1080x1920.png".
bool ScreenCapturer::IsSafePrefix(std::string_view prefix) {
    for (char c : prefix) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void ScreenCapturer::Update() {
    if (scene().input.GetKeyDown(KeyCode::F12)) shoot = true;
    if (!shoot) return;
    // Cleared before the sequence starts, so one request gives one attempt even when Save fails.
    shoot = false;
    // The frame is complete only after rendering (and before the window swaps it away).
    StartSequence(SaveAtEndOfFrame());
}

Sequence ScreenCapturer::SaveAtEndOfFrame() {
    co_await WaitForEndOfFrame{};
    Save();
}

void ScreenCapturer::Save() {
    if (!IsSafePrefix(prefix)) {
        Log::Error("ScreenCapturer: prefix '%s' refused: only letters, digits, '_' and '-'", prefix.c_str());
        return;
    }
    const std::string folder = DataFolder::Path();
    if (folder.empty()) {
        Log::Error("ScreenCapturer: no data folder, screenshot not saved");
        return;
    }
    IFrameRenderer* renderer = scene().renderer;
    const int width = scene().input.screenWidth(), height = scene().input.screenHeight();
    // The same width and height go to the pixel read, the file name and the PNG, so the three
    // agree. The member buffer can be reused by the next shot.
    if (!renderer || !renderer->ReadPixels(width, height, _pixels)) {
        Log::Error("ScreenCapturer: no frame to capture (%dx%d)", width, height);
        return;
    }
    std::string error;
    if (!FileSystem::Default().MakeFolders(folder + "/" + FOLDER, error)) {
        Log::Error("ScreenCapturer: cannot make the screenshot folder: %s", error.c_str());
        return;
    }
    const std::string path = folder + "/" + FileName(prefix, width, height);
    if (!ScreenCapture::SavePng(path, _pixels, width, height, error)) {
        Log::Error("ScreenCapturer: %s", error.c_str());
        return;
    }
    _lastSavedPath = path;
    ++_saved;
    Log::Info("ScreenCapturer: saved %s", path.c_str());
}

#endif  // PELMORA_DEVELOPMENT_BUILD
