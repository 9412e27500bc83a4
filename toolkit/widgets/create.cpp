// Creating widgets: every widget starts as an invisible child of the object window, subclassed
// with its toolkit procedure; packing gives it a parent, a place and a size.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include "toolkit/core/internal.h"
#include "toolkit/widgets/widgets.h"

namespace tl {

// Gives out ids from 10000 to 65533 and then starts again: after 65533 the next sum reaches 65534
// and becomes 10000. Ids can therefore repeat in a very long run.
ULONG next_control_id() {
    // Starts one below the range, so the first id is 10000.
    static std::atomic<int> counter{9999};
    int cur = counter.load();
    for (;;) {
        int next = cur + 1 >= 65534 ? 10000 : cur + 1;
        // A failed exchange reloads `cur` with the value another thread stored, so the next round
        // computes from that and two threads never take the same step.
        if (counter.compare_exchange_weak(cur, next)) return (ULONG)next;
    }
}

// The size is only a placeholder until packing. There is no owner yet either, and the result is 0
// when creation fails.
HWND create_control(PCSZ cls, PCSZ text, ULONG style, ULONG id, PVOID ctldata) {
    return WinCreateWindow(HWND_OBJECT, cls, text, style, 0, 0, 2000, 1000, 0, HWND_TOP, id, ctldata, nullptr);
}

// Passes a failed creation through as 0 without making a record, so constructors can nest the
// calls and test once.
HWND subclassed(HWND hwnd, PFNWP proc) {
    if (hwnd) subclass(hwnd, new_plain_record(), proc);
    return hwnd;
}

// Ignores a null window, which lets most constructors call it without checking their handle first.
void font_and_colours(HWND hwnd, ULONG fore, ULONG back) {
    if (!hwnd) return;
    tl_window_set_font(hwnd, g.default_font);
    tl_window_set_color(hwnd, fore, back);
}

// The record is made only once the window exists, so a failed creation leaves nothing to free. It
// must be complete before subclass, because button_proc can receive messages from then on.
HWND make_button(PCSZ text, ULONG id, ULONG style, const char* bubble) {
    HWND hwnd = create_control(WC_BUTTON, text, style, id, nullptr);
    if (!hwnd) return 0;
    auto* rec = new ButtonRecord{};
    rec->kind = RecordKind::button;
    rec->id = id;
    if (bubble) {
        // A longer bubble text is cut to fit the array, with its last byte kept for the
        // terminator.
        std::strncpy(rec->bubbletext, bubble, sizeof rec->bubbletext - 1);
        rec->bubbletext[sizeof rec->bubbletext - 1] = 0;
    }
    subclass(hwnd, rec, button_proc);
    return hwnd;
}

}  // namespace tl

using namespace tl;

// Creates a frame and its client and returns the frame. The frame gets a plain record with
// frame_proc, while the client gets the box record that packing works on, without a new procedure.
HWND tl_window_new(HWND owner, const char* title, ULONG flags) {
    auto* box = new BoxRecord{};
    box->kind = RecordKind::box;
    box->type = BOXVERT;
    WindowRecord* frec = new_plain_record();

    flags |= FCF_NOBYTEALIGN;
    // The title bar is always created, and the box remembers whether the caller asked for it; an
    // unwanted one is taken off further down.
    if (flags & FCF_TITLEBAR)
        box->titlebar_wanted = 1;
    else
        flags |= FCF_TITLEBAR;
    // Without FCF_SHELLPOSITION the system chooses no place, and the record is marked accordingly.
    if (!(flags & FCF_SHELLPOSITION)) frec->flags |= WR_PLACED;
    ULONG style = 0;
    // The toolkit's own flag must not reach the frame creation flags, so it is cleared and turned
    // into a window style. The minimize flag is treated alike.
    if (flags & TL_FCF_MAXIMIZE) {
        flags &= ~TL_FCF_MAXIMIZE;
        style |= WS_MAXIMIZED;
    }
    if (flags & TL_FCF_MINIMIZE) {
        flags &= ~TL_FCF_MINIMIZE;
        style |= WS_MINIMIZED;
    }
    HWND client = 0;
    HWND frame = WinCreateStdWindow(owner, style, &flags, WC_TL_CLIENT, title ? title : "", 0, 0, 0, &client);
    // Neither record is attached to a window yet, so both have to be freed here by hand.
    if (!frame || !client) {
        if (frame) WinDestroyWindow(frame);
        free_record(box);
        free_record(frec);
        return 0;
    }
    box->hwnd = client;
    box->titlebar = WinWindowFromID(frame, FID_TITLEBAR);
    // Moved out of the frame rather than destroyed, so the handle in box->titlebar stays valid.
    if (!box->titlebar_wanted && box->titlebar) WinSetParent(box->titlebar, HWND_OBJECT, FALSE);
    subclass(frame, frec, frame_proc);
    set_record(client, box);
    return frame;
}

HWND tl_box_new(int type, int pad) {
    HWND hwnd = create_control(WC_FRAME, nullptr, WS_VISIBLE | WS_CLIPCHILDREN | FS_NOBYTEALIGN, 0, nullptr);
    if (!hwnd) return 0;
    auto* box = new BoxRecord{};
    box->kind = RecordKind::box;
    box->type = type;
    box->pad = pad;
    box->hwnd = hwnd;
    subclass(hwnd, box, box_proc);
    tl_window_set_color(hwnd, TL_CLR_PALEGRAY, TL_CLR_PALEGRAY);
    return hwnd;
}

// The visible border and title are a static child stored in grouphwnd. If only that child fails,
// the box is still returned, without a label. Unlike tl_box_new, this attaches the record without
// replacing the window procedure.
HWND tl_groupbox_new(int type, int pad, const char* title) {
    HWND hwnd = create_control(WC_FRAME, nullptr, WS_VISIBLE | FS_NOBYTEALIGN, 0, nullptr);
    if (!hwnd) return 0;
    HWND label = WinCreateWindow(hwnd, WC_STATIC, title ? title : "", WS_VISIBLE | WS_GROUP | SS_GROUPBOX, 0, 0,
                                 2000, 1000, 0, HWND_TOP, 0, nullptr, nullptr);
    auto* box = new BoxRecord{};
    box->kind = RecordKind::box;
    box->type = type;
    box->pad = pad;
    box->hwnd = hwnd;
    box->grouphwnd = label;
    set_record(hwnd, box);
    tl_window_set_color(hwnd, TL_CLR_PALEGRAY, TL_CLR_PALEGRAY);
    if (label) {
        tl_window_set_font(label, g.default_font);
        tl_window_set_color(label, TL_CLR_BLACK, TL_CLR_PALEGRAY);
        tl_window_set_data(hwnd, "_tl_buddy", (void*)(uintptr_t)label);
    }
    return hwnd;
}

// A bare static control: it gets no toolkit record, procedure, font or colours here.
HWND tl_bitmap_new(ULONG id) { return create_control(WC_STATIC, nullptr, WS_VISIBLE | SS_TEXT, id, nullptr); }

HWND tl_text_new(const char* text, ULONG id) {
    HWND hwnd = subclassed(create_control(WC_STATIC, text, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_TOP, id, nullptr), text_proc);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_PALEGRAY);
    return hwnd;
}

// Shared by the plain and the password field, which differ only in the `extra` style bits.
static HWND entry(const char* text, ULONG id, ULONG extra) {
    HWND hwnd = subclassed(create_control(WC_ENTRYFIELD, text, WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL | extra, id, nullptr),
                           control_proc);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_WHITE);
    return hwnd;
}

HWND tl_entryfield_new(const char* text, ULONG id) { return entry(text, id, 0); }
HWND tl_entryfield_password_new(const char* text, ULONG id) { return entry(text, id, ES_UNREADABLE); }

HWND tl_mle_new(ULONG id) {
    HWND hwnd = subclassed(create_control(WC_MLE, nullptr, WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_IGNORETAB | MLS_LIMITVSCROLL, id, nullptr),
                           mle_proc);
    // Checked here because the format message below needs a real window.
    if (!hwnd) return 0;
    // Black on white like an entry field: left to inherit, it takes the grey of the box it
    // is packed into for its letters too, and its text cannot be seen.
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_WHITE);
    // This format ends lines with a bare line feed and lets text come back out in the form it went
    // in.
    WinSendMsg(hwnd, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), 0);
    return hwnd;
}

// The combo box lives inside a horizontal box of its own, but the caller gets the combo's handle.
// Code that has to move or pack the whole must go through "_tl_combo_box" to reach the wrapper.
HWND tl_combobox_new(const char* text, ULONG id) {
    HWND wrapper = tl_box_new(BOXHORZ, 0);
    if (!wrapper) return 0;
    if (!id) id = next_control_id();
    HWND combo = WinCreateWindow(wrapper, WC_COMBOBOX, text, WS_VISIBLE | WS_GROUP | CBS_DROPDOWN, 0, 0, 2000, 1000, 0,
                                 HWND_TOP, id, nullptr, nullptr);
    if (!combo) {
        // Nobody else knows the wrapper yet, so it has to be destroyed here when the combo fails.
        tl_window_destroy(wrapper);
        return 0;
    }
    HWND last = 0;
    // Every child gets its own record and procedure. The last one listed is remembered as the
    // entry field, so the result depends on the order children_of gives.
    for (HWND child : children_of(combo)) {
        subclassed(child, combo_child_proc);
        tl_window_set_color(child, TL_CLR_BLACK, TL_CLR_WHITE);
        last = child;
    }
    subclassed(combo, combo_proc);
    font_and_colours(combo, TL_CLR_BLACK, TL_CLR_WHITE);
    tl_window_set_data(combo, "_tl_comboentry", (void*)(uintptr_t)last);
    tl_window_set_data(combo, "_tl_combo_box", (void*)(uintptr_t)wrapper);
    // Owner messages from the combo now go to the wrapper.
    WinSetOwner(combo, wrapper);
    return combo;
}

HWND tl_button_new(const char* text, ULONG id) {
    HWND hwnd = make_button(text, id, WS_VISIBLE | BS_PUSHBUTTON, nullptr);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_PALEGRAY);
    return hwnd;
}

HWND tl_checkbox_new(const char* text, ULONG id) {
    HWND hwnd = make_button(text, id, WS_VISIBLE | BS_AUTOCHECKBOX, nullptr);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_PALEGRAY);
    return hwnd;
}

// Uses a plain record and control_proc, not the ButtonRecord that push buttons and check boxes get
// from make_button.
HWND tl_radiobutton_new(const char* text, ULONG id) {
    HWND hwnd = subclassed(create_control(WC_BUTTON, text, WS_VISIBLE | BS_AUTORADIOBUTTON, id, nullptr), control_proc);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_PALEGRAY);
    return hwnd;
}

HWND tl_spinbutton_new(const char* text, ULONG id) {
    HWND hwnd = subclassed(create_control(WC_SPINBUTTON, text, WS_VISIBLE | SPBS_MASTER, id, nullptr), control_proc);
    if (!hwnd) return 0;
    tl_window_set_font(hwnd, g.default_font);
    HWND child = first_entryfield_child(hwnd);
    // The control draws its text in a child entry field, so that child needs the colours and a
    // procedure as well.
    if (child) {
        subclassed(child, spin_entry_proc);
        tl_window_set_color(child, TL_CLR_BLACK, TL_CLR_WHITE);
    }
    // The upper limit comes first, then the lower. Both are set before the value, which the
    // control checks against them.
    WinSendMsg(hwnd, SPBM_SETLIMITS, MPFROMLONG(65536), MPFROMLONG((ULONG)-65536));
    // strtol takes the leading number: "12 px" gives 12, while null or text without a number gives
    // 0.
    long value = text ? std::strtol(text, nullptr, 10) : 0;
    WinSendMsg(hwnd, SPBM_SETCURRENTVALUE, MPFROMLONG((ULONG)value), 0);
    if (child) tl_window_set_data(hwnd, "_tl_buddy", (void*)(uintptr_t)child);
    return hwnd;
}

HWND tl_slider_new(int vertical, int increments, ULONG id) {
    if (!id) id = next_control_id();
    // The control reads this only while it is being created, so a local is enough.
    SLDCDATA data{};
    data.cbSize = sizeof data;
    data.usScale1Increments = (USHORT)increments;
    return subclassed(create_control(WC_SLIDER, nullptr, WS_VISIBLE | SLS_SNAPTOINCREMENT | (vertical ? (ULONG)SLS_VERTICAL : 0u), id, &data),
                      control_proc);
}

// Not subclassed, so a scroll bar has no toolkit record from here.
HWND tl_scrollbar_new(int vertical, ULONG id) {
    if (!id) id = next_control_id();
    return create_control(WC_SCROLLBAR, nullptr, WS_VISIBLE | SBS_AUTOTRACK | (vertical ? (ULONG)SBS_VERT : 0u), id, nullptr);
}

// A progress bar made from a read-only slider with a ribbon; it is disabled so that it takes no
// input.
HWND tl_percent_new(ULONG id) {
    if (!id) id = next_control_id();
    HWND hwnd = subclassed(create_control(WC_SLIDER, nullptr, WS_VISIBLE | SLS_READONLY | SLS_RIBBONSTRIP, id, nullptr), percent_proc);
    if (hwnd) tl_window_disable(hwnd);
    return hwnd;
}

HWND tl_listbox_new(ULONG id, int multi) {
    if (!id) id = next_control_id();
    HWND hwnd = subclassed(create_control(WC_LISTBOX, nullptr, WS_VISIBLE | LS_NOADJUSTPOS | (multi ? (ULONG)LS_MULTIPLESEL : 0u), id, nullptr),
                           control_proc);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_WHITE);
    return hwnd;
}

// An id of 0 is replaced by a generated one. `multi` chooses extended selection in place of single
// selection.
HWND tl_container_new(ULONG id, int multi) {
    if (!id) id = next_control_id();
    ULONG sel = multi ? (ULONG)CCS_EXTENDSEL : (ULONG)CCS_SINGLESEL;
    HWND hwnd = subclassed(create_control(WC_CONTAINER, nullptr, WS_VISIBLE | CCS_READONLY | CCS_AUTOPOSITION | sel, id, nullptr),
                           container_proc);
    if (!hwnd) return 0;
    // Rows are black on white like a list's; inside a box the control would otherwise take
    // the box's pale grey for its text and background.
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_WHITE);
    // Only the presence of this mark counts. is_container looks for it to decide whether rows hold
    // column values or tree titles.
    tl_window_set_data(hwnd, "_tl_container", (void*)1);
    return hwnd;
}

// Same class and procedure as tl_container_new, but without the "_tl_container" mark, so the
// shared row code treats it as a tree.
HWND tl_tree_new(ULONG id) {
    if (!id) id = next_control_id();
    HWND hwnd = subclassed(create_control(WC_CONTAINER, nullptr, WS_VISIBLE | CCS_READONLY | CCS_AUTOPOSITION | CCS_SINGLESEL, id, nullptr),
                           container_proc);
    if (!hwnd) return 0;
    tree_view_setup(hwnd);
    font_and_colours(hwnd, TL_CLR_BLACK, TL_CLR_WHITE);
    return hwnd;
}

HWND tl_notebook_new(ULONG id, int top) {
    HWND hwnd = create_control(WC_NOTEBOOK, nullptr, WS_VISIBLE | BKS_TABBEDDIALOG | (top ? (ULONG)BKS_MAJORTABTOP : (ULONG)BKS_MAJORTABBOTTOM), id, nullptr);
    if (!hwnd) return 0;
    tl_window_set_font(hwnd, g.default_font);
    // Only older systems get fixed major tab sizes, here 102 by 28; from Warp 4 on none are set.
    if (!warp4_or_later()) WinSendMsg(hwnd, BKM_SETDIMENSIONS, MPFROM2SHORT(102, 28), MPFROMSHORT(BKA_MAJORTAB));
    return hwnd;
}

HWND tl_plainframe_new(ULONG id) {
    HWND hwnd = create_control(WC_FRAME, nullptr, WS_VISIBLE | WS_CLIPCHILDREN | FS_NOBYTEALIGN, id, nullptr);
    if (hwnd) {
        // The colour is passed by address together with its size, so it needs a variable of its
        // own.
        ULONG grey = (ULONG)CLR_DARKGRAY;
        WinSetPresParam(hwnd, PP_BACKGROUNDCOLORINDEX, sizeof grey, &grey);
    }
    return hwnd;
}
