/*
 * Fills one row from a PersonInfo in a single pass: place, picture request, texts, then the
 * own-row mark. The picture comes later through a callback, which finds the row again through a
 * Ref. Every widget reference is tested before use, so a row with some of them unset still fills
 * the rest.
 */
#include "online/PersonItem.h"

#include <string>

#include "online/AsyncImageDownload.h"
#include "online/FacebookManager.h"
#include "online/LeaderBoardRecords.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/render/Texture.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiImage.h"

namespace {

void SetPlain(const Ref<Label>& label, const std::string& text) {
    if (Label* l = label.Get()) {
        l->richText = false;
        l->SetText(text);
    }
}

}  // namespace

void PersonItem::updatePersonInfo(const PersonInfo& info) {
    // Points at the member instead of copying the shared_ptr; null means no medal. Rank 2 picks
    // numberTwo, while rank 4, or 0, shows the number.
    const std::shared_ptr<Texture>* medal = info.rank == 1   ? &numberOne
                                            : info.rank == 2 ? &numberTwo
                                            : info.rank == 3 ? &numberThree
                                                             : nullptr;
    if (UiImage* image = rakingImage.Get()) {
        image->gameObject().SetActive(medal != nullptr);
        if (medal) image->sprite = *medal;
    }
    if (Label* text = rakingText.Get()) {
        text->gameObject().SetActive(medal == nullptr);
        if (!medal) text->SetNumber(info.rank);
    }

    if (!info.head.empty()) {
        if (AsyncImageDownload* loader = AsyncImageDownload::Instance) {
            // The row may be destroyed before the picture arrives, so the callback holds a Ref and
            // tests it, not a bare this.
            Ref<PersonItem> self(this);
            loader->SetAsyncImage(
                info.head,
                [self](std::shared_ptr<Texture> picture) {
                    PersonItem* row = self.Get();
                    UiImage* image = row ? row->picture.Get() : nullptr;
                    if (!picture || !image) return;  // the row keeps what it shows
                    image->sprite = std::move(picture);
                    image->color = Color::White();
                    image->SetEnabled(true);
                },
                true);
        } else {
            Log::Info("PersonItem: no picture loader in the scene; the row keeps its picture");
        }
    }

    SetPlain(personName, info.name);
    SetPlain(local, info.country);
    if (Label* s = score.Get()) s->SetNumber(info.grade);
    // Level "7" reads "LEVEL 7"; an empty level clears the label.
    SetPlain(levelText, info.level.empty() ? std::string() : "LEVEL " + info.level);

    // An empty id is ruled out first, so it cannot match an empty userID.
    _ownRow = !info.facebookId.empty() && FacebookManager::userID && info.facebookId == *FacebookManager::userID;
    if (GameObject* mark = ownRowMark.Get()) mark->SetActive(_ownRow);
}
