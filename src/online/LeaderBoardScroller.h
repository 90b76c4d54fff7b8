// The leaderboard screen's list: asks LeaderBoardModel for the rank list when the screen
// is made and again on every later showing, shows a loading state, then one PersonItem
// row per person and a blank row, or the error view. On the screen object; the screen's
// refresh control calls Refresh and the back key closes it through LeaderBoardMenu.
#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Object.h"
#include "platform/Scene.h"

class GameObject;
class Label;
class LeaderBoardMenu;
class RectTransform;
class ScrollRect;
struct PersonInfo;

class LeaderBoardScroller : public Component {
public:
    static constexpr const char* ERROR_FAILED = "Cannot load the leaderboard. Check your connection and try again.";
    static constexpr const char* ERROR_EMPTY = "No scores yet. Be the first!";

    // Scene references; any may be none.
    Ref<ScrollRect> leaderBoardScrollView;
    Ref<RectTransform> content;  // parent of the rows, anchored to the view's top
    // The row template (its root carries a RectTransform and a PersonItem) and the blank
    // row that ends the list. Templates are factories here, so there is no template
    // object to show or hide.
    Template personItem;
    Template itemNullPerson;
    // Where the template sits in content: the first row goes one row height below it.
    float templateY = 0.0f;
    Ref<GameObject> loadingImage, loadingText;
    Ref<GameObject> errorView;
    Ref<Label> errorText;  // what the error view says: a failure or an empty list
    Ref<LeaderBoardMenu> leaderBoardMenu;  // closes the screen; none: the object goes off

    int itemHeight = 200;
    std::vector<Ref<GameObject>> itemList;  // the rows made so far, in display order
    bool isFromAwake = false;

    // The refresh control.
    void Refresh();
    // Answers of GetRankList: the one made at creation, and the reloads.
    void TopTenResult(bool success, const std::string& text);
    void RefreshUI(bool success, const std::string& text);
    void CreateTopTenItems(const std::vector<PersonInfo>& persons);
    // Destroys every row, then asks for the list with RefreshUI as the answer.
    void RefreshPersonInfo();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationQuit() override;

private:
    void RequestRankList(void (LeaderBoardScroller::*answer)(bool, const std::string&));
    void ShowAnswer(bool success, const std::string& text);
    void ShowLoading(bool loading);
    void ShowError(const char* message);
    void DestroyAllItems();
    void OnBackKey();

    EventHandle _backKeyHandle;
    unsigned _request = 0;  // the latest request: an older answer coming later is dropped
};
