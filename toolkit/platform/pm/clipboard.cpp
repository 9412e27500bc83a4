// The clipboard, within the process: one item per format. Text handed over as a pointer is
// copied, and the caller's block, which the clipboard now owns, is freed. When the desktop is
// shown in a host window, text also travels to and from the host's clipboard: what is put
// here goes there when the clipboard is closed, and text another program copied there since
// is what a program reading text here gets.
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/wm.h"


namespace {
struct Clip {
    std::mutex mu;
    std::condition_variable cv;
    HAB owner = 0;  // the anchor block that has it open
    std::map<ULONG, std::string> text;
    std::map<ULONG, std::pair<ULONG_PTR, ULONG>> handles;
    bool text_set = false;    // text put here while open: the host gets it at the close
    bool host_asked = false;  // the host's text was looked at while open
    std::string host_seen;    // the text last handed to the host or taken from it
};
Clip& clip() {
    static Clip* c = new Clip;
    return *c;
}

// Text copied in another program since we last spoke to the host replaces ours; asked once
// per opening, without the clipboard's lock (the host may take a moment).
void adopt_host_text(Clip& c) {
    {
        std::lock_guard<std::mutex> lk(c.mu);
        if (c.owner && c.host_asked) return;
        if (c.owner) c.host_asked = true;
    }
    std::string t;
    if (!display_clipboard_text(&t)) return;
    std::lock_guard<std::mutex> lk(c.mu);
    if (t == c.host_seen) return;
    c.host_seen = t;
    c.text[CF_TEXT] = t;
    c.handles.erase(CF_TEXT);
}
}  // namespace

BOOL WinOpenClipbrd(HAB hab) {
    Clip& c = clip();
    std::unique_lock<std::mutex> lk(c.mu);
    if (c.owner == hab && hab) return TRUE;
    // Another thread has it open: wait, as PM does, but not for ever.
    if (!c.cv.wait_for(lk, std::chrono::seconds(5), [&] { return c.owner == 0; })) return FALSE;
    c.owner = hab ? hab : 1;
    c.text_set = c.host_asked = false;
    return TRUE;
}

BOOL WinCloseClipbrd(HAB hab) {
    Clip& c = clip();
    std::string to_host;
    bool give = false;
    {
        std::lock_guard<std::mutex> lk(c.mu);
        if (!c.owner || (hab && c.owner != hab)) return FALSE;
        auto t = c.text.find(CF_TEXT);
        if (c.text_set && t != c.text.end()) {
            give = true;
            to_host = c.host_seen = t->second;
        }
        c.text_set = false;
        c.owner = 0;
        c.cv.notify_all();
    }
    if (give) display_set_clipboard_text(to_host);
    return TRUE;
}

BOOL WinEmptyClipbrd(HAB hab) {
    Clip& c = clip();
    std::lock_guard<std::mutex> lk(c.mu);
    if (!c.owner || (hab && c.owner != hab)) {
        pm::set_error(PMERR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    c.text.clear();
    c.handles.clear();
    return TRUE;
}

BOOL WinSetClipbrdData(HAB hab, ULONG_PTR data, ULONG fmt, ULONG info) {
    Clip& c = clip();
    std::lock_guard<std::mutex> lk(c.mu);
    if (!c.owner || (hab && c.owner != hab)) {
        pm::set_error(PMERR_CLIPBOARD_NOT_OPEN);
        return FALSE;
    }
    if ((fmt == CF_TEXT || fmt == CF_DSPTEXT) && (info & CFI_POINTER)) {
        const char* p = reinterpret_cast<const char*>(data);
        c.text[fmt] = p ? p : "";
        c.handles.erase(fmt);
        if (fmt == CF_TEXT) c.text_set = true;
        // Blocks that did not come from the control program's allocator are refused there.
        if (p) DosFreeMem(const_cast<char*>(p));
        return TRUE;
    }
    if (!data) {
        c.text.erase(fmt);
        c.handles.erase(fmt);
        return TRUE;
    }
    c.handles[fmt] = {data, info};
    c.text.erase(fmt);
    return TRUE;
}

ULONG_PTR WinQueryClipbrdData(HAB, ULONG fmt) {
    Clip& c = clip();
    if (fmt == CF_TEXT) adopt_host_text(c);
    std::lock_guard<std::mutex> lk(c.mu);
    auto t = c.text.find(fmt);
    if (t != c.text.end()) return reinterpret_cast<ULONG_PTR>(t->second.c_str());
    auto h = c.handles.find(fmt);
    return h != c.handles.end() ? h->second.first : 0;
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG info) {
    Clip& c = clip();
    if (fmt == CF_TEXT) adopt_host_text(c);
    std::lock_guard<std::mutex> lk(c.mu);
    if (c.text.count(fmt)) {
        if (info) *info = CFI_POINTER;
        return TRUE;
    }
    auto h = c.handles.find(fmt);
    if (h == c.handles.end()) return FALSE;
    if (info) *info = h->second.second;
    return TRUE;
}
