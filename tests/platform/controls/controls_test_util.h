// A queue on the test thread, an owner window that records the notifications and commands
// its controls send, and a visible parent on the desktop for the controls under test.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"
#include "tests/support/person.h"

namespace ctltest {

struct Note {
    ULONG msg;
    USHORT id;
    USHORT code;   // notification code (WM_CONTROL), command source (WM_COMMAND)
    MPARAM mp1;
    MPARAM mp2;
};

inline std::vector<Note>& notes() {
    static std::vector<Note> v;
    return v;
}

// Notifications that the owner should answer, per test.
inline MRESULT (*&owner_hook())(HWND, ULONG, MPARAM, MPARAM) {
    static MRESULT (*hook)(HWND, ULONG, MPARAM, MPARAM) = nullptr;
    return hook;
}

inline MRESULT owner_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    switch (m) {
    case WM_CONTROL:
    case WM_COMMAND:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_MENUEND:
    case WM_INITMENU:
    case 0x0601:  // colour wheel change
        notes().push_back(Note{m, SHORT1FROMMP(a), static_cast<USHORT>(m == WM_COMMAND ? SHORT1FROMMP(b) : SHORT2FROMMP(a)), a, b});
        if (owner_hook()) return owner_hook()(h, m, a, b);
        return 0;
    case WM_PAINT: {
        HPS hps = WinBeginPaint(h, 0, nullptr);
        RECTL r;
        WinQueryWindowRect(h, &r);
        WinFillRect(hps, &r, CLR_PALEGRAY);
        WinEndPaint(hps);
        return 0;
    }
    case WM_CHAR: return FALSE;
    default: return WinDefWindowProc(h, m, a, b);
    }
}

using trellis_test::person;

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        ASSERT_NE(hmq, 0u);
        ASSERT_TRUE(WinRegisterClass(hab, "ctlowner", owner_proc, CS_CLIPCHILDREN, 4));
        owner = WinCreateWindow(HWND_DESKTOP, "ctlowner", "", WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 800, 600, 0, HWND_TOP, 1, nullptr, nullptr);
        ASSERT_NE(owner, 0u);
        owner_hook() = nullptr;
        settle();
        notes().clear();
    }
    void TearDown() override {
        owner_hook() = nullptr;
        pm_reset_for_tests();
        notes().clear();
    }
    // A control of `cls` inside the owner window, owned by it.
    HWND make(const char* cls, ULONG style, LONG x, LONG y, LONG cx, LONG cy, USHORT id = 100, const char* text = "",
              void* ctl = nullptr) {
        return WinCreateWindow(owner, cls, text, WS_VISIBLE | style, x, y, cx, cy, owner, HWND_TOP, id, ctl, nullptr);
    }
    // Lets every queue deliver what input and posts left in it.
    void settle() {
        for (int round = 0; round < 50; ++round) {
            QMSG q;
            int n = 0;
            while (WinPeekMsg(hab, &q, 0, 0, 0, PM_REMOVE)) {
                if (q.msg == WM_QUIT) break;
                WinDispatchMsg(hab, &q);
                ++n;
            }
            if (n == 0) {
                if (pm_wait_idle(0)) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    void click(HWND h, const POINTL* at = nullptr) {
        automation::click(h, 1, at);
        settle();
    }
    void key(const std::string& k) {
        automation::press_key(k);
        settle();
    }
    void type(const std::string& s) {
        automation::type_text(s);
        settle();
    }
    // The notifications received, as (message, code) pairs, and clear them.
    std::vector<std::pair<ULONG, USHORT>> take(ULONG only_msg = 0) {
        std::vector<std::pair<ULONG, USHORT>> out;
        for (const Note& n : notes())
            if (!only_msg || n.msg == only_msg) out.emplace_back(n.msg, n.code);
        notes().clear();
        return out;
    }
    size_t count(ULONG msg, USHORT code) {
        size_t k = 0;
        for (const Note& n : notes())
            if (n.msg == msg && n.code == code) ++k;
        return k;
    }
    static std::string text_of(HWND h) { return automation::window_text(h); }
    static LONG lresult(MRESULT r) { return static_cast<LONG>(static_cast<ULONG>(r)); }

    HAB hab = 0;
    HMQ hmq = 0;
    HWND owner = 0;
};

}  // namespace ctltest
