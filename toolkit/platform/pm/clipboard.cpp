// The clipboard, within the process: one item per format. Text handed over as a pointer is
// copied, and the caller's block, which the clipboard now owns, is freed.
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/wm.h"


namespace {
struct Clip {
    std::mutex mu;
    std::condition_variable cv;
    HAB owner = 0;  // the anchor block that has it open
    std::map<ULONG, std::string> text;
    std::map<ULONG, std::pair<ULONG_PTR, ULONG>> handles;
};
Clip& clip() {
    static Clip* c = new Clip;
    return *c;
}
}  // namespace

BOOL WinOpenClipbrd(HAB hab) {
    Clip& c = clip();
    std::unique_lock<std::mutex> lk(c.mu);
    if (c.owner == hab && hab) return TRUE;
    // Another thread has it open: wait, as PM does, but not for ever.
    if (!c.cv.wait_for(lk, std::chrono::seconds(5), [&] { return c.owner == 0; })) return FALSE;
    c.owner = hab ? hab : 1;
    return TRUE;
}

BOOL WinCloseClipbrd(HAB hab) {
    Clip& c = clip();
    std::lock_guard<std::mutex> lk(c.mu);
    if (!c.owner || (hab && c.owner != hab)) return FALSE;
    c.owner = 0;
    c.cv.notify_all();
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
    std::lock_guard<std::mutex> lk(c.mu);
    auto t = c.text.find(fmt);
    if (t != c.text.end()) return reinterpret_cast<ULONG_PTR>(t->second.c_str());
    auto h = c.handles.find(fmt);
    return h != c.handles.end() ? h->second.first : 0;
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG info) {
    Clip& c = clip();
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
