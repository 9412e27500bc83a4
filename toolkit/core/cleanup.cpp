// Releasing what the toolkit attached to windows that go away: handlers, records, named data,
// images, box child arrays, menu item state on the hidden data window.
#include <cstdio>
#include "toolkit/core/internal.h"

namespace tl {

void window_cleanup(HWND w) {
    if (!is_handle(w)) return;
    TlRecord* rec = record_of(w);
    tl_signal_disconnect_by_window(w);

    HWND menu = WinWindowFromID(w, FID_MENU);
    if (menu) menu_cleanup(menu);

    HWND client = WinWindowFromID(w, FID_CLIENT);
    if (client && !tl_window_get_data(w, "_tl_box")) {
        if (TlRecord* crec = record_of(client)) {
            set_record(client, nullptr);
            free_record(crec);
        }
    }

    if (rec && !class_is(w, WC_COLORSELECT)) {
        release_images(w, false);
        std::string cls = class_name(w);
        if (cls == WC_TL_SPLITBAR) {
            delete static_cast<float*>(tl_window_get_data(w, "_tl_percent"));
        } else if (cls == WC_CONTAINER) {
            container_remove_rows(w);
            if (tl_window_get_data(w, "_tl_container") && rec->kind == RecordKind::plain) {
                auto* wr = static_cast<WindowRecord*>(rec);
                std::free(wr->aux);
                wr->aux = nullptr;
            }
        }
        if (rec->oldproc) WinSubclassWindow(w, rec->oldproc);
        set_record(w, nullptr);
        free_record(rec);  // frees a box's child array and all named data with it
    }

    for (HWND c : children_of(w)) window_cleanup(c);
}

static void remove_item_keys(int id) {
    static const char* const prefixes[] = {"_tl_id", "_tl_checkable", "_tl_ischecked", "_tl_isdisabled"};
    for (const char* p : prefixes) {
        char key[48];
        std::snprintf(key, sizeof key, "%s%d", p, id);
        tl_window_set_data(g.hidden, key, nullptr);
    }
}

void menu_cleanup(HWND menu) {
    if (!is_handle(menu)) return;
    int count = (int)(SHORT)SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0));
    tl_signal_disconnect_by_name(menu, "clicked");
    window_cleanup(menu);
    for (int pos = 0; pos < count; ++pos) {
        // Ids are read unsigned: the automatic ranges reach 65500, past a signed short.
        int id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT((USHORT)pos), 0));
        if (id >= 30000) remove_item_keys(id);
        MENUITEM mi{};
        if (WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT((USHORT)id, FALSE), MPFROMP(&mi)) && mi.hwndSubMenu)
            menu_cleanup(mi.hwndSubMenu);
    }
}

}  // namespace tl
