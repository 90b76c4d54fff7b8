/*
 * Keeps the rows on screen in step with the newest rank list answer. Awake and the reloads go
 * through RequestRankList, which numbers each request, and an answer that is still current reaches
 * ShowAnswer, which builds rows or shows an error. Awake only asks; the OnEnable after it shows
 * the loading state, and isFromAwake tells that OnEnable not to ask again.
 */
#include "online/LeaderBoardScroller.h"

#include <optional>

#include "online/LeaderBoardMenu.h"
#include "online/LeaderBoardModel.h"
#include "online/PersonItem.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "ui/BackButton.h"

namespace {

void SetActive(const Ref<GameObject>& go, bool active) {
    if (GameObject* g = go.Get()) g->SetActive(active);
}

// Places a new row under content: top-centre anchored, its middle at y.
void Place(GameObject& row, float y) {
    row.transform().localScale = Vector3(1.0f);
    if (RectTransform* rt = row.GetComponent<RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0.5f, 1.0f};
        rt->anchoredPosition = {0.0f, y};
    }
}

float RowHeight(GameObject& row, int fallback) {
    const RectTransform* rt = row.GetComponent<RectTransform>();
    return rt ? rt->sizeDelta.y : static_cast<float>(fallback);
}

}  // namespace

void LeaderBoardScroller::Awake() {
    isFromAwake = true;
    itemList.clear();
    RequestRankList(&LeaderBoardScroller::TopTenResult);
}

void LeaderBoardScroller::OnEnable() {
    if (ScrollRect* view = leaderBoardScrollView.Get()) view->SetScrollOffset(0.0f);
    ShowLoading(true);
    SetActive(errorView, false);
    if (!isFromAwake) RefreshPersonInfo();
    // The handle guards against adding the listener twice. The lambda holds a bare this, so
    // OnDisable has to remove it, and clearing the handle there lets the next showing add it
    // again.
    if (!_backKeyHandle) _backKeyHandle = BackButton::listeners.Add([this] { OnBackKey(); }, this);
    isFromAwake = false;
}

void LeaderBoardScroller::OnDisable() {
    BackButton::listeners.Remove(_backKeyHandle);
    _backKeyHandle = {};
    isFromAwake = false;
}

void LeaderBoardScroller::OnApplicationQuit() { DestroyAllItems(); }

void LeaderBoardScroller::OnBackKey() {
    if (LeaderBoardMenu* menu = leaderBoardMenu.Get()) {
        menu->CloseLeaderBoard();
    } else {
        gameObject().SetActive(false);
    }
}

void LeaderBoardScroller::Refresh() {
    ShowLoading(true);
    SetActive(errorView, false);
    RefreshPersonInfo();
}

void LeaderBoardScroller::RefreshPersonInfo() {
    // Rows go before the request is sent, so a reload that fails has no old list left to show.
    DestroyAllItems();
    RequestRankList(&LeaderBoardScroller::RefreshUI);
}

void LeaderBoardScroller::RequestRankList(void (LeaderBoardScroller::*answer)(bool, const std::string&)) {
    const unsigned request = ++_request;
    // The answer may come after this component is gone, so the callback keeps a Ref and looks it
    // up again instead of capturing this.
    Ref<LeaderBoardScroller> self(this);
    LeaderBoardModel::Instance().GetRankList([self, request, answer](bool success, const std::string& text) {
        LeaderBoardScroller* scroller = self.Get();
        // A reload asked for since makes this answer stale (a late failure must not
        // cover a list that came back in the meantime).
        if (!scroller || request != scroller->_request) return;
        (scroller->*answer)(success, text);
    });
}

void LeaderBoardScroller::TopTenResult(bool success, const std::string& text) { ShowAnswer(success, text); }

void LeaderBoardScroller::RefreshUI(bool success, const std::string& text) { ShowAnswer(success, text); }

void LeaderBoardScroller::ShowAnswer(bool success, const std::string& text) {
    ShowLoading(false);
    std::optional<std::vector<PersonInfo>> persons;
    // persons stays empty when the request failed or the text is no rank list, and both end in
    // ERROR_FAILED. A valid list with nobody in it holds a value and gives ERROR_EMPTY.
    if (success) persons = LeaderBoardModel::Instance().GetPersons(text);
    if (!success) Log::Info("LeaderBoardScroller: the rank list did not come: %s", text.c_str());
    if (success && !persons) Log::Error("LeaderBoardScroller: the rank list answer is no rank list");
    if (persons && !persons->empty()) {
        CreateTopTenItems(*persons);
        return;
    }
    DestroyAllItems();
    ShowError(persons ? ERROR_EMPTY : ERROR_FAILED);
}

void LeaderBoardScroller::CreateTopTenItems(const std::vector<PersonInfo>& persons) {
    DestroyAllItems();
    if (persons.empty() || !personItem) return;
    RectTransform* parent = content.Get();
    Transform* under = parent ? &parent->transform() : &transform();
    // y is the middle of the latest row and falls as rows are added. With templateY 0 and heights
    // 200 and 100, the first row sits at -200 and the second at -200 - 0.5 * (200 + 100) = -350.
    float y = templateY;
    float previousHeight = 0.0f;
    bool first = true;
    for (const PersonInfo& person : persons) {
        GameObject& row = scene().Instantiate(personItem, under);
        const float height = RowHeight(row, itemHeight);
        // One row height below the previous row; the first one below the template.
        y -= first ? height : 0.5f * (previousHeight + height);
        first = false;
        previousHeight = height;
        Place(row, y);
        itemList.emplace_back(&row);
        if (PersonItem* item = row.GetComponent<PersonItem>()) item->updatePersonInfo(person);
    }
    if (itemNullPerson) {
        GameObject& blank = scene().Instantiate(itemNullPerson, under);
        const float height = RowHeight(blank, itemHeight);
        Place(blank, y - 0.5f * (previousHeight + height));
        itemList.emplace_back(&blank);
    }
    // itemList counts the blank row too, and one more height is added: three persons and a blank
    // at itemHeight 200 give 200 * (4 + 1) = 1000.
    if (parent) parent->sizeDelta.y = static_cast<float>(itemHeight) * static_cast<float>(itemList.size() + 1);
}

void LeaderBoardScroller::DestroyAllItems() {
    for (const Ref<GameObject>& row : itemList) {
        // A row may already have been destroyed elsewhere, in which case its Ref gives null and is
        // skipped.
        if (GameObject* go = row.Get()) scene().Destroy(*go);
    }
    itemList.clear();
}

void LeaderBoardScroller::ShowLoading(bool loading) {
    SetActive(loadingImage, loading);
    SetActive(loadingText, loading);
    // The list is hidden for as long as the loading state shows; ending it brings the list back
    // even when an error follows.
    if (ScrollRect* view = leaderBoardScrollView.Get()) view->gameObject().SetActive(!loading);
}

void LeaderBoardScroller::ShowError(const char* message) {
    if (Label* label = errorText.Get()) label->SetText(message);
    SetActive(errorView, true);
}
