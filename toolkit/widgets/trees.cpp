// Trees: titled items with an icon, a parent and one word of user data, over the container
// control's tree view. An item is its record's address; its title is the item's own copy.
// Also the icons that rows and items show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "toolkit/widgets/on_owner.h"

namespace tl {

namespace {

// Keeps each tree item in one container record whose fields are put to new use: pszIcon owns the
// title, hbmBitmap carries the user word and hbmMiniBitmap the parent. Functions that touch a
// record refuse a null item and hand the work to on_owner or on_owner_void as a lambda. Inserting
// allocates a record, fills it and links it in; deleting frees the titles of the whole branch
// before the container releases the records. Titles come from strdup, so code that drops or
// replaces one must free it.
constexpr MRESULT kRemoveFailed = static_cast<MRESULT>(static_cast<std::intptr_t>(-1));
constexpr ULONG kItemExtra = 12;  // bytes behind each item's record, unused

RECORDCORE* as_item(void* item) { return static_cast<RECORDCORE*>(item); }

PRECORDCORE position(ULONG where) { return reinterpret_cast<PRECORDCORE>(static_cast<std::uintptr_t>(where)); }

void* insert_item(HWND tree, PRECORDCORE order, const char* title, HPOINTER icon, void* parent, void* data) {
    auto* r = static_cast<RECORDCORE*>(PVOIDFROMMR(send_with_retry(tree, CM_ALLOCRECORD, MPFROMLONG(kItemExtra), MPFROMLONG(1), 0)));
    if (!r) return nullptr;
    r->cb = sizeof(RECORDCORE);
    r->pszIcon = title ? strdup(title) : nullptr;
    r->hptrIcon = r->hptrMiniIcon = icon;
    // These two fields hold no bitmaps; tl_tree_item_get_data and tl_tree_item_get_parent read
    // them back as pointers.
    r->hbmBitmap = reinterpret_cast<std::uintptr_t>(data);
    r->hbmMiniBitmap = reinterpret_cast<std::uintptr_t>(parent);
    RECORDINSERT ri{};
    ri.cb = sizeof ri;
    ri.pRecordOrder = order;
    // A null parent makes the item a root.
    ri.pRecordParent = as_item(parent);
    ri.fInvalidateRecord = TRUE;
    ri.zOrder = CMA_TOP;
    ri.cRecordsInsert = 1;
    if (!send_with_retry(tree, CM_INSERTRECORD, MPFROMP(r), MPFROMP(&ri), 0)) {
        // The container did not take the record, so title and record are both released by hand.
        // CM_FREERECORD expects an array of record pointers, hence the address of r.
        std::free(r->pszIcon);
        WinSendMsg(tree, CM_FREERECORD, MPFROMP(&r), MPFROMLONG(1));
        return nullptr;
    }
    return r;
}

void select_item(HWND tree, RECORDCORE* item) {
    // Emphasis comes off the old items first, so that the new one ends up as the only item
    // selected.
    for (RECORDCORE* r = first_record(tree); r; r = next_record(tree, r))
        if (r->flRecordAttr & CRA_SELECTED)
            WinSendMsg(tree, CM_SETRECORDEMPHASIS, MPFROMP(r), MPFROM2SHORT(FALSE, CRA_SELECTED | CRA_CURSORED));
    WinSendMsg(tree, CM_SETRECORDEMPHASIS, MPFROMP(item), MPFROM2SHORT(TRUE, CRA_SELECTED | CRA_CURSORED));
    forget_tree_selection(0);
}

void delete_item(HWND tree, RECORDCORE* item) {
    // Children go with their parent, so their titles are freed with it.
    free_tree_titles(tree, item);
    tl_window_set_data(tree, "_tl_pcore", nullptr);
    forget_tree_selection(tree);
    // CMA_FREE releases the records, so the titles had to go while the branch could still be
    // walked. The failure value is -1 because 0 is a valid reply: the number of records left.
    send_with_retry(tree, CM_REMOVERECORD, MPFROMP(&item), MPFROM2SHORT(1, CMA_FREE | CMA_INVALIDATE), kRemoveFailed);
}

}  // namespace

void tree_view_setup(HWND tree) {
    CNRINFO info{};
    info.cb = sizeof info;
    info.flWindowAttr = CV_TREE | CA_TREELINE;
    info.slBitmapOrIcon = SIZEL{16, 16};
    info.cyLineSpacing = 0;
    info.cxTreeIndent = 16;
    info.cxTreeLine = 1;
    // The container takes over only the fields whose flags are passed, so a further setting needs
    // its CMA flag here too.
    WinSendMsg(tree, CM_SETCNRINFO, MPFROMP(&info),
               MPFROMLONG(CMA_FLWINDOWATTR | CMA_SLBITMAPORICON | CMA_LINESPACING | CMA_CXTREEINDENT | CMA_CXTREELINE));
}

void free_tree_titles(HWND tree, RECORDCORE* item) {
    // Depth-first without recursion: trees may be as deep as their users make them.
    std::vector<RECORDCORE*> todo{item};
    while (!todo.empty()) {
        RECORDCORE* r = todo.back();
        todo.pop_back();
        // With a root holding A and B the visits run root, B, A. The order is free, as each
        // record's title is released on its own.
        for (RECORDCORE* c = first_child(tree, r); c; c = next_record(tree, c)) todo.push_back(c);
        std::free(r->pszIcon);
        // The container still holds the record at this point, so the pointer must not be left
        // dangling.
        r->pszIcon = nullptr;
    }
}

}  // namespace tl

using namespace tl;

void* tl_tree_insert_after(HWND handle, void* after, const char* title, HPOINTER icon, void* parent, void* data) {
    // Without an item to follow, the new one goes first among its siblings; tl_tree_insert puts it
    // last.
    PRECORDCORE order = after ? as_item(after) : position(CMA_FIRST);
    return on_owner(handle, static_cast<void*>(nullptr), [&] { return insert_item(handle, order, title, icon, parent, data); });
}

void* tl_tree_insert(HWND handle, const char* title, HPOINTER icon, void* parent, void* data) {
    return on_owner(handle, static_cast<void*>(nullptr),
                    [&] { return insert_item(handle, position(CMA_END), title, icon, parent, data); });
}

void tl_tree_item_change(HWND handle, void* item, const char* title, HPOINTER icon) {
    if (!item) return;
    on_owner_void(handle, [&] {
        RECORDCORE* r = as_item(item);
        std::free(r->pszIcon);
        r->pszIcon = title ? strdup(title) : nullptr;
        r->hptrIcon = r->hptrMiniIcon = icon;
        // CMA_TEXTCHANGED makes the container measure the record again, as the new title may have
        // another length.
        WinSendMsg(handle, CM_INVALIDATERECORD, MPFROMP(&r), MPFROM2SHORT(1, CMA_TEXTCHANGED));
    });
}

char* tl_tree_item_get_title(HWND handle, void* item) {
    if (!item) return nullptr;
    // This is the item's own string, not a copy: the caller must not free it, and it dies when the
    // title is changed or the item deleted.
    return on_owner(handle, static_cast<char*>(nullptr), [&] { return as_item(item)->pszIcon; });
}

void* tl_tree_item_get_parent(HWND handle, void* item) {
    if (!item) return nullptr;
    return on_owner(handle, static_cast<void*>(nullptr), [&] { return reinterpret_cast<void*>(as_item(item)->hbmMiniBitmap); });
}

void tl_tree_item_set_data(HWND handle, void* item, void* data) {
    if (!item) return;
    on_owner_void(handle, [&] { as_item(item)->hbmBitmap = reinterpret_cast<std::uintptr_t>(data); });
}

void* tl_tree_item_get_data(HWND handle, void* item) {
    if (!item) return nullptr;
    return on_owner(handle, static_cast<void*>(nullptr), [&] { return reinterpret_cast<void*>(as_item(item)->hbmBitmap); });
}

void tl_tree_item_select(HWND handle, void* item) {
    if (!item) return;
    on_owner_void(handle, [&] { select_item(handle, as_item(item)); });
}

void tl_tree_item_expand(HWND handle, void* item) { WinSendMsg(handle, CM_EXPANDTREE, MPFROMP(item), 0); }
void tl_tree_item_collapse(HWND handle, void* item) { WinSendMsg(handle, CM_COLLAPSETREE, MPFROMP(item), 0); }

void tl_tree_item_delete(HWND handle, void* item) {
    if (!item) return;
    on_owner_void(handle, [&] { delete_item(handle, as_item(item)); });
}

void tl_tree_clear(HWND handle) { tl_container_clear(handle, 1); }

HPOINTER tl_icon_load(HMODULE module, ULONG id) { return WinLoadPointer(HWND_DESKTOP, module, id); }

HPOINTER tl_icon_load_from_file(const char* name) {
    if (!name || !*name) return 0;
    // A private copy, so that tl_icon_free cannot take an icon from under other users.
    for (const std::string& file : {std::string(name), std::string(name) + ".ico"}) {
        // The name as given is tried before the one with .ico added. A folder does not count: if
        // "disk" is a folder, "disk.ico" is tried next. The first file found decides the result,
        // even when no icon can be loaded from it.
        FILESTATUS3 st{};
        if (DosQueryPathInfo(file.c_str(), FIL_STANDARD, &st, sizeof st) == NO_ERROR && !(st.attrFile & FILE_DIRECTORY))
            return WinLoadFileIcon(file.c_str(), TRUE);
    }
    return 0;
}

HPOINTER tl_icon_load_from_data(const char* data, int length) {
    if (!data || length < 1) return 0;
    return gpi_load_icon_from_data(data, static_cast<ULONG>(length));
}

void tl_icon_free(HPOINTER icon) { WinDestroyPointer(icon); }
