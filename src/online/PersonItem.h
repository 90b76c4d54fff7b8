// One row of the leaderboard: place (a medal picture for the first three, the number
// otherwise), profile picture, name, country, score and level, and a mark on the
// player's own row. LeaderBoardScroller fills it; the picture comes from AsyncImageDownload.
#pragma once

#include <memory>

#include "platform/Component.h"
#include "platform/Object.h"

class GameObject;
class Label;
class Texture;
class UiImage;
struct PersonInfo;

class PersonItem : public Component {
public:
    // Scene references; any may be none.
    Ref<UiImage> rakingImage;  // places 1 to 3
    Ref<Label> rakingText;     // other places
    std::shared_ptr<Texture> numberOne, numberTwo, numberThree;
    Ref<UiImage> picture;      // keeps the template's picture until one arrives
    Ref<Label> personName;
    Ref<Label> local;          // country
    Ref<Label> score;
    Ref<Label> levelText;
    Ref<GameObject> ownRowMark;  // shown on the logged-in player's own row

    // Names, countries and levels are shown as sent: never read as colour tags.
    void updatePersonInfo(const PersonInfo& info);

    // The row is the logged-in player's own.
    bool isOwnRow() const { return _ownRow; }

private:
    bool _ownRow = false;
};
