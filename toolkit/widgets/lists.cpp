// Content operations of list boxes, combo boxes, entry fields, MLEs, spin buttons, sliders,
// scroll bars and percent bars: mostly one control message each.
#include <cstring>
#include <string>
#include "toolkit/core/internal.h"

using namespace tl;

// Answers the new item's index. The 16-bit reply is sign-extended so that the control's error
// codes come out negative rather than as large indexes. A null text becomes an empty item.
int tl_listbox_append(HWND handle, const char* text) {
    return (int)(SHORT)SHORT1FROMMR(WinSendMsg(handle, LM_INSERTITEM, MPFROMSHORT((USHORT)LIT_END), MPFROMP(text ? text : "")));
}

int tl_listbox_insert(HWND handle, const char* text, int pos) {
    return (int)(SHORT)SHORT1FROMMR(WinSendMsg(handle, LM_INSERTITEM, MPFROMSHORT((USHORT)pos), MPFROMP(text ? text : "")));
}

// A null entry still adds an empty item, so positions in the list match those in the array. The
// answer is the count passed in, even for a null array.
int tl_listbox_append_list(HWND handle, const char** text, int count) {
    for (int i = 0; text && i < count; ++i) tl_listbox_append(handle, text[i]);
    return count;
}

int tl_listbox_clear(HWND handle) { return (int)LONGFROMMR(WinSendMsg(handle, LM_DELETEALL, 0, 0)); }
// Not sign-extended, unlike the index replies, since a count has no negative values.
int tl_listbox_count(HWND handle) { return (int)SHORT1FROMMR(WinSendMsg(handle, LM_QUERYITEMCOUNT, 0, 0)); }

int tl_listbox_set_top(HWND handle, int top) {
    return (int)LONGFROMMR(WinSendMsg(handle, LM_SETTOPINDEX, MPFROMSHORT((USHORT)top), 0));
}

int tl_listbox_get_text(HWND handle, unsigned int index, char* buffer, unsigned int length) {
    if (!buffer || !length) return 0;
    // Leaves an empty string behind if the control writes nothing. The length passed includes the
    // terminator.
    buffer[0] = 0;
    return (int)SHORT1FROMMR(WinSendMsg(handle, LM_QUERYITEMTEXT, MPFROM2SHORT((USHORT)index, (USHORT)length), MPFROMP(buffer)));
}

int tl_listbox_set_text(HWND handle, unsigned int index, const char* buffer) {
    return (int)LONGFROMMR(WinSendMsg(handle, LM_SETITEMTEXT, MPFROMSHORT((USHORT)index), MPFROMP(buffer ? buffer : "")));
}

int tl_listbox_selected(HWND handle) {
    return (int)(SHORT)SHORT1FROMMR(WinSendMsg(handle, LM_QUERYSELECTION, MPFROMSHORT((USHORT)LIT_CURSOR), 0));
}

// Walks a multiple selection: start with LIT_FIRST, then pass each answer back in as the place to
// continue after. Every negative reply is turned into -1, which ends the walk.
int tl_listbox_selected_next(HWND handle, int where) {
    int r = (int)(SHORT)SHORT1FROMMR(WinSendMsg(handle, LM_QUERYSELECTION, MPFROMSHORT((USHORT)where), 0));
    return r < 0 ? -1 : r;
}

int tl_listbox_select(HWND handle, int index, int state) {
    MRESULT r = WinSendMsg(handle, LM_SELECTITEM, MPFROMSHORT((USHORT)index), MPFROMSHORT((USHORT)state));
    // For a handle of the entry field class the selection notice is dispatched here by hand, so
    // that handlers run as they would for a selection by the user.
    if (class_is(handle, WC_ENTRYFIELD)) {
        dispatch(handle, WM_CONTROL, MPFROM2SHORT(0, LN_SELECT), MPFROMHWND(handle));
        return 0;
    }
    return r ? (int)LONGFROMMR(r) : 1;
}

// The reply is the number of items left, not a success flag.
int tl_listbox_delete(HWND handle, int index) {
    return (int)SHORT1FROMMR(WinSendMsg(handle, LM_DELETEITEM, MPFROMSHORT((USHORT)index), 0));
}

int tl_entryfield_set_limit(HWND handle, ULONG limit) {
    return (int)LONGFROMMR(WinSendMsg(handle, EM_SETTEXTLIMIT, MPFROMSHORT((USHORT)limit), 0));
}

// Feeds the text in pieces of up to 65535 bytes and answers the insertion point after the last
// one. 100000 bytes go in as 65535 and then 34465. A negative start counts as 0.
int tl_mle_import(HWND handle, const char* buffer, int startpoint) {
    LONG point = startpoint < 0 ? 0 : startpoint;
    if (!buffer) return (int)point;
    size_t len = std::strlen(buffer), done = 0;
    std::string chunk;
    chunk.reserve(65536);
    while (done < len) {
        size_t n = std::min<size_t>(len - done, 65535);
        chunk.clear();
        for (size_t i = 0; i < n; ++i)
            if (buffer[done + i] != '\r') chunk.push_back(buffer[done + i]);
        // The transfer buffer is announced again each round because the size of the piece changes.
        WinSendMsg(handle, MLM_SETIMPORTEXPORT, MPFROMP(chunk.data()), MPFROMLONG((ULONG)chunk.size()));
        // The control moves the point past the inserted text, so the next piece follows on
        // directly.
        WinSendMsg(handle, MLM_IMPORT, MPFROMP(&point), MPFROMLONG((ULONG)chunk.size()));
        done += n;
    }
    return (int)point;
}

// Copies at most length bytes from the start point. No terminator is added, and the result does
// not tell how much was copied, so the caller has to prepare the buffer and know the text size.
int tl_mle_export(HWND handle, char* buffer, int startpoint, int length) {
    if (!buffer || length <= 0) return 0;
    std::string xfer(65535, '\0');
    LONG point = startpoint;
    int copied = 0;
    while (copied < length) {
        ULONG chunk = (ULONG)std::min(length - copied, 65535);
        WinSendMsg(handle, MLM_SETIMPORTEXPORT, MPFROMP(xfer.data()), MPFROMLONG(chunk));
        // The control answers the bytes written and leaves the count of those still wanted.
        ULONG written = LONGFROMMR(WinSendMsg(handle, MLM_EXPORT, MPFROMP(&point), MPFROMP(&chunk)));
        // Nothing written means that the text ended before the requested length; without this test
        // the loop would not finish.
        if (written == 0) break;
        ULONG take = std::min<ULONG>(written, (ULONG)(length - copied));
        std::memcpy(buffer + copied, xfer.data(), take);
        copied += (int)take;
    }
    return 0;
}

void tl_mle_get_size(HWND handle, ULONG* bytes, ULONG* lines) {
    if (bytes) *bytes = LONGFROMMR(WinSendMsg(handle, MLM_QUERYTEXTLENGTH, 0, 0));
    if (lines) *lines = LONGFROMMR(WinSendMsg(handle, MLM_QUERYLINECOUNT, 0, 0));
}

int tl_mle_delete(HWND handle, int startpoint, int length) {
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_DELETE, MPFROMLONG((ULONG)startpoint), MPFROMLONG((ULONG)length)));
}

int tl_mle_clear(HWND handle) {
    // The delete message needs an explicit length, so the whole text is measured first and then
    // removed from position 0.
    ULONG len = LONGFROMMR(WinSendMsg(handle, MLM_QUERYTEXTLENGTH, 0, 0));
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_DELETE, 0, MPFROMLONG(len)));
}

int tl_mle_goto_line(HWND handle, int line) {
    MRESULT p = WinSendMsg(handle, MLM_CHARFROMLINE, MPFROMLONG((ULONG)line), 0);
    // Both ends of the selection are the same point, which moves the cursor without selecting
    // anything.
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_SETSEL, (MPARAM)p, (MPARAM)p));
}

int tl_mle_set_editable(HWND handle, int state) {
    // The message asks for read-only, the opposite of editable, so the state is inverted.
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_SETREADONLY, MPFROMLONG(state ? FALSE : TRUE), 0));
}

int tl_mle_set_word_wrap(HWND handle, int state) {
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_SETWRAP, MPFROMLONG(state ? TRUE : FALSE), 0));
}

int tl_mle_set_cursor(HWND handle, int point) {
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_SETSEL, MPFROMLONG((ULONG)point), MPFROMLONG((ULONG)point)));
}

// Answers the end of the match, or 0 if there is none, so the answer can be passed back as the
// point from which to go on. A three-letter match at 10 answers 13.
int tl_mle_search(HWND handle, const char* text, int point, ULONG flags) {
    if (!text) return 0;
    MLE_SEARCHDATA sd{};
    sd.cb = sizeof sd;
    sd.pchFind = text;
    sd.cchFind = (SHORT)std::strlen(text);
    sd.iptStart = point;
    sd.iptStop = -1;
    // The match has to be selected, because its end is read from the selection afterwards.
    if (!WinSendMsg(handle, MLM_SEARCH, MPFROMLONG(flags | MLFSEARCH_SELECTMATCH), MPFROMP(&sd))) return 0;
    return (int)LONGFROMMR(WinSendMsg(handle, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), 0));
}

int tl_mle_freeze(HWND handle) { return (int)LONGFROMMR(WinSendMsg(handle, MLM_DISABLEREFRESH, 0, 0)); }
int tl_mle_thaw(HWND handle) { return (int)LONGFROMMR(WinSendMsg(handle, MLM_ENABLEREFRESH, 0, 0)); }

int tl_spinbutton_set_pos(HWND handle, long position) {
    return (int)LONGFROMMR(WinSendMsg(handle, SPBM_SETCURRENTVALUE, MPFROMLONG((ULONG)position), 0));
}

int tl_spinbutton_set_limits(HWND handle, long upper, long lower) {
    return (int)LONGFROMMR(WinSendMsg(handle, SPBM_SETLIMITS, MPFROMLONG((ULONG)upper), MPFROMLONG((ULONG)lower)));
}

long tl_spinbutton_get_pos(HWND handle) {
    LONG value = 0;
    // A buffer length of 0 asks for the value as a number rather than as text.
    WinSendMsg(handle, SPBM_QUERYVALUE, MPFROMP(&value), MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

namespace {

void percent_position(HWND handle, int position) {
    ULONG shaft = slider_pixel_range(handle);
    // Without a pixel range there is nothing to scale to, and the division below would have a zero
    // divisor.
    if (!shaft) return;
    ULONG pixels = (ULONG)((float)position / 100.0f * (float)shaft);
    // Arm positions run from 0 to one below the range: with 200 pixels, 50 percent gives 100,
    // while 100 percent gives 200 and is cut to 199.
    if (pixels >= shaft) pixels = shaft - 1;
    // Kept in tenths of a percent, computed back from the pixel position: 100 of 200 pixels is
    // stored as 500.
    set_data_int(handle, "_tl_percent_value", (long)((float)pixels / (float)shaft * 1000.0f));
    WinSendMsg(handle, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_RANGEVALUE), MPFROMLONG(pixels));
}

// Runs on its own thread and moves the bar from 99 down to 0, then from 100 again, ten steps a
// second. It ends when the window is gone or "_tl_ind" is cleared.
void percent_animation(void* arg) {
    HWND handle = (HWND)(uintptr_t)arg;
    int n = 100;
    while (WinIsWindow(g.hab, handle) && tl_window_get_data(handle, "_tl_ind")) {
        n = n == 0 ? 100 : n - 1;
        percent_position(handle, n);
        DosSleep(100);
    }
}

}  // namespace

void tl_percent_set_pos(HWND handle, int position) {
    if (!is_handle(handle)) return;
    if (position == -1) {
        // An animation is already running; a second thread would move the same bar.
        if (tl_window_get_data(handle, "_tl_ind")) return;
        // The flag must be set before the thread starts, since the thread tests it first and would
        // end at once without it.
        tl_window_set_data(handle, "_tl_ind", (void*)1);
        tl_thread_new(percent_animation, (void*)(uintptr_t)handle, 100);
        return;
    }
    // A real position ends the animation: the thread sees the cleared flag at its next test.
    tl_window_set_data(handle, "_tl_ind", nullptr);
    // Anything else below 0 would reach the slider as a huge unsigned position.
    percent_position(handle, position < 0 ? 0 : position > 100 ? 100 : position);
}

unsigned int tl_slider_get_pos(HWND handle) {
    // Counts in increments of the scale, unlike the percent bars, which are positioned in pixels.
    return LONGFROMMR(WinSendMsg(handle, SLM_QUERYSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
}

int tl_slider_set_pos(HWND handle, unsigned int position) {
    set_data_int(handle, "_tl_slider_value", (long)position);
    return (int)LONGFROMMR(WinSendMsg(handle, SLM_SETSLIDERINFO, MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                                      MPFROMLONG(position)));
}

unsigned int tl_scrollbar_get_pos(HWND handle) { return SHORT1FROMMR(WinSendMsg(handle, SBM_QUERYPOS, 0, 0)); }

int tl_scrollbar_set_pos(HWND handle, unsigned int position) {
    // The position is also kept on the window because tl_scrollbar_set_range reads it back when it
    // sets the bar up again.
    set_data_int(handle, "_tl_scrollbar_value", (long)position);
    return (int)LONGFROMMR(WinSendMsg(handle, SBM_SETPOS, MPFROMSHORT((USHORT)position), 0));
}

void tl_scrollbar_set_range(HWND handle, unsigned int range, unsigned int visible) {
    ULONG pos = (ULONG)data_int(handle, "_tl_scrollbar_value");
    // The last position is the one that shows the end of the contents: range 100 with 20 visible
    // scrolls from 0 to 80. The visible part must not exceed the range, or the difference wraps.
    WinSendMsg(handle, SBM_SETSCROLLBAR, MPFROMSHORT((USHORT)pos), MPFROM2SHORT(0, (USHORT)(range - visible)));
    WinSendMsg(handle, SBM_SETTHUMBSIZE, MPFROM2SHORT((USHORT)visible, (USHORT)range), 0);
    set_data_int(handle, "_tl_scrollbar_visible", (long)visible);
}
