#include "platform/web/BrowserTextInput.h"

#include <emscripten/emscripten.h>

#include "platform/Input.h"

namespace {

Input* g_input = nullptr;

// The box keeps one space before the caret, so a phone keyboard's backspace has something
// to delete (an empty box sends it nowhere); whatever else it holds after an edit is new
// text. Key events stop at the box, so SDL's window listeners do not see them too; the
// back key (Escape) goes on to the game.
EM_JS(void, ShowTextBox, (), {
    let box = document.getElementById('pelmora-text');
    if (!box) {
        box = document.createElement('input');
        box.id = 'pelmora-text';
        box.type = 'text';
        box.setAttribute('autocomplete', 'off');
        box.setAttribute('autocorrect', 'off');
        box.setAttribute('autocapitalize', 'off');
        box.setAttribute('spellcheck', 'false');
        box.setAttribute('aria-hidden', 'true');
        // On screen (some browsers ignore focus on hidden boxes) but unseen, and 16 px so
        // that a phone does not zoom in on it.
        box.style.cssText = 'position:fixed;left:0;bottom:0;width:1px;height:1px;opacity:0;' +
                            'border:0;padding:0;font-size:16px;z-index:-1;';
        const reset = () => { box.value = ' '; box.setSelectionRange(1, 1); };
        box.addEventListener('input', () => {
            const v = box.value;
            if (v.length === 0) {
                Module.ccall('pelmora_edit_key', null, ['number'], [0]);
            } else if (v.length > 1) {
                Module.ccall('pelmora_text_input', null, ['string'], [v.startsWith(' ') ? v.slice(1) : v]);
            }
            reset();
        });
        const keys = { Enter: 1, Tab: 2, ArrowLeft: 3, ArrowRight: 4 };
        const stop = (e) => { if (e.key !== 'Escape') e.stopPropagation(); };
        box.addEventListener('keydown', (e) => {
            if (e.key === 'Escape') return;
            e.stopPropagation();
            if (e.key in keys) {
                e.preventDefault();
                Module.ccall('pelmora_edit_key', null, ['number'], [keys[e.key]]);
            }
        });
        box.addEventListener('keypress', stop);
        box.addEventListener('keyup', stop);
        box.addEventListener('blur', () => {
            // A tap on the canvas takes the focus away; keep typing into the field.
            if (Module.pelmoraTextWanted) setTimeout(() => box.focus({ preventScroll: true }), 0);
        });
        // Phones raise their keyboard only for a focus inside a touch's handler: the tap
        // on the field gives it one.
        document.addEventListener('touchend', () => {
            if (Module.pelmoraTextWanted && document.activeElement !== box) box.focus({ preventScroll: true });
        }, true);
        document.body.appendChild(box);
        box.value = ' ';
    }
    Module.pelmoraTextWanted = true;
    box.value = ' ';
    box.focus({ preventScroll: true });
    box.setSelectionRange(1, 1);
});

EM_JS(void, HideTextBox, (), {
    Module.pelmoraTextWanted = false;
    const box = document.getElementById('pelmora-text');
    if (box) box.blur();
});

}  // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void pelmora_text_input(const char* utf8) {
    if (g_input && utf8) g_input->PushText(utf8);  // the field drops what does not belong
}

EMSCRIPTEN_KEEPALIVE void pelmora_edit_key(int key) {
    if (!g_input || key < 0 || key >= EDIT_KEY_COUNT) return;
    g_input->PushEditKey(static_cast<EditKey>(key));
}
}

void BrowserTextInput::Show(Input& input) {
    g_input = &input;
    ShowTextBox();
}

void BrowserTextInput::Hide() {
    g_input = nullptr;
    HideTextBox();
}
