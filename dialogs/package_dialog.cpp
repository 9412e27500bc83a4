#include "dialogs/package_dialog.h"

#include "dialogs/main_thread.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/trellis.h"

ULONG any_package_selected = 0;

namespace {

// One per open dialog; freed by the button that closes it.
struct PackageDialog {
    HWND window;
    HWND list;
};

// Installable packages are 1 to package_count - 1; the header cannot carry more than the
// flags hold, but a damaged count must not walk past them.
long last_package() {
    long count = installer_settings.package_count;
    if (count > MAX_PACKAGES) count = MAX_PACKAGES;
    return count - 1;
}

// The dialog's record outlives this call only on the waiting thread, which frees it once it
// sees the dismissal; everything needed afterwards is taken out first.
void close_dialog(TL_DIALOG* dialog, int result) {
    auto* data = static_cast<PackageDialog*>(dialog->data);
    tl_dialog_dismiss(dialog, reinterpret_cast<void*>(static_cast<std::intptr_t>(result)));
    tl_window_destroy(data->window);
    delete data;
}

int ok_clicked(HWND, void* arg) {
    auto* dialog = static_cast<TL_DIALOG*>(arg);
    auto* data = static_cast<PackageDialog*>(dialog->data);
    long last = last_package();
    for (long k = 1; k <= last; ++k) package_selected[k - 1] = 0;
    for (int row = tl_listbox_selected_next(data->list, LIT_FIRST); row >= 0;) {
        long package = row + 1L;
        if (package <= last) package_selected[package - 1] = 1;
        int next = tl_listbox_selected_next(data->list, row);
        if (next <= row) break;
        row = next;
    }
    any_package_selected = 0;
    for (long k = 1; k <= last; ++k)
        if (package_selected[k - 1]) any_package_selected = 1;
    close_dialog(dialog, 0);
    return 1;
}

int cancel_clicked(HWND, void* arg) {
    close_dialog(static_cast<TL_DIALOG*>(arg), 1);
    return 1;
}

void select_every_row(TL_DIALOG* dialog, int state) {
    HWND list = static_cast<PackageDialog*>(dialog->data)->list;
    for (int row = 0, rows = tl_listbox_count(list); row < rows; ++row) tl_listbox_select(list, row, state);
}

int select_all_clicked(HWND, void* arg) {
    select_every_row(static_cast<TL_DIALOG*>(arg), 1);
    return 1;
}

int select_none_clicked(HWND, void* arg) {
    select_every_row(static_cast<TL_DIALOG*>(arg), 0);
    return 1;
}

void build_dialog(void* arg) {
    auto* out = static_cast<TL_DIALOG**>(arg);
    // No system menu: only the buttons close it, so the waiting script always gets an answer.
    HWND window = tl_window_new(HWND_DESKTOP, "Package Selection",
                                TL_FCF_TITLEBAR | TL_FCF_SIZEBORDER | TL_FCF_SHELLPOSITION);
    HWND hbox = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(window, hbox, 0, 0, 1, 1, 0);
    HWND buttons = tl_box_new(BOXVERT, 0);
    tl_box_pack_start(hbox, buttons, 100, 75, 0, 1, 4);
    HWND ok = tl_button_new("Ok", 0);
    HWND cancel = tl_button_new("Cancel", 0);
    HWND all = tl_button_new("Select All", 0);
    HWND none = tl_button_new("Select None", 0);
    for (HWND b : {ok, cancel, all, none}) tl_box_pack_start(buttons, b, 100, 30, 0, 0, 4);
    // An empty text takes the room below and pushes the buttons up; the layout gives an
    // empty box no room, and packs no item that is not a window.
    tl_box_pack_start(buttons, tl_text_new("", 0), 10, 10, 1, 1, 0);
    HWND list = tl_listbox_new(0, 1);
    tl_box_pack_start(hbox, list, 10, 10, 1, 1, 4);

    TL_DIALOG* dialog = tl_dialog_new(new PackageDialog{window, list});
    tl_signal_connect(ok, "clicked", TL_SIGNAL_FUNC(ok_clicked), dialog);
    tl_signal_connect(cancel, "clicked", TL_SIGNAL_FUNC(cancel_clicked), dialog);
    tl_signal_connect(all, "clicked", TL_SIGNAL_FUNC(select_all_clicked), dialog);
    tl_signal_connect(none, "clicked", TL_SIGNAL_FUNC(select_none_clicked), dialog);

    for (long k = 1, last = last_package(); k <= last; ++k) {
        const char* description = installer_settings.package_descriptions[k];
        tl_listbox_append(list, description ? description : "");
    }
    tl_window_set_size(window, 450, 350);
    tl_window_show(window);
    *out = dialog;
}

}  // namespace

int select_packages() {
    TL_DIALOG* dialog = nullptr;
    tl_window_call(main_thread_window(), build_dialog, &dialog);
    if (!dialog) return 1;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(tl_dialog_wait(dialog)));
}

int choose_packages() {
    if (installer_settings.package_count <= 2) {
        package_selected[0] = 1;
        return 1;
    }
    select_packages();
    // After "Cancel" the answer is that of the last confirmed choice.
    if (!any_package_selected) {
        show_message("No packages selected for installation!");
        return 0;
    }
    return 1;
}
