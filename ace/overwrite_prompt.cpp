/*
 * Answers the newer-file question from the setting, from an override, or from a dialog, in that
 * order. The dialog path ties each button to its own answer record, waits until a click dismisses
 * the dialog, and decodes the pointer the wait returns. The calling thread is held until then.
 */
#include "ace/overwrite_prompt.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <strings.h>

#include "installer/settings.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/trellis.h"

namespace {

// What one button's click handler needs. The answer comes from here and not from the control id,
// so No and Cancel can share an id.
struct ButtonAnswer {
    TL_DIALOG* dialog;
    AceAnswer answer;
};

int on_clicked(HWND, void* data) {
    auto* b = static_cast<ButtonAnswer*>(data);
    // Stored one up, so a wait that ends without an answer (the loop quit) reads as Cancel.
    tl_dialog_dismiss(b->dialog, reinterpret_cast<void*>(static_cast<intptr_t>(b->answer) + 1));
    return 0;
}

}  // namespace

AceAnswer (*overwrite_prompt_override)(const char* message) = nullptr;

AceAnswer overwrite_prompt(const char* format, ...) {
    const char* setting = installer_settings.ask_overwrite;
    // Checked before the message is formatted, so neither the override nor the dialog is reached.
    // A null setting means ask.
    if (setting && strcasecmp(setting, "no") == 0) return ACE_ANSWER_ALL;

    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters and still NUL-terminated.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (overwrite_prompt_override) return overwrite_prompt_override(text);

    TL_DIALOG* dialog = tl_dialog_new(nullptr);
    const char* title = installer_settings.title ? installer_settings.title : "";
    HWND window = tl_window_new(HWND_DESKTOP, title, TL_FCF_TITLEBAR | TL_FCF_DLGBORDER | TL_FCF_SHELLPOSITION);
    HWND column = tl_box_new(BOXVERT, 10);
    tl_box_pack_start(window, column, 150, 70, TRUE, TRUE, 0);
    HWND message = tl_text_new(text, 0);
    tl_window_set_style(message, TL_DT_WORDBREAK, TL_DT_WORDBREAK);
    tl_box_pack_start(column, message, 130, 40, TRUE, TRUE, 2);
    HWND row = tl_box_new(BOXHORZ, 10);
    tl_box_pack_start(column, row, 0, 0, TRUE, TRUE, 0);

    struct Button {
        const char* label;
        unsigned long id;
        AceAnswer answer;
    };
    static const Button buttons[] = {
        {"Yes", OVERWRITE_ID_YES, ACE_ANSWER_YES},
        {"No", OVERWRITE_ID_NO, ACE_ANSWER_NO},
        {"All", OVERWRITE_ID_ALL, ACE_ANSWER_ALL},
        {"Cancel", OVERWRITE_ID_CANCEL, ACE_ANSWER_CANCEL},
    };
    // The click handlers hold pointers into this array, so it must live until tl_dialog_wait
    // returns.
    ButtonAnswer answers[4];
    for (int i = 0; i < 4; ++i) {
        answers[i] = {dialog, buttons[i].answer};
        HWND button = tl_button_new(buttons[i].label, buttons[i].id);
        tl_box_pack_start(row, button, 70, 30, TRUE, TRUE, 2);
        tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(on_clicked), &answers[i]);
    }
    tl_window_set_pos_size(window, prompt_x, prompt_y, 340, 150);
    tl_window_show(window);
    intptr_t got = reinterpret_cast<intptr_t>(tl_dialog_wait(dialog));
    // Undoes the handler's offset: No travels as 3 and comes back as 2, while null becomes Cancel.
    AceAnswer answer = got ? static_cast<AceAnswer>(got - 1) : ACE_ANSWER_CANCEL;
    tl_window_destroy(window);
    return answer;
}
