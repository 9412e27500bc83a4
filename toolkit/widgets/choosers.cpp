// Ready-made choosers: files through the system's file dialog; directories in a tree of
// drives that a second thread fills and that lists each folder when it is first opened;
// colours on the colour wheel with a spin button per channel.
#include <cstdlib>
#include <cstring>
#include <string>
#include "toolkit/core/internal.h"

namespace tl {

std::atomic<void (*)(int)> folder_scan_hook{nullptr};

namespace {

// ---- Files ----

bool is_directory(const std::string& path) {
    FILESTATUS3 st{};
    return DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st) == NO_ERROR && (st.attrFile & FILE_DIRECTORY);
}

// The dialog's starting name: a full path, or a directory with a filter (C:\APPS\*.TXT).
// It must fit the record's buffer whole: a cut path would open somewhere else, so a filter
// that does not fit is left off, and a name that does not fit at all starts the dialog empty.
std::string initial_name(const char* path, const char* extension, size_t room) {
    std::string name;
    if (path) {
        char full[CCHMAXPATH] = {0};
        name = DosQueryPathInfo(path, FIL_QUERYFULLNAME, full, sizeof full) == NO_ERROR ? full : path;
    }
    if (!name.empty() && is_directory(name) && name.back() != '\\') name += '\\';
    if (name.empty() || name.back() == '\\') {
        std::string all = name + "*";
        name = extension && *extension ? all + "." + extension : all;
        if (name.size() >= room) name = all;
    }
    return name.size() < room ? name : std::string();
}

char* browse_file(const char* title, const char* path, const char* extension, int flags) {
    FILEDLG fd{};
    fd.cbSize = sizeof fd;
    fd.fl = FDS_CENTER | FDS_OPEN_DIALOG;
    fd.pszTitle = const_cast<PSZ>(title);
    fd.pszOKButton = const_cast<PSZ>((flags & 1) ? "Save" : "Open");
    fd.pfnDlgProc = WinDefFileDlgProc;
    std::string start = initial_name(path, extension, sizeof fd.szFullFile);
    std::memcpy(fd.szFullFile, start.c_str(), start.size() + 1);
    if (!WinFileDlg(HWND_DESKTOP, HWND_DESKTOP, &fd) || fd.lReturn != DID_OK) return nullptr;
    return strndup(fd.szFullFile, sizeof fd.szFullFile);
}

// ---- Directories ----

const char kDrivePrefix[] = "Drive ";

// What the drive scan needs, handed over whole so that the scan never reads the dialog
// window's data while the dialog's thread changes it.
struct Scan {
    HWND tree;
    HMTX mutex;
    HEV locked;  // posted once the scan holds the mutex
};

// Every folder item starts with an empty child so that it can be opened; the child is kept
// as the item's data until the item is opened and listed.
void* add_folder(HWND tree, const char* title, HPOINTER icon, void* parent) {
    void* item = tl_tree_insert(tree, title, icon, parent, nullptr);
    if (item) tl_tree_item_set_data(tree, item, tl_tree_insert(tree, "", 0, item, nullptr));
    return item;
}

void scan_drives(void* arg) {
    Scan scan = *static_cast<Scan*>(arg);
    delete static_cast<Scan*>(arg);
    if (auto hook = folder_scan_hook.load()) hook(0);
    DosError(FERR_DISABLEHARDERR);
    tl_mutex_lock(scan.mutex);
    tl_event_post(scan.locked);
    for (ULONG drive = 1; drive <= 26; ++drive) {
        char volume[17] = {0};
        if (DosQueryFSInfo(drive, FSIL_VOLSER, volume, sizeof volume) != NO_ERROR) continue;
        char letter = static_cast<char>('A' + drive - 1);
        std::string root = std::string(1, letter) + ":\\";
        std::string title = std::string(kDrivePrefix) + letter + ":";
        add_folder(scan.tree, title.c_str(), WinLoadFileIcon(root.c_str(), FALSE), nullptr);
    }
    if (auto hook = folder_scan_hook.load()) hook(1);
    tl_mutex_unlock(scan.mutex);
    DosError(FERR_ENABLEHARDERR);
}

// X:\DIR\SUB\ for a folder two levels below drive X:.
std::string item_path(HWND tree, void* item) {
    std::string path;
    for (void* p = item; p; p = tl_tree_item_get_parent(tree, p)) {
        const char* title = tl_tree_item_get_title(tree, p);
        std::string t = title ? title : "";
        if (t.rfind(kDrivePrefix, 0) == 0) t.erase(0, sizeof kDrivePrefix - 1);
        path = t + "\\" + path;
    }
    return path;
}

void list_folders(HWND tree, void* parent, const std::string& dir) {
    std::string pattern = dir + "*";
    HDIR hdir = HDIR_CREATE;
    FILEFINDBUF3 found{};
    ULONG count = 1;
    ULONG attrs = MUST_HAVE_DIRECTORY | FILE_DIRECTORY | FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;
    if (DosFindFirst(pattern.c_str(), &hdir, attrs, &found, sizeof found, &count, FIL_STANDARD) != NO_ERROR) return;
    do {
        std::string name(found.achName, strnlen(found.achName, sizeof found.achName));
        if (name != "." && name != "..")
            add_folder(tree, name.c_str(), WinLoadFileIcon((dir + name).c_str(), FALSE), parent);
        count = 1;
    } while (DosFindNext(hdir, &found, sizeof found, &count) == NO_ERROR);
    DosFindClose(hdir);
}

HWND dialog_window(TL_DIALOG* dialog) { return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(dialog->data)); }

int folder_expanded(HWND tree, void* item, void*) {
    void* placeholder = tl_tree_item_get_data(tree, item);
    if (!placeholder) return 0;  // listed already
    std::string path = item_path(tree, item);
    tl_tree_item_set_data(tree, item, nullptr);
    tl_tree_item_delete(tree, placeholder);
    if (!path.empty()) list_folders(tree, item, path);
    return 0;
}

int folder_selected(HWND tree, void* item, char*, void* data, void*) {
    HWND window = dialog_window(static_cast<TL_DIALOG*>(data));
    std::free(tl_window_get_data(window, "_tl_tree_selected"));
    tl_window_set_data(window, "_tl_tree_selected", item ? strdup(item_path(tree, item).c_str()) : nullptr);
    return 0;
}

// Ok and Cancel end the dialog only once the scan has taken the mutex (it may not have
// started yet) and let it go again, so the mutex is not closed and the tree not destroyed
// under the scan. Both wait handling messages, so the scan's insertions go on meanwhile.
// Answers false when the dialog is closing already (a second click while waiting).
bool end_folder_dialog(HWND window) {
    if (tl_window_get_data(window, "_tl_closing")) return false;
    tl_window_set_data(window, "_tl_closing", (void*)1);
    auto locked = static_cast<HEV>(reinterpret_cast<std::uintptr_t>(tl_window_get_data(window, "_tl_scan_locked")));
    auto mutex = static_cast<HMTX>(reinterpret_cast<std::uintptr_t>(tl_window_get_data(window, "_tl_mutex")));
    while (tl_event_wait(locked, 0) == TL_ERROR_TIMEOUT) tl_main_sleep(5);
    tl_mutex_lock(mutex);
    tl_mutex_unlock(mutex);  // a mutex still held cannot be closed
    tl_mutex_close(mutex);
    tl_event_close(&locked);
    return true;
}

int folder_accept(HWND, void* data) {
    auto* dialog = static_cast<TL_DIALOG*>(data);
    HWND window = dialog_window(dialog);
    if (!end_folder_dialog(window)) return 0;
    void* path = tl_window_get_data(window, "_tl_tree_selected");
    tl_window_set_data(window, "_tl_tree_selected", nullptr);
    tl_window_destroy(window);
    tl_dialog_dismiss(dialog, path);
    return 0;
}

int folder_cancel(HWND, void* data) {
    auto* dialog = static_cast<TL_DIALOG*>(data);
    HWND window = dialog_window(dialog);
    if (!end_folder_dialog(window)) return 0;
    std::free(tl_window_get_data(window, "_tl_tree_selected"));
    tl_window_destroy(window);
    tl_dialog_dismiss(dialog, nullptr);
    return 0;
}

HWND dialog_button(HWND box, const char* text, ULONG id, TL_CLICKED_FUNC handler, TL_DIALOG* dialog) {
    HWND button = tl_button_new(text, id);
    tl_box_pack_start(box, button, 50, 30, 1, 0, 3);
    tl_signal_connect(button, "clicked", TL_SIGNAL_FUNC(handler), dialog);
    return button;
}

char* browse_folder(const char* title) {
    HMTX mutex = tl_mutex_new();
    HEV locked = tl_event_new();
    HWND window = tl_window_new(HWND_DESKTOP, title,
                                TL_FCF_TITLEBAR | TL_FCF_SIZEBORDER | TL_FCF_MINMAX | TL_FCF_SHELLPOSITION);
    if (!mutex || !locked || !window) {
        tl_mutex_close(mutex);
        tl_event_close(&locked);
        tl_window_destroy(window);
        return nullptr;
    }
    HWND vbox = tl_box_new(BOXVERT, 5);
    tl_box_pack_start(window, vbox, 0, 0, 1, 1, 0);
    HWND tree = tl_tree_new(60);
    tl_box_pack_start(vbox, tree, 1, 1, 1, 1, 0);
    tl_window_set_data(window, "_tl_mutex", reinterpret_cast<void*>(static_cast<std::uintptr_t>(mutex)));
    tl_window_set_data(window, "_tl_tree", reinterpret_cast<void*>(static_cast<std::uintptr_t>(tree)));
    tl_window_set_data(window, "_tl_scan_locked", reinterpret_cast<void*>(static_cast<std::uintptr_t>(locked)));
    HWND buttons = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(vbox, buttons, 0, 0, 1, 0, 0);
    TL_DIALOG* dialog = tl_dialog_new(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
    tl_signal_connect(tree, "tree-select", TL_SIGNAL_FUNC(folder_selected), dialog);
    tl_signal_connect(tree, "tree-expand", TL_SIGNAL_FUNC(folder_expanded), dialog);
    dialog_button(buttons, "Ok", 1001, folder_accept, dialog);
    dialog_button(buttons, "Cancel", 1002, folder_cancel, dialog);
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(folder_cancel), dialog);
    tl_window_default(window, tree);  // keys go to the tree first
    tl_window_set_size(window, 225, 300);
    tl_window_show(window);
    auto* scan = new Scan{tree, mutex, locked};
    if (tl_thread_new(scan_drives, scan, 255) < 0) {
        delete scan;
        tl_event_post(locked);  // no scan to wait for
    }
    return static_cast<char*>(tl_dialog_wait(dialog));
}

// ---- Colours ----

const char* const kSpinKeys[3] = {"_tl_red_spin", "_tl_green_spin", "_tl_blue_spin"};

HWND window_of(HWND dialog_window, const char* key) {
    return static_cast<HWND>(reinterpret_cast<std::uintptr_t>(tl_window_get_data(dialog_window, key)));
}

ULONG spin_colour(HWND window) {
    ULONG rgb[3];
    for (int i = 0; i < 3; ++i) rgb[i] = static_cast<ULONG>(tl_spinbutton_get_pos(window_of(window, kSpinKeys[i]))) & 0xFF;
    return TL_RGB(rgb[0], rgb[1], rgb[2]);
}

void end_colour_dialog(TL_DIALOG* dialog, ULONG colour) {
    HWND window = dialog_window(dialog);
    auto mutex = static_cast<HMTX>(reinterpret_cast<std::uintptr_t>(tl_window_get_data(window, "_tl_mutex")));
    tl_mutex_lock(mutex);
    tl_mutex_unlock(mutex);
    tl_mutex_close(mutex);
    tl_window_destroy(window);
    tl_dialog_dismiss(dialog, reinterpret_cast<void*>(static_cast<std::uintptr_t>(colour)));
}

int colour_accept(HWND, void* data) {
    auto* dialog = static_cast<TL_DIALOG*>(data);
    end_colour_dialog(dialog, spin_colour(dialog_window(dialog)));
    return 0;
}

int colour_cancel(HWND, void* data) {
    auto* dialog = static_cast<TL_DIALOG*>(data);
    end_colour_dialog(dialog, static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(tl_window_get_data(dialog_window(dialog), "_tl_val"))));
    return 0;
}

ULONG choose_colour(ULONG initial) {
    HMTX mutex = tl_mutex_new();
    HWND window = tl_window_new(HWND_DESKTOP, "Choose Color",
                                TL_FCF_TITLEBAR | TL_FCF_SYSMENU | TL_FCF_DLGBORDER | TL_FCF_SHELLPOSITION);
    if (!window) {
        tl_mutex_close(mutex);
        return initial;
    }
    auto as_data = [](ULONG v) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v)); };
    HWND vbox = tl_box_new(BOXVERT, 5);
    tl_box_pack_start(window, vbox, 0, 0, 1, 1, 0);
    HWND upper = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(vbox, upper, 0, 0, 0, 0, 0);
    tl_window_set_style(upper, 0, WS_CLIPCHILDREN);
    HWND wheel = WinCreateWindow(vbox, WC_COLORSELECT, "", WS_VISIBLE | WS_GROUP, 0, 0, 390, 300, vbox, HWND_TOP, 266, nullptr, nullptr);
    if (wheel) tl_box_pack_start(upper, wheel, 390, 300, 0, 0, 0);
    tl_window_set_data(upper, "_tl_window", as_data(window));
    tl_window_set_data(window, "_tl_mutex", as_data(mutex));
    tl_window_set_data(window, "_tl_col", as_data(wheel));
    tl_window_set_data(window, "_tl_val", as_data(initial));

    HWND spins = tl_box_new(BOXHORZ, 0);
    tl_window_set_data(spins, "_tl_window", as_data(window));
    tl_box_pack_start(vbox, spins, 0, 0, 1, 0, 0);
    const char* labels[3] = {"Red:", "Green:", "Blue:"};
    for (int i = 0; i < 3; ++i) {
        HWND text = tl_text_new(labels[i], 0);
        tl_window_set_style(text, TL_DT_VCENTER, TL_DT_VCENTER);
        tl_box_pack_start(spins, text, 30, 20, 0, 0, 3);
        HWND spin = tl_spinbutton_new("", 1001 + static_cast<ULONG>(i));
        tl_spinbutton_set_limits(spin, 255, 0);
        tl_box_pack_start(spins, spin, 20, 20, 1, 0, 3);
        WinSetOwner(spin, spins);  // its notifications reach the row's box procedure
        tl_window_set_data(window, kSpinKeys[i], as_data(spin));
    }

    HWND buttons = tl_box_new(BOXHORZ, 0);
    tl_box_pack_start(vbox, buttons, 0, 0, 1, 0, 0);
    tl_box_pack_start(buttons, tl_text_new("", 0), 100, 1, 1, 1, 0);  // space before the buttons
    TL_DIALOG* dialog = tl_dialog_new(as_data(window));
    dialog_button(buttons, "Ok", 1001, colour_accept, dialog);
    dialog_button(buttons, "Cancel", 1002, colour_cancel, dialog);
    tl_signal_connect(window, "delete_event", TL_SIGNAL_FUNC(colour_cancel), dialog);

    tl_window_set_size(window, 400, 400);
    ULONG r = initial & 0xFF, g = (initial >> 8) & 0xFF, b = (initial >> 16) & 0xFF;
    if (wheel) WinSendMsg(wheel, CSM_SETRGB, MPFROMLONG((r << 16) | (g << 8) | b), 0);
    set_data_int(window, "_tl_updating", 1);
    const ULONG channel[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) tl_spinbutton_set_pos(window_of(window, kSpinKeys[i]), static_cast<long>(channel[i]));
    tl_window_set_data(window, "_tl_updating", nullptr);
    tl_window_show(window);
    return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(tl_dialog_wait(dialog)));
}

}  // namespace

}  // namespace tl

char* tl_file_browse(const char* title, const char* path, const char* extension, int flags) {
    if (flags == 2) return tl::browse_folder(title);
    return tl::browse_file(title, path, extension, flags);
}

ULONG tl_color_choose(ULONG initial) { return tl::choose_colour(initial); }
