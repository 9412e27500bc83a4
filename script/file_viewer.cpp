/*
 * Builds one viewer window from nested boxes, fills it from the archive and leaves it to its
 * signals. Each window gets a small heap record, passed to both ways of closing it, so open
 * viewers share no state and each one closes only itself.
 */
#include "script/file_viewer.h"

#include "ace/extract.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/trellis.h"

#include <cstdlib>

namespace {

struct FileViewer {
    HWND window;
};

// Serves the button and the frame alike. The window goes first because its handle is read from the
// record, which is deleted afterwards and must not be used again.
int close_viewer(HWND, void* data) {
    auto* viewer = static_cast<FileViewer*>(data);
    tl_window_destroy(viewer->window);
    delete viewer;
    return 0;
}

}  // namespace

void open_file_viewer(const char* name) {
    HWND window = tl_window_new(HWND_DESKTOP, name,
                                TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_SIZEBORDER | TL_FCF_MINMAX |
                                    TL_FCF_DLGBORDER | TL_FCF_SHELLPOSITION | TL_FCF_TASKLIST);
    HWND column = tl_box_new(BOXVERT, 5);
    tl_box_pack_start(window, column, 150, 70, 1, 1, 0);

    HWND mle = tl_mle_new(100);
    tl_box_pack_start(column, mle, 130, 350, 1, 1, 4);
    tl_mle_set_word_wrap(mle, 1);
    tl_mle_set_editable(mle, 0);

    // Empty spaces on both sides keep the button centred.
    HWND row = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(column, row, 0, 0, 1, 0, 0);
    tl_box_pack_start(row, 0, 50, 30, 1, 0, 0);
    HWND ok = tl_button_new("Ok", 1001);
    tl_box_pack_start(row, ok, 50, 40, 0, 0, 2);
    tl_box_pack_start(row, 0, 50, 30, 1, 0, 0);

    std::size_t length = 0;
    // When the file cannot be extracted the viewer still opens, with an empty text. The buffer
    // belongs to this function and is freed after the import.
    if (char* text = extract_file_to_memory(name, nullptr, &length)) {
        tl_mle_import(mle, text, 0);
        std::free(text);
    }

    auto* viewer = new FileViewer{window};
    tl_signal_connect(ok, "clicked", TL_SIGNAL_FUNC(close_viewer), viewer);
    // Closed from its frame the viewer goes the same way, so its record goes with it.
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(close_viewer), viewer);

    tl_window_set_size(window, 600, 400);
    // Puts the cursor at the start of the imported text, so reading begins at the top.
    tl_mle_set_cursor(mle, 0);
    tl_window_show(window);
}
