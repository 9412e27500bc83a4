// What the toolkit's own files share: process-wide state, record access and the routines one
// concept offers another (dispatcher, layout, focus, procedures, clean-up).
#pragma once
#include <atomic>
#include <string>
#include <vector>
#include "toolkit/platform/platform.h"
#include "toolkit/trellis.h"
#include "toolkit/core/class_names.h"
#include "toolkit/core/records.h"

namespace tl {

// Toolkit-wide state, written by tl_init unless stated.
struct Globals {
    HAB hab = 0;
    HMQ hmq = 0;
    std::atomic<TID> mainthread{0};  // last thread to enter tl_main / tl_main_iteration
    std::atomic<int> dialog_waits{0};  // tl_dialog_wait calls under way, on any thread
    HWND desktop = 0;
    ULONG ver_major = 0, ver_minor = 0;
    char* default_font = nullptr;
    HWND hidden = 0;
    std::atomic<HWND> tray_server{0};
    HMODULE wpconfig = 0;
    HMODULE pmprintf = 0;
    void (*pmprintf_string)(const char*) = nullptr;
};
extern Globals g;
// The window whose tray icon events the client procedure dispatches; 0 while none is shown.
extern std::atomic<HWND> tray_receiver;

bool warp4_or_later();

// Record access (window word 0).
TlRecord* record_of(HWND hwnd);
bool set_record(HWND hwnd, TlRecord* rec);
BoxRecord* box_of(HWND hwnd);        // the box record, or null when the window has another
WindowRecord* plain_of(HWND hwnd);   // the plain window record, or null
ButtonRecord* button_of(HWND hwnd);  // the button record, or null
WindowRecord* new_plain_record();
void free_record(TlRecord* rec);     // frees the record and its named data
void free_data_list(TlRecord* rec);

// Integer window data; pointer-sized values stored as such.
inline long data_int(HWND hwnd, const char* name) { return (long)(intptr_t)tl_window_get_data(hwnd, name); }
inline void set_data_int(HWND hwnd, const char* name, long v) { tl_window_set_data(hwnd, name, (void*)(intptr_t)v); }

// Classification and geometry.
std::string class_name(HWND hwnd);
bool class_is(HWND hwnd, const char* name);
HWND toplevel_frame(HWND hwnd);
int window_height(HWND hwnd);
MRESULT send_with_retry(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT busy);
ULONG slider_pixel_range(HWND hwnd);
HWND first_entryfield_child(HWND hwnd);
std::vector<HWND> children_of(HWND hwnd);
void fix_button_owners(HWND hwnd, HWND owner);
void window_cleanup(HWND hwnd);
void menu_cleanup(HWND menu);
bool is_handle(HWND hwnd);  // values below 0x10000 are menu item ids

// Messages through the loops: timer dispatch then WinDispatchMsg.
MRESULT handle_loop_message(QMSG& qmsg);

// Signals.
int signal_from_name(const char* name);
int dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void press_click_default(HWND button);
SignalHandler* find_clicked_record(HWND button, TL_SIGFUNC* func, void** data);
void append_handler(ULONG message, HWND window, ULONG id, TL_SIGFUNC func, void* data);
bool handler_id_in_use(ULONG id);
// A "delete_event" handler is connected to the frame or its client.
bool has_close_handler(HWND frame);
void remove_timer_handlers(ULONG id);
void clear_handler_list();
void clear_source_emphasis();
void set_popup_target(HWND hwnd);
void clear_source_emphasis_of(HWND cnr);  // only when that container shows it
void forget_tree_selection(HWND tree);    // 0: whichever tree it was
// Removes a container's or tree's rows and what they own (clean-up of a destroyed control).
void container_remove_rows(HWND cnr);
void tree_view_setup(HWND tree);          // the tree view tl_tree_new gives a tree
// Called by the folder chooser's drive scan with 0 before it takes the dialog's mutex and 1
// before it lets go; tests hold a scan back with it to open the race with Ok and Cancel.
extern std::atomic<void (*)(int stage)> folder_scan_hook;

// Layout.
void pack(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad, const char* funcname);
// False when nothing was placed: no size was given, or nothing in the box can grow.
bool box_resize(BoxRecord* box, int x, int y);
void notebook_layout_pages(HWND notebook);
// The required size of a box's content for an available x by y (the layout's first pass).
void box_measure(BoxRecord* box, int x, int y, int& Rx, int& Ry);
// The inner layouts of split bars and scroll boxes placed in a slot of W x H; others untouched.
void inner_layout(HWND hwnd, int W, int H);
int split_layout(HWND split, float percent, int type, int W, int H);
void scroll_layout(HWND scroll, int W, int H);
void sunken_frame(HPS hps, const RECTL& r);
// Gregorian calendar rules; month 0 = January, weekday 0 = Sunday.
bool leap_year(int year);
int month_days(int year, int month);
int first_weekday(int year, int month);
void notebook_layout_page(HWND notebook, ULONG pageid);
bool unpack(HWND box, HWND item);  // removes the last entry naming item; false when not listed

// Focus.
int focus_next(HWND hwnd);
int focus_previous(HWND hwnd);
int initial_focus(HWND frame);

// Window procedures.
MRESULT client_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT frame_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT box_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT control_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT combo_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT combo_child_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT mle_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT spin_entry_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT text_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT percent_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT button_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT bubble_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT render_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT container_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT splitbar_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT scroll_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT status_text_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT calendar_proc(HWND, ULONG, MPARAM, MPARAM);
MRESULT pass_on(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
int mouse_move_handling(HWND hwnd, MPARAM mp1, MPARAM mp2);
// Subclasses `hwnd` with `proc`, keeping the replaced procedure in `rec` and storing `rec`.
void subclass(HWND hwnd, TlRecord* rec, PFNWP proc);

// Toolkit messages.
constexpr ULONG WM_TL_CALL = 0x1000;      // WM_USER: run a function / a posted "clicked"
constexpr ULONG WM_TL_MENUEND = 0x1002;   // a menu ended; clean up afterwards
constexpr ULONG WM_TL_REAPPLY = 0x1007;   // re-apply a slider arm after a resize

// The notification codes that several control classes share, and the numbers of the two
// signals that are compared with them.
constexpr ULONG TL_NOTIFY_SELECT = 1;   // LN_SELECT, CBN_EFCHANGE, SLN_CHANGE: "item-select"
constexpr ULONG TL_NOTIFY_VALUE = 2;    // SLN_SLIDERTRACK, and scroll bars: "value_changed"

// Widgets.
ULONG next_control_id();
LONG map_colour(ULONG colour);  // palette index to the platform's colour index
void menu_record_item(HWND menu, LONG id, int checkable, int checked, int disabled);
HWND menu_of_item(ULONG id);
// Releases the images a widget shows (icon, pixmaps, memory PS, DC, bitmap) and their keys.
void release_images(HWND hwnd, bool remove_keys);

}  // namespace tl
