// Threads: start with a stack size, wait for the end, thread numbers and information blocks.
#include "toolkit/platform/dos/internal.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <pthread.h>
#include <set>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Host code (the C library, the interpreter, decoders) needs more stack than an OS/2 caller
// may ask for; stack pages are only committed when touched, so the floor costs nothing.
constexpr size_t kMinStack = 1u << 20;

std::atomic<TID> g_next_tid{2};

// Threads started here that have not ended, and the ones that ended but nobody waited for
// as "any thread"; and every numbered thread that is alive, however it was started.
struct Registry {
    std::mutex mu;
    std::condition_variable cv;
    std::map<TID, bool> running;
    std::deque<TID> ended;
    std::set<TID> alive;
};
// Never destroyed: a thread may still end, and take itself off these lists, while the
// process runs its exit handlers and destroys its statics.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

struct ThreadInfo {
    TIB2 tib2{};
    TIB tib{};
    ~ThreadInfo() {
        if (!tib2.tib2_ultid) return;
        std::lock_guard<std::mutex> g(registry().mu);
        registry().alive.erase(tib2.tib2_ultid);
    }
};

thread_local ThreadInfo* t_info = nullptr;

PIB g_pib{};

TID assign_tid() {
    // The process's first thread is thread 1, whatever thread asks first.
    if (static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) return 1;
    return g_next_tid.fetch_add(1);
}

ThreadInfo& info() {
    if (!t_info) {
        static thread_local ThreadInfo block;
        block.tib2.tib2_ultid = assign_tid();
        {
            std::lock_guard<std::mutex> g(registry().mu);
            registry().alive.insert(block.tib2.tib2_ultid);
        }
        block.tib2.tib2_ulpri = 0x200;  // regular class, level 0
        block.tib.tib_ptib2 = &block.tib2;
        block.tib.tib_ordinal = block.tib2.tib2_ultid;
        t_info = &block;
    }
    return *t_info;
}

void set_tid(TID tid) {
    static thread_local ThreadInfo block;
    block.tib2.tib2_ultid = tid;
    block.tib2.tib2_ulpri = 0x200;
    block.tib.tib_ptib2 = &block.tib2;
    block.tib.tib_ordinal = tid;
    t_info = &block;
}

struct Start {
    PFNTHREAD fn;
    ULONG_PTR param;
    TID tid;
};

// Marks the thread ended however it leaves: by returning or through DosExit.
struct EndGuard {
    TID tid;
    ~EndGuard() {
        std::lock_guard<std::mutex> g(registry().mu);
        registry().running.erase(tid);
        registry().alive.erase(tid);
        registry().ended.push_back(tid);
        if (registry().ended.size() > 256) registry().ended.pop_front();
        registry().cv.notify_all();
    }
};

void* trampoline(void* arg) {
    Start s = *static_cast<Start*>(arg);
    delete static_cast<Start*>(arg);
    set_tid(s.tid);
    EndGuard guard{s.tid};
    s.fn(s.param);
    return nullptr;
}

}  // namespace

namespace dos {
bool thread_alive(TID tid) {
    std::lock_guard<std::mutex> g(registry().mu);
    return registry().alive.count(tid) != 0;
}
}  // namespace dos

TID dos_current_tid() { return info().tib2.tib2_ultid; }

APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR param, ULONG flag, ULONG cbStack) {
    if (!ptid || !pfn) return ERROR_INVALID_PARAMETER;
    if (flag & ~ULONG(CREATE_SUSPENDED | STACK_COMMITTED)) return ERROR_INVALID_PARAMETER;
    if (flag & CREATE_SUSPENDED) return ERROR_NOT_SUPPORTED;
    info();  // the creator has its number before any new thread gets one
    size_t stack = std::max<size_t>({static_cast<size_t>(cbStack), kMinStack, static_cast<size_t>(PTHREAD_STACK_MIN)});
    long page = ::sysconf(_SC_PAGESIZE);
    if (page > 0) stack = (stack + page - 1) / page * page;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return ERROR_NOT_ENOUGH_MEMORY;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attr, stack);
    auto* s = new Start{pfn, param, g_next_tid.fetch_add(1)};
    {
        std::lock_guard<std::mutex> g(registry().mu);
        registry().running[s->tid] = true;
        registry().alive.insert(s->tid);
    }
    TID tid = s->tid;
    pthread_t th;
    int rc = pthread_create(&th, &attr, trampoline, s);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete s;
        std::lock_guard<std::mutex> g(registry().mu);
        registry().running.erase(tid);
        registry().alive.erase(tid);
        return rc == EAGAIN ? APIRET(ERROR_NO_MORE_THREADS) : APIRET(ERROR_NOT_ENOUGH_MEMORY);
    }
    *ptid = tid;
    return NO_ERROR;
}

APIRET DosWaitThread(PTID ptid, ULONG option) {
    if (!ptid || option > DCWW_NOWAIT) return ERROR_INVALID_PARAMETER;
    const TID self = dos_current_tid();  // before the lock: a first call numbers the thread under it
    std::unique_lock<std::mutex> g(registry().mu);
    TID want = *ptid;
    if (want == self) return ERROR_INVALID_THREADID;
    if (want == 0) {
        for (;;) {
            if (!registry().ended.empty()) {
                *ptid = registry().ended.front();
                registry().ended.pop_front();
                return NO_ERROR;
            }
            if (registry().running.empty()) return ERROR_INVALID_THREADID;
            if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
            registry().cv.wait(g);
        }
    }
    if (!registry().running.count(want)) {
        // A thread that ended before anyone waited is still reported once, so that waiting
        // right after starting a short thread does not depend on who runs first.
        auto it = std::find(registry().ended.begin(), registry().ended.end(), want);
        if (it == registry().ended.end()) return ERROR_INVALID_THREADID;
        registry().ended.erase(it);
        return NO_ERROR;
    }
    if (option == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
    registry().cv.wait(g, [&] { return !registry().running.count(want); });
    registry().ended.erase(std::remove(registry().ended.begin(), registry().ended.end(), want), registry().ended.end());
    return NO_ERROR;
}

APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib) {
    if (pptib) *pptib = &info().tib;
    if (pppib) {
        g_pib.pib_ulpid = static_cast<ULONG>(::getpid());
        g_pib.pib_ulppid = static_cast<ULONG>(::getppid());
        *pppib = &g_pib;
    }
    return NO_ERROR;
}

APIRET DosExit(ULONG action, ULONG result) {
    if (action == EXIT_PROCESS || (action == EXIT_THREAD && dos_current_tid() == 1)) std::exit(static_cast<int>(result));
    if (action != EXIT_THREAD) return ERROR_INVALID_PARAMETER;
    pthread_exit(nullptr);
}
