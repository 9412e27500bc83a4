// DDE conversations begin here: an initiate reaches every top-level and object window, and
// a server that knows the application and topic answers the client.
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/platform/pm/wm.h"

using namespace pm;

namespace {
// The returned DDEINIT points into a and t, so the caller must keep both strings alive and
// unchanged until the message carrying it has been answered. A null name goes out as an empty
// string.
DDEINIT make_init(PCSZ app, PCSZ topic, std::string& a, std::string& t) {
    a = app ? app : "";
    t = topic ? topic : "";
    DDEINIT d{};
    d.cb = sizeof(DDEINIT);
    d.pszAppName = a.data();
    d.pszTopic = t.data();
    d.offConvContext = 0;
    return d;
}
}  // namespace

BOOL WinDdeInitiate(HWND client, PCSZ app, PCSZ topic, PCONVCONTEXT) {
    // Handles are gathered under the lock and the messages sent after it, since the window
    // procedures reached by WinSendMsg may take that lock themselves.
    std::vector<HWND> targets;
    {
        State& s = wm();
        Lock lk(s.mu);
        if (!find(client)) {
            set_error(PMERR_INVALID_HWND);
            return FALSE;
        }
        for (Window* root : {&s.desktop, &s.object})
            for (Window* c = root->first; c; c = c->next)
                if (c->h != client) targets.push_back(c->h);
    }
    std::string a, t;
    for (HWND h : targets) {
        // Rebuilt for each target, so nothing one receiver writes through the pointers reaches the
        // next.
        DDEINIT d = make_init(app, topic, a, t);
        WinSendMsg(h, WM_DDE_INITIATE, MPFROMHWND(client), MPFROMP(&d));
    }
    return TRUE;
}

MRESULT WinDdeRespond(HWND client, HWND server, PCSZ app, PCSZ topic, PCONVCONTEXT) {
    std::string a, t;
    DDEINIT d = make_init(app, topic, a, t);
    return WinSendMsg(client, WM_DDE_INITIATEACK, MPFROMHWND(server), MPFROMP(&d));
}
