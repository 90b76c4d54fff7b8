// The vibration back end the game's vibration manager calls: one default vibration,
// short. SdlControllerHaptics rumbles a game controller; NullHaptics only counts.
// Reached through Haptics::Get(). Main thread only.
#pragma once

class IHaptics {
public:
    IHaptics() = default;
    // Uninstalls itself if it is the installed one (see Haptics).
    virtual ~IHaptics();
    IHaptics(const IHaptics&) = delete;
    IHaptics& operator=(const IHaptics&) = delete;

    // The default vibration; does nothing when there is nothing to vibrate.
    virtual void Vibrate() = 0;
    // Whether a Vibrate now would be felt.
    virtual bool available() = 0;
};
