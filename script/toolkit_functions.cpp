/*
 * Exposes toolkit operations to the installer's script. A function with parameters first compares
 * argc with what it needs and returns SCRIPT_CALL_INCORRECT if there are too few, then reads them
 * by position through Args, calls the toolkit and stores the outcome in the script's result. Calls
 * that create windows, and the one that destroys them, go through on_main_thread, which shares the
 * single cell gui_result; the rest run directly on the calling thread. Three templates,
 * text_and_id, box_pack and on_window, carry the argument checks and conversions for functions of
 * the same shape.
 */
#include "script/toolkit_functions.h"

#include "installer/settings.h"
#include "script/close_handler.h"
#include "toolkit/trellis.h"

// Written by the request that on_main_thread sends and read back once tl_window_call has returned.
// No lock guards it, so the order clear, call, read must stay as it is.
ULONG gui_result = 0;

namespace {

// The script's arguments by position, converted as numbers, handles or texts.
struct Args {
    // Borrowed, and without a length: none of the accessors checks its index. The caller must have
    // compared argc with the highest index it uses plus one before reading anything.
    const ScriptArg* argv;
    ULONG number(int i) const { return script_number(argv[i]); }
    // Handles travel through the script as plain unsigned numbers, so a window returned by one
    // function comes back here as the argument of the next.
    HWND window(int i) const { return static_cast<HWND>(number(i)); }
    // The number is unsigned before the cast, so a value beyond the int range wraps: 4294967295
    // arrives as -1.
    int integer(int i) const { return static_cast<int>(number(i)); }
    LONG position(int i) const { return static_cast<LONG>(number(i)); }
    const char* text(int i) const { return script_text(argv[i]); }
};

// Has the main thread run `call` (its result a window handle) and returns what it left in
// gui_result. The cell is cleared first: when the main thread cannot be reached (no
// hidden window yet, or it is gone) the script gets 0, never the previous call's handle.
// The call lives on this thread's stack, which is fine because tl_window_call waits.
template <class Call>
ULONG on_main_thread(Call call) {
    gui_result = 0;
    // A lambda without captures converts to a plain function pointer, so the request itself
    // travels as a void pointer and is cast back to Call inside. The result has to leave through
    // the global because the callback returns nothing.
    tl_window_call(
        hidden_window, [](void* request) { gui_result = static_cast<ULONG>((*static_cast<Call*>(request))()); },
        &call);
    return gui_result;
}

// The creating functions that take a text and an id share one shape.
template <HWND (*create)(const char*, ULONG)>
unsigned long text_and_id(unsigned long argc, const ScriptArg* argv, ScriptResult* result) {
    // Only a lower bound: surplus arguments are ignored. The test must precede the reads, as Args
    // would run past the end of argv.
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    const char* text = a.text(0);
    ULONG id = a.number(1);
    // The arguments are converted on the script's thread, and the lambda copies just the text
    // pointer and the id. The text must therefore stay valid until create returns, which the
    // waiting call ensures. `create` is a template argument and needs no capture.
    return script_result_unsigned(result, on_main_thread([=] { return create(text, id); }));
}

// So do the packing calls.
template <void (*pack)(HWND, HWND, int, int, int, int, int)>
unsigned long box_pack(unsigned long argc, const ScriptArg* argv, ScriptResult* result) {
    if (argc < 7) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    // Runs on the calling thread, without hidden_window, since no window is created here. The
    // order is two windows, then five integers, handed on unchanged.
    pack(a.window(0), a.window(1), a.integer(2), a.integer(3), a.integer(4), a.integer(5), a.integer(6));
    return script_result_empty(result);
}

// And the operations on one window that hand back nothing or their own value.
template <int (*operation)(HWND)>
unsigned long on_window(unsigned long argc, const ScriptArg* argv, ScriptResult* result, bool with_value) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    // The operation runs in either case; with_value only decides whether the script sees its
    // return value or an empty result.
    int value = operation(Args{argv}.window(0));
    return with_value ? script_result_signed(result, value) : script_result_empty(result);
}

}  // namespace

SCRIPT_FUNCTION(script_tl_box_pack_start) {
    return box_pack<tl_box_pack_start>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_box_pack_end) {
    return box_pack<tl_box_pack_end>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_box_new) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    int type = a.integer(0), pad = a.integer(1);
    // Both numbers are read before the request is built, so the main thread never touches argv.
    return script_result_unsigned(result, on_main_thread([=] { return tl_box_new(type, pad); }));
}

SCRIPT_FUNCTION(script_tl_groupbox_new) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    int type = a.integer(0), pad = a.integer(1);
    const char* title = a.text(2);
    // The script gives the title last, in the same order as tl_groupbox_new takes it.
    return script_result_unsigned(result, on_main_thread([=] { return tl_groupbox_new(type, pad, title); }));
}

SCRIPT_FUNCTION(script_tl_window_hide) {
    // The final true passes the toolkit's own return value back to the script as a signed number.
    return on_window<tl_window_hide>(argc, argv, result, true);
}

SCRIPT_FUNCTION(script_tl_window_show) {
    return on_window<tl_window_show>(argc, argv, result, true);
}

SCRIPT_FUNCTION(script_tl_window_destroy) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    HWND window = Args{argv}.window(0);
    // Destroying is forwarded like creating, but the value left in gui_result is dropped: the
    // script receives 0 whatever tl_window_destroy returned.
    on_main_thread([=] { return tl_window_destroy(window); });
    return script_result_signed(result, 0);
}

SCRIPT_FUNCTION(script_tl_window_set_font) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    return script_result_signed(result, tl_window_set_font(a.window(0), a.text(1)));
}

SCRIPT_FUNCTION(script_tl_window_set_color) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    // The window is followed by two unsigned numbers, and the toolkit's return value goes back
    // signed.
    return script_result_signed(result, tl_window_set_color(a.window(0), a.number(1), a.number(2)));
}

SCRIPT_FUNCTION(script_tl_window_new) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    HWND owner = a.window(0);
    const char* title = a.text(1);
    ULONG flags = a.number(2);
    return script_result_unsigned(result, on_main_thread([=] {
        HWND window = tl_window_new(owner, title, flags);
        // Connected within the same request as the creation, so the close handler is set up on the
        // main thread before the script learns the handle.
        connect_page_close(window);
        return window;
    }));
}

SCRIPT_FUNCTION(script_tl_bitmap_new) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    ULONG id = Args{argv}.number(0);
    return script_result_unsigned(result, on_main_thread([=] { return tl_bitmap_new(id); }));
}

SCRIPT_FUNCTION(script_tl_container_new) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    ULONG id = Args{argv}.number(0);
    // The script supplies only the id; the second argument of tl_container_new is fixed at 0 and
    // cannot be chosen from a script.
    return script_result_unsigned(result, on_main_thread([=] { return tl_container_new(id, 0); }));
}

SCRIPT_FUNCTION(script_tl_text_new) {
    return text_and_id<tl_text_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_mle_new) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    ULONG id = Args{argv}.number(0);
    // Creation and both settings form one request, so the script never holds an MLE that is still
    // editable or unwrapped.
    return script_result_unsigned(result, on_main_thread([=] {
        HWND mle = tl_mle_new(id);
        // Pages show texts in MLEs (licences, read-me files): wrapped and read-only.
        tl_mle_set_word_wrap(mle, 1);
        tl_mle_set_editable(mle, 0);
        return mle;
    }));
}

SCRIPT_FUNCTION(script_tl_entryfield_new) {
    return text_and_id<tl_entryfield_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_entryfield_password_new) {
    return text_and_id<tl_entryfield_password_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_combobox_new) {
    return text_and_id<tl_combobox_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_button_new) {
    return text_and_id<tl_button_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_spinbutton_new) {
    return text_and_id<tl_spinbutton_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_percent_new) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    ULONG id = Args{argv}.number(0);
    return script_result_unsigned(result, on_main_thread([=] { return tl_percent_new(id); }));
}

SCRIPT_FUNCTION(script_tl_checkbox_new) {
    return text_and_id<tl_checkbox_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_radiobutton_new) {
    return text_and_id<tl_radiobutton_new>(argc, argv, result);
}

SCRIPT_FUNCTION(script_tl_listbox_new) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    ULONG id = a.number(0);
    int multi = a.integer(1);
    // Here the id comes first and there is no text, so text_and_id, which expects the text at
    // position 0, does not fit.
    return script_result_unsigned(result, on_main_thread([=] { return tl_listbox_new(id, multi); }));
}

SCRIPT_FUNCTION(script_tl_listbox_append) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_listbox_append(a.window(0), a.text(1));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_listbox_select) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_listbox_select(a.window(0), a.integer(1), a.integer(2));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_listbox_selected) {
    // Returned as a signed number, so a negative value from the toolkit reaches the script as
    // negative.
    return on_window<tl_listbox_selected>(argc, argv, result, true);
}

SCRIPT_FUNCTION(script_tl_window_set_pos) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    // Positions are converted to signed LONG, whereas script_tl_window_set_size passes its numbers
    // unsigned.
    tl_window_set_pos(a.window(0), a.position(1), a.position(2));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_size) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_window_set_size(a.window(0), a.number(1), a.number(2));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_pos_size) {
    if (argc < 5) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    // Mixes both conversions: arguments 1 and 2 are signed positions, 3 and 4 unsigned sizes. With
    // index 4 the highest one read, five arguments are needed.
    tl_window_set_pos_size(a.window(0), a.position(1), a.position(2), a.number(3), a.number(4));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_style) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_window_set_style(a.window(0), a.number(1), a.number(2));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_icon) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_window_set_icon(a.window(0), a.number(1));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_bitmap) {
    if (argc < 3) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    const char* file = a.text(2);
    // An empty text stands for "no file" and is passed as null. The third argument must still be
    // present, so a script that only has a number passes "" there.
    tl_window_set_bitmap(a.window(0), a.number(1), *file ? file : nullptr);
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_set_text) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_window_set_text(a.window(0), a.text(1));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_window_enable) {
    // False drops the toolkit's return value, so unlike show and hide this gives the script an
    // empty result.
    return on_window<tl_window_enable>(argc, argv, result, false);
}

SCRIPT_FUNCTION(script_tl_window_disable) {
    return on_window<tl_window_disable>(argc, argv, result, false);
}

SCRIPT_FUNCTION(script_tl_checkbox_get) {
    if (argc < 1) return SCRIPT_CALL_INCORRECT;
    return script_result_unsigned(result, static_cast<ULONG>(tl_checkbox_get(Args{argv}.window(0))));
}

SCRIPT_FUNCTION(script_tl_checkbox_set) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    tl_checkbox_set(a.window(0), a.integer(1));
    return script_result_empty(result);
}

SCRIPT_FUNCTION(script_tl_screen_width) {
    // Takes no arguments, so argc is not looked at and anything passed is ignored.
    return script_result_unsigned(result, static_cast<ULONG>(tl_screen_width()));
}

SCRIPT_FUNCTION(script_tl_screen_height) {
    return script_result_unsigned(result, static_cast<ULONG>(tl_screen_height()));
}

SCRIPT_FUNCTION(script_tl_yesno) {
    if (argc < 2) return SCRIPT_CALL_INCORRECT;
    const Args a{argv};
    // The question is shown as it stands: a "%" in it is text, not a format.
    int answer = tl_messagebox(a.text(0), 20, "%s", a.text(1));
    // Only an answer of exactly 1 counts as yes; every other return value of tl_messagebox becomes
    // 0.
    return script_result_unsigned(result, answer == 1 ? 1u : 0u);
}
