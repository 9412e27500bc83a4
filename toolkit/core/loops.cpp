// The message loops: the main loop, one iteration, the timed pump and the modal wait.
#include <atomic>
#include "toolkit/core/internal.h"

namespace tl {

// Window-less timers come from tl_timer_connect; they reach their callbacks through the
// dispatcher before PM sees them.
MRESULT handle_loop_message(QMSG& qmsg) {
    if (qmsg.msg == WM_TIMER && qmsg.hwnd == 0) dispatch(0, WM_TIMER, qmsg.mp1, qmsg.mp2);
    return WinDispatchMsg(g.hab, &qmsg);
}

static ULONG ms_count() {
    ULONG ms = 0;
    DosQuerySysInfo(QSV_MS_COUNT, QSV_MS_COUNT, &ms, sizeof ms);
    return ms;
}

}  // namespace tl

using namespace tl;

void tl_main(void) {
    g.mainthread = tl_thread_id();
    QMSG qmsg{};
    while (WinGetMsg(g.hab, &qmsg, 0, 0, 0)) handle_loop_message(qmsg);
    if (g.hmq) WinDestroyMsgQueue(g.hmq);
    g.hmq = 0;
    WinTerminate(g.hab);
}

int tl_main_iteration(void) {
    g.mainthread = tl_thread_id();
    QMSG qmsg{};
    if (!WinGetMsg(g.hab, &qmsg, 0, 0, 0)) return 0;
    return (int)handle_loop_message(qmsg);
}

void tl_main_sleep(int milliseconds) {
    ULONG start = ms_count();
    QMSG qmsg{};
    while ((long)(ms_count() - start) <= milliseconds) {
        if (WinPeekMsg(g.hab, &qmsg, 0, 0, 0, PM_NOREMOVE)) {
            WinGetMsg(g.hab, &qmsg, 0, 0, 0);
            handle_loop_message(qmsg);
        } else {
            DosSleep(1);
        }
    }
}

MRESULT tl::send_with_retry(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2, MRESULT busy) {
    MRESULT r = WinSendMsg(hwnd, msg, mp1, mp2);
    for (long n = 1; r == busy && n < 5000001; ++n) {
        tl_main_sleep(1);
        r = WinSendMsg(hwnd, msg, mp1, mp2);
    }
    return r;
}

TL_DIALOG* tl_dialog_new(void* data) {
    auto* d = new TL_DIALOG{};
    DosCreateEventSem(nullptr, &d->eve, 0, FALSE);
    d->data = data;
    return d;
}

int tl_dialog_dismiss(TL_DIALOG* dialog, void* result) {
    if (!dialog) return 0;
    dialog->result = result;
    __atomic_store_n(&dialog->done, 1, __ATOMIC_RELEASE);
    DosPostEventSem(dialog->eve);
    return 0;
}

// The waiting thread may own no window at all (a script thread waiting for a dialog that the
// GUI thread runs): it then receives no messages, so the wait also watches the event.
void* tl_dialog_wait(TL_DIALOG* dialog) {
    if (!dialog) return nullptr;
    QMSG qmsg{};
    ++g.dialog_waits;
    while (!__atomic_load_n(&dialog->done, __ATOMIC_ACQUIRE)) {
        if (WinPeekMsg(g.hab, &qmsg, 0, 0, 0, PM_REMOVE)) {
            if (qmsg.msg == WM_QUIT) break;
            handle_loop_message(qmsg);
            continue;
        }
        DosWaitEventSem(dialog->eve, 5);
    }
    --g.dialog_waits;
    DosCloseEventSem(dialog->eve);
    void* result = dialog->result;
    delete dialog;
    return result;
}
