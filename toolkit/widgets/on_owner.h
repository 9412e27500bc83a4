// Container and tree operations touch records that only the control's own thread may read or
// write (it paints them and hands them to handlers). Each operation therefore runs its body
// through a message sent to the control: on the owning thread it is a direct call, from any
// other thread the sender waits while the owner runs it.
#pragma once
#include "toolkit/core/internal.h"

namespace tl {

// Runs body() on the thread that owns `cnr` and answers its result; `none` when `cnr` is not
// a toolkit container (the body did not run).
template <class R, class F>
R on_owner(HWND cnr, R none, F&& body) {
    struct Call {
        F* body;
        R result;
    } call{&body, none};
    TL_CALL_FUNC run = [](void* arg) {
        auto* c = static_cast<Call*>(arg);
        c->result = (*c->body)();
    };
    if (is_handle(cnr)) WinSendMsg(cnr, WM_TL_CALL, reinterpret_cast<MPARAM>(run), MPFROMP(&call));
    return call.result;
}

// The same for bodies without a result.
template <class F>
void on_owner_void(HWND cnr, F&& body) {
    on_owner(cnr, 0, [&] {
        body();
        return 0;
    });
}

// Top-level records in order: first, then each next (null at the end).
inline RECORDCORE* first_record(HWND cnr) {
    return static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, 0, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER))));
}
inline RECORDCORE* next_record(HWND cnr, RECORDCORE* r) {
    return static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER))));
}
inline RECORDCORE* first_child(HWND cnr, RECORDCORE* r) {
    return static_cast<RECORDCORE*>(PVOIDFROMMR(WinSendMsg(cnr, CM_QUERYRECORD, MPFROMP(r), MPFROM2SHORT(CMA_FIRSTCHILD, CMA_ITEMORDER))));
}

bool is_container(HWND cnr);  // a container as opposed to a tree
// Frees the titles of `item` and of everything below it (tree items own their titles).
void free_tree_titles(HWND tree, RECORDCORE* item);

}  // namespace tl
