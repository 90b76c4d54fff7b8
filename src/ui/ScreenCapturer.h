// The development builds' screenshot tool for store images: F12 (or anything setting
// `shoot`) saves the next finished frame to "ScreenShots/<prefix>_<width>x<height>.png"
// in the data folder, overwriting a shot of the same name. Failures are logged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"

class ScreenCapturer : public Component {
public:
    static constexpr const char* FOLDER = "ScreenShots";

    bool shoot = false;            // a request; cleared when taken
    std::string prefix = "store";  // only letters, digits, '_' and '-', so a shot stays in the folder

    // The data-folder relative name for a screen size, e.g. "ScreenShots/store_1080x1920.png".
    static std::string FileName(std::string_view prefix, int width, int height);
    static bool IsSafePrefix(std::string_view prefix);

    // The file the last shot went to; empty until one was written.
    const std::string& lastSavedPath() const { return _lastSavedPath; }
    int shotsSaved() const { return _saved; }

    void Update() override;

private:
    Sequence SaveAtEndOfFrame();
    void Save();

    std::vector<std::uint8_t> _pixels;
    std::string _lastSavedPath;
    int _saved = 0;
};
