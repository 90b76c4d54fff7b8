#include "player/ScoreComponent.h"

#include <charconv>
#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/render/TextMesh.h"
#include "ui/TextGroupUpdater.h"

namespace {
constexpr float COUNT_DURATION = 0.5f;  // seconds the head's number takes to reach a new count

// The whole text as a decimal int; false for anything else (empty, words, trailing junk).
bool ParseNumber(const std::string& text, int& out) {
    const char* first = text.data();
    const char* last = first + text.size();
    int value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return false;
    out = value;
    return true;
}
}  // namespace

void ScoreComponent::SetScore(int score) {
    _score = score;
    TextGroupUpdater* display = _textGroupUpdater.Get();

    if (gameObject().CompareTag("Player")) {
        if (!display) return;
        // A running count would fight the new one over the display.
        _countTween.Kill();
        // Count on from what is shown now; a display that shows no number counts on from
        // the last value this component wrote.
        ParseNumber(display->GetText(), _shown);
        _countTween = scene()
                          .tweens
                          .DoInt([this] { return _shown; },
                                 [this](int v) {
                                     _shown = v;
                                     if (TextGroupUpdater* d = _textGroupUpdater.Get()) d->SetNumber(v);
                                 },
                                 score, COUNT_DURATION)
                          .SetLink(*this);
        return;
    }

    if (display) {
        display->SetNumber(score);
    } else if (TextMesh* text = gameObject().GetComponentInChildren<TextMesh>()) {
        text->SetNumber(score);
    }
}
