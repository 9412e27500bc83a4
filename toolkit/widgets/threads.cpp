// Threads that may use windows, mutexes the GUI thread can wait on without freezing,
// events, named events and memory, modules, timers and the asynchronous beep.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "toolkit/core/internal.h"

namespace {

// Runs caller functions on new threads that have a message queue of their own, and turns system
// calls for mutexes, events, shared memory, modules and timers into toolkit results. What a new
// thread needs travels in a heap block: tl_thread_new fills it, and thread_wrapper owns it once
// the thread exists, copies it out and frees it before the call. The queue handle then sits in a
// thread-local variable, so that tl_thread_end can destroy the queue when the function ends its
// thread instead of returning. Result conventions differ between the groups, so check the function
// before testing its value.
struct ThreadStart {
    TL_THREAD_FUNC func;
    void* data;
};

// Non-zero only while a function started through thread_wrapper runs; on other threads it stays 0,
// so tl_thread_end leaves their queues alone.
thread_local HMQ this_thread_queue = 0;

// Small stacks requested for the historical 32-bit system are far too small here.
constexpr size_t min_stack = 8u << 20;

void thread_wrapper(ULONG_PTR arg) {
    auto* start = reinterpret_cast<ThreadStart*>(arg);
    HAB hab = WinInitialize(0);
    HMQ hmq = WinCreateMsgQueue(hab, 0);
    this_thread_queue = hmq;
    TL_THREAD_FUNC func = start->func;
    void* data = start->data;
    // Freed before the call because func may end in tl_thread_end, after which nothing below would
    // run.
    delete start;
    func(data);
    this_thread_queue = 0;
    if (hmq) WinDestroyMsgQueue(hmq);
    WinTerminate(hab);
}

struct Beep {
    int freq;
    int dur;
};

void beep_thread(ULONG_PTR arg) {
    auto* b = reinterpret_cast<Beep*>(arg);
    DosBeep((ULONG)b->freq, (ULONG)b->dur);
    delete b;
}

// Through the control program, so that the thread's number is its information block's:
// the one tl_thread_id, DosGetInfoBlocks and its queue's windows report.
TID start_detached(PFNTHREAD fn, void* arg, size_t stack) {
    TID tid = 0;
    // Raises small requests only: 65536 becomes 8388608 (8 << 20), while 16777216 passes
    // unchanged.
    ULONG size = (ULONG)(stack < min_stack ? min_stack : stack);
    return DosCreateThread(&tid, fn, reinterpret_cast<ULONG_PTR>(arg), 0, size) == NO_ERROR ? tid : 0;
}

int map_sem_result(APIRET rc) {
    switch (rc) {
    case NO_ERROR: return TL_ERROR_NONE;
    case ERROR_TIMEOUT: return TL_ERROR_TIMEOUT;
    case ERROR_INVALID_HANDLE: return TL_ERROR_NON_INIT;
    case ERROR_NOT_ENOUGH_MEMORY: return TL_ERROR_NO_MEMORY;
    case ERROR_INTERRUPT: case ERROR_SEM_BUSY: return TL_ERROR_INTERRUPT;
    default: return (int)rc;
    }
}

std::string sem_name(const char* name) { return std::string("\\sem32\\") + (name ? name : ""); }

std::string mem_name(const char* name) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, "\\sharemem\\%s", name ? name : "");
    return buf;
}

}  // namespace

int tl_thread_new(TL_THREAD_FUNC func, void* data, int stack) {
    if (!func) return -1;
    auto* start = new ThreadStart{func, data};
    TID id = start_detached(thread_wrapper, start, stack > 0 ? (size_t)stack : 0);
    if (!id) {
        // No thread took the block over, so it is still owned here.
        delete start;
        return -1;
    }
    return (int)id;
}

void tl_thread_end(void) {
    // Threads started here own a queue; it goes with them.
    if (HMQ hmq = this_thread_queue) {
        this_thread_queue = 0;
        WinDestroyMsgQueue(hmq);
    }
    DosExit(EXIT_THREAD, 0);
    std::abort();  // ending a thread cannot fail; nothing may run on past it
}

TID tl_thread_id(void) { return dos_current_tid(); }

int tl_beep(int freq, int dur) {
    auto* b = new (std::nothrow) Beep{freq, dur};
    if (!b) return 0;
    TID id = start_detached(beep_thread, b, 0);
    if (!id) {
        delete b;
        return 0;
    }
    return (int)id;
}

HMTX tl_mutex_new(void) {
    HMTX m = 0;
    DosCreateMutexSem(nullptr, &m, 0, FALSE);
    return m;
}

int tl_mutex_close(HMTX mutex) { return (int)DosCloseMutexSem(mutex); }

int tl_mutex_lock(HMTX mutex) {
    // Other threads may block outright. The GUI thread instead retries with a zero timeout and
    // calls tl_main_sleep between tries; a result other than ERROR_TIMEOUT ends the loop and is
    // returned, so a bad handle does not keep it spinning.
    if (tl_thread_id() != tl::g.mainthread.load()) return (int)DosRequestMutexSem(mutex, SEM_INDEFINITE_WAIT);
    APIRET rc;
    while ((rc = DosRequestMutexSem(mutex, 0)) == ERROR_TIMEOUT) tl_main_sleep(10);
    return (int)rc;
}

// Every failure gives 2, not only a mutex held elsewhere.
int tl_mutex_trylock(HMTX mutex) { return DosRequestMutexSem(mutex, 0) == NO_ERROR ? 0 : 2; }
int tl_mutex_unlock(HMTX mutex) { return (int)DosReleaseMutexSem(mutex); }

HEV tl_event_new(void) {
    HEV ev = 0;
    if (DosCreateEventSem(nullptr, &ev, 0, FALSE) != NO_ERROR) return 0;
    return ev;
}

int tl_event_reset(HEV eve) {
    ULONG count = 0;
    // An event that is already reset gives 1 here, since the system reports that case with an
    // error code of its own.
    return DosResetEventSem(eve, &count) == NO_ERROR ? 0 : 1;
}

int tl_event_post(HEV eve) { return DosPostEventSem(eve) == NO_ERROR ? 0 : 1; }

int tl_event_wait(HEV eve, int timeout) {
    // A negative timeout waits without limit and 0 only polls. The result is 0 for posted, 2 for
    // timed out and 1 for other errors.
    APIRET rc = DosWaitEventSem(eve, timeout < 0 ? SEM_INDEFINITE_WAIT : (ULONG)timeout);
    if (rc == NO_ERROR) return 0;
    return rc == ERROR_TIMEOUT ? 2 : 1;
}

int tl_event_close(HEV* eve) {
    if (eve) DosCloseEventSem(*eve);
    return 1;
}

HEV tl_named_event_new(const char* name) {
    HEV ev = 0;
    if (DosCreateEventSem(sem_name(name).c_str(), &ev, 0, FALSE) != NO_ERROR) return 0;
    return ev;
}

HEV tl_named_event_get(const char* name) {
    HEV ev = 0;
    if (DosOpenEventSem(sem_name(name).c_str(), &ev) != NO_ERROR) return 0;
    return ev;
}

int tl_named_event_reset(HEV eve) {
    ULONG count = 0;
    return (int)DosResetEventSem(eve, &count);
}

// Hands back the raw system code, where tl_event_post reduces it to 0 or 1.
int tl_named_event_post(HEV eve) { return (int)DosPostEventSem(eve); }
int tl_named_event_wait(HEV eve, ULONG timeout) { return map_sem_result(DosWaitEventSem(eve, timeout)); }
int tl_named_event_close(HEV eve) { return map_sem_result(DosCloseEventSem(eve)); }

int tl_named_memory_new(void** dest, int size, const char* name) {
    if (!dest) return 0;
    // 1 means success here, the reverse of tl_named_memory_free, which gives 0.
    return DosAllocSharedMem(dest, mem_name(name).c_str(), (ULONG)size, PAG_COMMIT | PAG_READ | PAG_WRITE) == NO_ERROR;
}

int tl_named_memory_get(void** dest, int size, const char* name) {
    (void)size;
    if (!dest) return 0;
    return DosGetNamedSharedMem(dest, mem_name(name).c_str(), PAG_READ | PAG_WRITE) == NO_ERROR;
}

int tl_named_memory_free(void* handle, void* ptr) {
    (void)handle;
    return DosFreeMem(ptr) == NO_ERROR ? 0 : -1;
}

int tl_module_load(const char* name, HMODULE* handle) {
    char failed[300];
    std::memset(failed, 0, sizeof failed);
    HMODULE mod = 0;
    APIRET rc = DosLoadModule(failed, sizeof failed, name, &mod);
    if (handle) *handle = mod;
    return (int)rc;
}

int tl_module_symbol(HMODULE handle, const char* name, void** func) {
    PFN fn = nullptr;
    // Ordinal 0 makes the system look the symbol up by name.
    APIRET rc = DosQueryProcAddr(handle, 0, name, &fn);
    if (func) *func = reinterpret_cast<void*>(fn);
    return (int)rc;
}

int tl_module_close(HMODULE handle) {
    DosFreeModule(handle);
    return 0;
}

int tl_timer_connect(int interval, TL_TIMER_FUNC sigfunc, void* data) {
    if (!sigfunc) return 0;
    // With no window given the system picks the timer's id, and that id ties the handler to the
    // timer for tl_timer_disconnect.
    ULONG id = WinStartTimer(tl::g.hab, 0, 0, (ULONG)interval);
    if (!id) return 0;
    tl::append_handler(WM_TIMER, 0, id, reinterpret_cast<TL_SIGFUNC>(sigfunc), data);
    return (int)id;
}

void tl_timer_disconnect(int id) {
    if (!id) return;
    WinStopTimer(tl::g.hab, 0, (ULONG)id);
    tl::remove_timer_handlers((ULONG)id);
}
