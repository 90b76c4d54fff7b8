// Paints an account's profile picture: a 128 x 128 PNG with two hues and a mirrored 5 x 5
// cell pattern drawn from the SHA-256 of the user id, in a rounded frame. Deterministic, so
// IdentityService paints it again on each request instead of keeping a copy.
#pragma once

#include <string>

class AvatarPainter {
public:
    static constexpr int SIZE = 128;
    static constexpr int CELLS = 5;

    // The PNG file's bytes for userId.
    static std::string Paint(const std::string& userId);
};
