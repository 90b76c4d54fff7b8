/*
 * Lays out a hidden development panel of ad buttons and joins it to a tester component. One table
 * drives the buttons: each row supplies a name, a caption, a colour and the tester method that a
 * click runs. The tester is given the ad facade, the status label and the panel object, so it can
 * reach the panel while that is inactive. Callers need the same development-build guard, since the
 * function does not exist otherwise.
 */
#include "scene/AdsTesterBuilder.h"

#if PELMORA_DEVELOPMENT_BUILD

#include "ads/AdsManager.h"
#include "ads/AdsTester.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "scene/SceneKit.h"
#include "ui/AnimatingButton.h"

using namespace kit;

AdsTester& BuildAdsTester(Scene& scene, Transform& root, AdsManager& ads) {
    // The tester sits on an always-active holder so that F9 reaches it while the panel is shut.
    RectTransform& holder = Full(scene, "AdsTester", root);
    auto& tester = holder.gameObject().AddComponent<AdsTester>();
    tester.adsManager = &ads;

    RectTransform& card = Card(scene, "AdsTesterPanel", holder.transform(), {0.5f, 0.5f}, {0, 0}, {900, 1180}, 0.97f);
    Fill(card, WithAlpha(CARD, 0.0f), 0.0f, true);  // taps on the panel stay off the game
    Transform& c = card.transform();
    Text(scene, "Title", c, "<b>AD TESTER</b>", {0.5f, 1}, {0, -80}, 860, 64, YELLOW);

    struct Entry {
        const char* name;
        const char* caption;
        void (AdsTester::*action)();
        Color color;
    };
    // Each row carries a member function pointer, so a new action takes one more row and enough
    // free height on the card.
    const Entry entries[] = {
        {"RequestBanner", "REQUEST BANNER", &AdsTester::RequestBanner, TRACK},
        {"ShowBanner", "SHOW BANNER", &AdsTester::ShowBanner, BLUE},
        {"RequestInterstitial", "REQUEST INTERSTITIAL", &AdsTester::RequestInterstitial, TRACK},
        {"ShowInterstitial", "SHOW INTERSTITIAL", &AdsTester::ShowInterstitial, BLUE},
        {"RequestRewardedVideo", "REQUEST VIDEO", &AdsTester::RequestRewardedVideo, TRACK},
        {"ShowRewardedVideo", "SHOW VIDEO", &AdsTester::ShowRewardedVideo, GREEN},
    };
    float y = -190.0f;
    for (const Entry& e : entries) {
        AnimatingButton& button = PillButton(scene, e.name, c, {0.5f, 1}, {0, y}, {720, 110}, e.color, e.caption, 40, INK);
        button.onClick.Subscribe(&tester, e.action);
        // A step of 135 less the button height of 110 leaves a gap of 25; the six rows run from
        // -190 down to -865.
        y -= 135.0f;
    }
    Label& status = Text(scene, "Status", c, "", {0.5f, 0}, {0, 130}, 840, 34, MUTED);
    status.wrap = true;
    status.gameObject().GetComponent<RectTransform>()->sizeDelta.y = 180.0f;
    tester.statusLabel = &status;
    tester.panel = &card.gameObject();
    card.gameObject().SetActive(false);
    return tester;
}

#endif  // PELMORA_DEVELOPMENT_BUILD
