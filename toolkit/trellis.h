// Trellis toolkit: windows built from packing boxes, named window data and named signals,
// over the platform's window manager. Every operation runs on the thread that owns the
// windows it touches; other threads reach that thread through tl_window_call.
//
// Conventions: handles are window handles (never below 0x10000; smaller values given where a
// window is expected are menu item ids), results are integers, strings returned by query
// operations are malloc'ed copies the caller frees with free(), nothing throws.
#pragma once
#include <cstdint>
#include "toolkit/platform/types.h"

// ---------------------------------------------------------------------------------------------
// Constants

// Box orientation.
#define BOXHORZ 0
#define BOXVERT 1

// Toolkit colours: 0..15 the palette, 16 leaves a colour unchanged, 0xF0BBGGRR an RGB colour.
#define TL_CLR_BLACK 0
#define TL_CLR_DARKRED 1
#define TL_CLR_DARKGREEN 2
#define TL_CLR_BROWN 3
#define TL_CLR_DARKBLUE 4
#define TL_CLR_DARKPINK 5
#define TL_CLR_DARKCYAN 6
#define TL_CLR_PALEGRAY 7
#define TL_CLR_DARKGRAY 8
#define TL_CLR_RED 9
#define TL_CLR_GREEN 10
#define TL_CLR_YELLOW 11
#define TL_CLR_BLUE 12
#define TL_CLR_PINK 13
#define TL_CLR_CYAN 14
#define TL_CLR_WHITE 15
#define TL_CLR_DEFAULT 16
#define TL_RGB(r, g, b) (0xF0000000u | ((ULONG)(b) << 16) | ((ULONG)(g) << 8) | (ULONG)(r))

// Frame flags of tl_window_new. Two bits carry the toolkit's own meaning.
#define TL_FCF_TITLEBAR 0x00000001u
#define TL_FCF_SYSMENU 0x04000002u
#define TL_FCF_SIZEBORDER 0x00000008u
#define TL_FCF_MINBUTTON 0x00000010u
#define TL_FCF_MAXBUTTON 0x00000020u
#define TL_FCF_MINMAX 0x00000030u
#define TL_FCF_DLGBORDER 0x00000100u
#define TL_FCF_BORDER 0x00000200u
#define TL_FCF_SHELLPOSITION 0x00000400u
#define TL_FCF_TASKLIST 0x00000800u
#define TL_FCF_SYSMODAL 0x00010000u
#define TL_FCF_HIDEBUTTON 0x01000000u
#define TL_FCF_HIDEMAX 0x01000020u
#define TL_FCF_MAXIMIZE 0x00800000u  // open maximised (not a frame flag)
#define TL_FCF_MINIMIZE 0x01000000u  // open minimised (not a frame flag)

// Text styles for tl_window_set_style on text controls.
#define TL_DT_LEFT 0x0000u
#define TL_DT_UNDERSCORE 0x0010u
#define TL_DT_STRIKEOUT 0x0020u
#define TL_DT_CENTER 0x0100u
#define TL_DT_RIGHT 0x0200u
#define TL_DT_TOP 0x0000u
#define TL_DT_VCENTER 0x0400u
#define TL_DT_BOTTOM 0x0800u
#define TL_DT_HALFTONE 0x1000u
#define TL_DT_MNEMONIC 0x2000u
#define TL_DT_WORDBREAK 0x4000u

// Menu item states for tl_menu_item_set_state and tl_window_set_style on menu items.
#define TL_MIS_ENABLED 1
#define TL_MIS_DISABLED 2
#define TL_MIS_CHECKED 4
#define TL_MIS_UNCHECKED 8

// Results of the synchronisation operations.
#define TL_ERROR_NONE 0
#define TL_ERROR_GENERAL 1
#define TL_ERROR_TIMEOUT 2
#define TL_ERROR_NON_INIT 3
#define TL_ERROR_NO_MEMORY 4
#define TL_ERROR_INTERRUPT 5

// ---------------------------------------------------------------------------------------------
// Records shared with callers

// Modal wait (tl_dialog_new / tl_dialog_dismiss / tl_dialog_wait). Starts with its event, so
// tl_event_close accepts a pointer to it.
typedef struct tl_dialog {
    HEV eve;
    int done;
    void* data;
    void* result;
} TL_DIALOG;

// The rectangle handed to "expose_event" handlers, in top-left coordinates.
typedef struct tl_expose {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
} TL_EXPOSE;

// Signal handlers take different arguments per signal (see tl_signal_connect); they are
// registered through this generic type: tl_signal_connect(w, "clicked", TL_SIGNAL_FUNC(f), d).
typedef void (*TL_SIGFUNC)(void);
#define TL_SIGNAL_FUNC(f) (reinterpret_cast<TL_SIGFUNC>(f))

// Typical handler shapes, for reference and for casting back:
typedef int (*TL_CLICKED_FUNC)(HWND window, void* data);              // clicked, delete_event, set-focus
typedef int (*TL_CONFIGURE_FUNC)(HWND window, int width, int height, void* data);
typedef int (*TL_KEY_FUNC)(HWND window, char ch, int vk, int state, void* data);
typedef int (*TL_MOUSE_FUNC)(HWND window, int x, int y, int button, void* data);  // press, release, motion
typedef int (*TL_EXPOSE_FUNC)(HWND window, TL_EXPOSE* rect, void* data);
typedef int (*TL_ITEM_FUNC)(HWND window, int index, void* data);       // item-select, value_changed
typedef int (*TL_PAGE_FUNC)(HWND window, ULONG page, void* data);      // switch-page
typedef int (*TL_CONTAINER_SELECT_FUNC)(HWND window, char* title, void* data);
typedef int (*TL_CONTAINER_CONTEXT_FUNC)(HWND window, char* title, int x, int y, void* data, void* itemdata);
typedef int (*TL_TREE_SELECT_FUNC)(HWND window, void* item, char* title, void* data, void* itemdata);
typedef int (*TL_TREE_EXPAND_FUNC)(HWND window, void* item, void* data);
typedef int (*TL_TIMER_FUNC)(void* data);

// Function run by tl_window_call on the window's thread.
typedef void (*TL_CALL_FUNC)(void* argument);
// Routine of a thread started with tl_thread_new.
typedef void (*TL_THREAD_FUNC)(void* data);

// ---------------------------------------------------------------------------------------------
// Start-up, loops, shutdown, modal wait, debug output

int tl_init(int newthread, int argc, char* argv[]);
void tl_main(void);
int tl_main_iteration(void);
void tl_main_sleep(int milliseconds);
[[noreturn]] void tl_exit(int exitcode);
void tl_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));

TL_DIALOG* tl_dialog_new(void* data);
int tl_dialog_dismiss(TL_DIALOG* dialog, void* result);
void* tl_dialog_wait(TL_DIALOG* dialog);

// ---------------------------------------------------------------------------------------------
// Named window data ("_tl_" keys are the toolkit's own); 0 means absent.

void tl_window_set_data(HWND window, const char* name, void* value);
void* tl_window_get_data(HWND window, const char* name);
void* tl_window_click_default(HWND window, HWND button);
void* tl_window_default(HWND window, HWND item);

// The invisible top-level window that carries the toolkit's global data (0 before tl_init).
HWND tl_hidden_window(void);

// ---------------------------------------------------------------------------------------------
// Signals

// Signals: "configure_event", "key_press_event", "button_press_event", "button_release_event",
// "motion_notify_event", "delete_event", "expose_event", "clicked", "container-select",
// "container-context", "item-select", "tree-select", "set-focus", "value_changed",
// "switch-page", "tree-expand". A window below 0x10000 is a menu item id.
void tl_signal_connect(HWND window, const char* signame, TL_SIGFUNC sigfunc, void* data);
void tl_signal_disconnect_by_name(HWND window, const char* signame);
void tl_signal_disconnect_by_window(HWND window);
void tl_signal_disconnect_by_data(HWND window, void* data);

// ---------------------------------------------------------------------------------------------
// Packing and layout

void tl_box_pack_start(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad);
void tl_box_pack_end(HWND box, HWND item, int width, int height, int hsize, int vsize, int pad);
void tl_box_pack_at_index(HWND box, HWND item, int index, int width, int height, int hsize, int vsize, int pad);
void tl_window_redraw(HWND window);

// ---------------------------------------------------------------------------------------------
// Cross-thread calls

// Runs function(argument) on the thread that owns the top-level toolkit window and returns
// when it has run (at once and nested when called on that thread).
MRESULT tl_window_call(HWND window, TL_CALL_FUNC function, void* argument);

// ---------------------------------------------------------------------------------------------
// Creating widgets

HWND tl_window_new(HWND owner, const char* title, ULONG flags);
HWND tl_box_new(int type, int pad);
HWND tl_groupbox_new(int type, int pad, const char* title);
HWND tl_bitmap_new(ULONG id);
HWND tl_text_new(const char* text, ULONG id);
HWND tl_entryfield_new(const char* text, ULONG id);
HWND tl_entryfield_password_new(const char* text, ULONG id);
HWND tl_mle_new(ULONG id);
HWND tl_combobox_new(const char* text, ULONG id);
HWND tl_button_new(const char* text, ULONG id);
HWND tl_checkbox_new(const char* text, ULONG id);
HWND tl_radiobutton_new(const char* text, ULONG id);
HWND tl_bitmapbutton_new(const char* bubble, ULONG id);
HWND tl_bitmapbutton_new_from_file(const char* bubble, ULONG id, const char* filename);
HWND tl_bitmapbutton_new_from_data(const char* bubble, ULONG id, const char* data, int length);
HWND tl_spinbutton_new(const char* text, ULONG id);
HWND tl_slider_new(int vertical, int increments, ULONG id);
HWND tl_scrollbar_new(int vertical, ULONG id);
HWND tl_percent_new(ULONG id);
HWND tl_listbox_new(ULONG id, int multi);
HWND tl_container_new(ULONG id, int multi);
HWND tl_tree_new(ULONG id);
HWND tl_notebook_new(ULONG id, int top);
HWND tl_plainframe_new(ULONG id);

// ---------------------------------------------------------------------------------------------
// Common window operations

int tl_window_show(HWND handle);
int tl_window_hide(HWND handle);
int tl_window_destroy(HWND handle);
int tl_window_set_font(HWND handle, const char* fontname);
char* tl_window_get_font(HWND handle);
int tl_window_set_color(HWND handle, ULONG fore, ULONG back);
int tl_window_set_pos(HWND handle, LONG x, LONG y);
int tl_window_set_size(HWND handle, ULONG width, ULONG height);
int tl_window_set_pos_size(HWND handle, LONG x, LONG y, ULONG width, ULONG height);
void tl_window_get_pos_size(HWND handle, LONG* x, LONG* y, ULONG* width, ULONG* height);
int tl_window_set_style(HWND handle, ULONG style, ULONG mask);
int tl_window_set_icon(HWND handle, ULONG icon);
int tl_window_set_bitmap(HWND handle, ULONG id, const char* filename);
int tl_window_set_bitmap_from_data(HWND handle, ULONG id, const char* data, int length);
int tl_window_set_text(HWND handle, const char* text);
char* tl_window_get_text(HWND handle);
int tl_window_enable(HWND handle);
int tl_window_disable(HWND handle);
HWND tl_window_from_id(HWND handle, ULONG id);
int tl_window_set_pointer(HWND handle, ULONG pointer);
int tl_checkbox_get(HWND handle);
int tl_checkbox_set(HWND handle, int value);
int tl_screen_width(void);
int tl_screen_height(void);
ULONG tl_color_depth(void);
void tl_pointer_query_pos(LONG* x, LONG* y);
void tl_pointer_set_pos(LONG x, LONG y);


// ---------------------------------------------------------------------------------------------
// Lists, entries, MLEs, spin buttons, sliders, scroll bars, percent bars

int tl_listbox_append(HWND handle, const char* text);
int tl_listbox_insert(HWND handle, const char* text, int pos);
int tl_listbox_append_list(HWND handle, const char** text, int count);
int tl_listbox_clear(HWND handle);
int tl_listbox_count(HWND handle);
int tl_listbox_set_top(HWND handle, int top);
int tl_listbox_get_text(HWND handle, unsigned int index, char* buffer, unsigned int length);
int tl_listbox_set_text(HWND handle, unsigned int index, const char* buffer);
int tl_listbox_selected(HWND handle);
int tl_listbox_selected_next(HWND handle, int where);
int tl_listbox_select(HWND handle, int index, int state);
int tl_listbox_delete(HWND handle, int index);
int tl_entryfield_set_limit(HWND handle, ULONG limit);
int tl_mle_import(HWND handle, const char* buffer, int startpoint);
int tl_mle_export(HWND handle, char* buffer, int startpoint, int length);
void tl_mle_get_size(HWND handle, ULONG* bytes, ULONG* lines);
int tl_mle_delete(HWND handle, int startpoint, int length);
int tl_mle_clear(HWND handle);
int tl_mle_goto_line(HWND handle, int line);
int tl_mle_set_editable(HWND handle, int state);
int tl_mle_set_word_wrap(HWND handle, int state);
int tl_mle_set_cursor(HWND handle, int point);
int tl_mle_search(HWND handle, const char* text, int point, ULONG flags);
int tl_mle_freeze(HWND handle);
int tl_mle_thaw(HWND handle);
int tl_spinbutton_set_pos(HWND handle, long position);
int tl_spinbutton_set_limits(HWND handle, long upper, long lower);
long tl_spinbutton_get_pos(HWND handle);
void tl_percent_set_pos(HWND handle, int position);
unsigned int tl_slider_get_pos(HWND handle);
int tl_slider_set_pos(HWND handle, unsigned int position);
unsigned int tl_scrollbar_get_pos(HWND handle);
int tl_scrollbar_set_pos(HWND handle, unsigned int position);
void tl_scrollbar_set_range(HWND handle, unsigned int range, unsigned int visible);

// ---------------------------------------------------------------------------------------------
// Threads, mutexes, events, shared memory, modules, timers, beep

int tl_thread_new(TL_THREAD_FUNC func, void* data, int stack);
[[noreturn]] void tl_thread_end(void);
TID tl_thread_id(void);
int tl_beep(int freq, int dur);

HMTX tl_mutex_new(void);
int tl_mutex_close(HMTX mutex);
int tl_mutex_lock(HMTX mutex);
int tl_mutex_trylock(HMTX mutex);
int tl_mutex_unlock(HMTX mutex);

HEV tl_event_new(void);
int tl_event_reset(HEV eve);
int tl_event_post(HEV eve);
int tl_event_wait(HEV eve, int timeout);
int tl_event_close(HEV* eve);

HEV tl_named_event_new(const char* name);
HEV tl_named_event_get(const char* name);
int tl_named_event_reset(HEV eve);
int tl_named_event_post(HEV eve);
int tl_named_event_wait(HEV eve, ULONG timeout);
int tl_named_event_close(HEV eve);

int tl_named_memory_new(void** dest, int size, const char* name);
int tl_named_memory_get(void** dest, int size, const char* name);
int tl_named_memory_free(void* handle, void* ptr);

int tl_module_load(const char* name, HMODULE* handle);
int tl_module_symbol(HMODULE handle, const char* name, void** func);
int tl_module_close(HMODULE handle);

int tl_timer_connect(int interval, TL_TIMER_FUNC sigfunc, void* data);
void tl_timer_disconnect(int id);

// ---------------------------------------------------------------------------------------------
// Message boxes

// flags are MB_* flags; returns 0 for OK or No, 1 for Yes, 2 for Cancel.
int tl_messagebox(const char* title, int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------------------------
// Menus

HWND tl_menu_new(ULONG id);
HWND tl_menubar_new(HWND location);
LONG tl_menu_append_item(HWND menu, const char* title, LONG id, ULONG flags, int end, int check, HWND submenu);
int tl_menu_item_set_check(HWND menu, ULONG id, int check);
void tl_menu_item_set_state(HWND menu, ULONG id, ULONG flags);
int tl_menu_popup(HWND* menu, HWND parent, int x, int y);
int tl_menu_destroy(HWND* menu);

// ---------------------------------------------------------------------------------------------
// Containers and trees

// Columns are CFA_* field flags; a column's type is the first of CFA_BITMAPORICON,
// CFA_STRING, CFA_ULONG, CFA_DATE, CFA_TIME that it has (0: untyped, no value slot).
// A record allocation (tl_container_alloc) holds rows not yet shown; tl_container_insert
// shows them and frees the allocation. Row titles are not copied: the caller's string must
// live as long as its row, and with "_tl_textcomp" unset rows are found by title address.
// Tree items are record addresses. Every operation runs on the thread that owns the control
// (calls from other threads are carried there), so the caller's thread needs a message queue.
// Set-ups answer 0, or 1 when the columns could not be made.
int tl_container_setup(HWND handle, const ULONG* flags, const char** titles, int count, int separator);
int tl_filecontainer_setup(HWND handle, const ULONG* flags, const char** titles, int count);
void* tl_container_alloc(HWND handle, int rows);
// `data` points at the value; for a string column at the string pointer.
void tl_container_set_item(HWND handle, void* allocation, int column, int row, const void* data);
void tl_filecontainer_set_file(HWND handle, void* allocation, int row, const char* filename, HPOINTER icon);
void tl_filecontainer_set_item(HWND handle, void* allocation, int column, int row, const void* data);
void tl_container_set_row_title(void* allocation, int row, const char* title);
// Answers the row that holds the cursor, or null.
void* tl_container_insert(HWND handle, void* allocation, int rows);
void tl_container_change_item(HWND handle, int column, int row, const void* data);
void tl_filecontainer_change_item(HWND handle, int column, int row, const void* data);
void tl_filecontainer_change_file(HWND handle, int row, const char* filename, HPOINTER icon);
void tl_container_change_row_title(HWND handle, int row, const char* title);
ULONG tl_container_get_column_type(HWND handle, int column);
ULONG tl_filecontainer_get_column_type(HWND handle, int column);
void tl_container_clear(HWND handle, int redraw);
void tl_container_delete(HWND handle, int rows);
void tl_container_delete_row(HWND handle, const char* title);
// Direction 2 to the top, 3 to the bottom (answer 0); any other is answered unchanged.
int tl_container_scroll(HWND handle, int direction);
// Titles of rows whose emphasis has any of `flags` (CRA_*; 0 any row), in display order.
// The title is the row's own pointer, not a copy.
char* tl_container_query_first(HWND handle, ULONG flags);
char* tl_container_query_next(HWND handle, ULONG flags);
int tl_container_set_cursor(HWND handle, const char* title);
int tl_container_fit_splitbar(HWND handle);

// Tree items: `after` 0 puts the item first among the children of `parent` (0: top level).
void* tl_tree_insert_after(HWND handle, void* after, const char* title, HPOINTER icon, void* parent, void* data);
void* tl_tree_insert(HWND handle, const char* title, HPOINTER icon, void* parent, void* data);
void tl_tree_item_change(HWND handle, void* item, const char* title, HPOINTER icon);
// The item's own title (not a copy).
char* tl_tree_item_get_title(HWND handle, void* item);
void* tl_tree_item_get_parent(HWND handle, void* item);
void tl_tree_item_set_data(HWND handle, void* item, void* data);
void* tl_tree_item_get_data(HWND handle, void* item);
void tl_tree_item_select(HWND handle, void* item);
void tl_tree_item_expand(HWND handle, void* item);
void tl_tree_item_collapse(HWND handle, void* item);
void tl_tree_item_delete(HWND handle, void* item);
void tl_tree_clear(HWND handle);

// Icons for rows and items; module 0 is the executable.
HPOINTER tl_icon_load(HMODULE module, ULONG id);
HPOINTER tl_icon_load_from_file(const char* name);
HPOINTER tl_icon_load_from_data(const char* data, int length);
void tl_icon_free(HPOINTER icon);

// ---------------------------------------------------------------------------------------------
// Bitmaps, pixmaps and drawing

// An off-screen image; made by the tl_pixmap_* constructors, freed with tl_pixmap_destroy.
namespace tl { struct Pixmap; }
typedef tl::Pixmap* HPIXMAP;

// A drawing area: its painting comes from "expose_event" handlers.
HWND tl_render_new(ULONG id);
// The current colours of every drawing operation (toolkit colours); answer the colour.
ULONG tl_color_foreground_set(ULONG colour);
ULONG tl_color_background_set(ULONG colour);
// Drawing on `window` when it is non-zero, else on `pixmap`; toolkit coordinates.
int tl_draw_point(HWND window, HPIXMAP pixmap, int x, int y);
int tl_draw_line(HWND window, HPIXMAP pixmap, int x1, int y1, int x2, int y2);
// fill bit 0: filled.
int tl_draw_rect(HWND window, HPIXMAP pixmap, int fill, int x, int y, int width, int height);
void tl_draw_polygon(HWND window, HPIXMAP pixmap, int fill, int count, const int* xs, const int* ys);
// flags bit 0: filled; bit 1: the full ellipse inside the corners (x1, y1), (x2, y2) around
// the origin, else the arc from (x1, y1) to (x2, y2) through increasing angle.
int tl_draw_arc(HWND window, HPIXMAP pixmap, int flags, int xorigin, int yorigin, int x1, int y1, int x2, int y2);
// y is the top of the text; background 16 keeps what is behind it.
int tl_draw_text(HWND window, HPIXMAP pixmap, int x, int y, const char* text);
// Text extent in the window's font or the pixmap's (width and height may be null).
void tl_font_text_extents(HWND window, HPIXMAP pixmap, const char* text, int* width, int* height);
void tl_flush(void);
// depth 0: the window's device depth. None when out of memory or the size is 0.
HPIXMAP tl_pixmap_new(HWND window, ULONG width, ULONG height, int depth);
// `file`, else `file` with ".bmp" appended.
HPIXMAP tl_pixmap_new_from_file(HWND window, const char* file);
HPIXMAP tl_pixmap_new_from_data(HWND window, const char* data, int length);
// Bitmap resource `id` of the executable.
HPIXMAP tl_pixmap_grab(HWND window, ULONG id);
// Pixels of this toolkit colour are left out of block transfers from the pixmap.
HPIXMAP tl_pixmap_set_transparent_color(HPIXMAP pixmap, ULONG colour);
// 0, or 1 for a missing pixmap or empty font ("size.Face").
int tl_pixmap_set_font(HPIXMAP pixmap, const char* font);
void tl_pixmap_destroy(HPIXMAP pixmap);
// 0, or 1 on a missing target or source.
int tl_pixmap_bitblt(HWND dest_window, HPIXMAP dest_pixmap, int x, int y, int width, int height, HWND src_window,
                     HPIXMAP src_pixmap, int xsrc, int ysrc);
// With a source size (both, not -1) the image is stretched onto width x height.
int tl_pixmap_stretch_bitblt(HWND dest_window, HPIXMAP dest_pixmap, int x, int y, int width, int height,
                             HWND src_window, HPIXMAP src_pixmap, int xsrc, int ysrc, int src_width, int src_height);

// ---------------------------------------------------------------------------------------------
// Clipboard, environment, browser launch and printing

// What tl_environment_query fills in.
typedef struct tl_env {
    char os_name[30];     // "OS/2" or "Warp"
    char build_date[30];  // the toolkit's: "Dec 24 2026"
    char build_time[30];  // "16:45:00"
    USHORT major_version, minor_version;  // the system's
    USHORT major_build, minor_build;      // the kernel's build level
    USHORT tl_major_version, tl_minor_version, tl_sub_version;
} TL_ENV;

// A new copy of the clipboard's text (the caller frees it), or null.
char* tl_clipboard_get_text(void);
// Puts up to `length` bytes of `text` (up to its terminator) on the clipboard.
int tl_clipboard_set_text(const char* text, int length);
TL_ENV* tl_environment_query(TL_ENV* env);
// HOME when it is a drive path, else "C:\"; the same buffer every time.
const char* tl_home_dir(void);
// Starts the user's browser ("WPURLDEFAULTSETTINGS" in the user profile, else the desktop's
// opener) on the URL without waiting; answers its process id, or -1.
int tl_browser_open(const char* url);
// A print job from tl_print_new; tl_print_run frees it.
typedef struct tl_print* HPRINT;
// Draws page `page` (from 0) into `pixmap` with the drawing operations (window 0).
typedef int (*TL_PRINT_FUNC)(HPRINT print, HPIXMAP pixmap, int page, void* data);
// Asks for the printer and the pages (1 to `pages`); none when cancelled, when there is no
// printer or `draw` is missing.
HPRINT tl_print_new(const char* jobname, int flags, int pages, TL_PRINT_FUNC draw, void* data);
// 0 when every page was printed, -1 when the job was cancelled or missing.
int tl_print_run(HPRINT job);
// The page loop stops after the current page and the document is dropped.
HPRINT tl_print_cancel(HPRINT job);
// There is no HTML view: tl_html_new answers 0, the loaders -1.
HWND tl_html_new(ULONG id);
int tl_html_raw(HWND handle, const char* string);
int tl_html_url(HWND handle, const char* url);
void tl_html_action(HWND handle, int action);

// ---------------------------------------------------------------------------------------------
// File and colour choosers

// flags: bit 0 a save dialog, 2 a directory; answers a new string the caller frees, or null.
char* tl_file_browse(const char* title, const char* path, const char* extension, int flags);
// Answers the chosen colour (0xF0BBGGRR), or `initial` when cancelled.
ULONG tl_color_choose(ULONG initial);

// ---------------------------------------------------------------------------------------------
// Notebook pages, split bars, scroll boxes, status texts, calendars and tray icons

// orientation BOXVERT or BOXHORZ for the content box; children are packed into the scroll box.
HWND tl_scrollbox_new(int orientation, int pad);
// Scroll position and last position of the vertical (BOXVERT) or horizontal bar.
int tl_scrollbox_get_pos(HWND handle, int orientation);
int tl_scrollbox_get_range(HWND handle, int orientation);
HWND tl_status_text_new(const char* text, ULONG id);
// Page ids; 0 on failure. Pages go last, or first when `front` is non-zero.
ULONG tl_notebook_page_new(HWND handle, ULONG flags, int front);
int tl_notebook_page_destroy(HWND handle, ULONG page);
ULONG tl_notebook_page_get(HWND handle);
int tl_notebook_page_set(HWND handle, ULONG page);
int tl_notebook_page_set_text(HWND handle, ULONG page, const char* text);
int tl_notebook_page_set_status_text(HWND handle, ULONG page, const char* text);
int tl_notebook_pack(HWND handle, ULONG page, HWND content);
// orientation BOXHORZ: halves side by side; BOXVERT: one above the other. Percent of the
// left or upper half.
HWND tl_splitbar_new(int orientation, HWND topleft, HWND bottomright, ULONG id);
int tl_splitbar_set(HWND handle, float percent);
float tl_splitbar_get(HWND handle);
HWND tl_calendar_new(ULONG id);
int tl_calendar_set_date(HWND handle, unsigned int year, unsigned int month, unsigned int day);
void tl_calendar_get_date(HWND handle, unsigned int* year, unsigned int* month, unsigned int* day);
// The icon in the desktop's tray; clicks on it reach `window` as "button_press_event" and
// "button_release_event" at the pointer's desktop position. 0 when the desktop has no tray.
int tl_tray_icon_add(HWND window, ULONG icon);
int tl_tray_icon_remove();
