// Mutex and event semaphores, private or named ("\SEM32\...") and then shared between
// processes. Both keep their state beside a process-shared, robust pthread mutex and a
// monotonic condition variable, so the same code serves either kind of memory.
#include "toolkit/platform/dos/internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace dos {
namespace {

// Provides event and mutex semaphores on top of pthread primitives. create() or open() places a
// core, meaning the lock and the counters it guards, in private memory or in a shared mapping, and
// a handle table leads from each handle to the Sem that points at it. Calls look up the Sem, take
// a Hold on the core and then read or change the counters; waits loop on the condition variable
// and test the state again after each wake. Waiter counts and the closed flag belong to one
// process's Sem, so a close takes only that process's waiters into account.
struct Lockable {
    pthread_mutex_t m;
    pthread_cond_t c;
};

void init_lockable(Lockable* l) {
    pthread_mutexattr_t ma;
    pthread_mutexattr_init(&ma);
    pthread_mutexattr_setpshared(&ma, PTHREAD_PROCESS_SHARED);
    // Without robustness, a thread that ended while holding the lock would leave the others
    // blocked for good; with it the next one to lock gets EOWNERDEAD.
    pthread_mutexattr_setrobust(&ma, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&l->m, &ma);
    pthread_mutexattr_destroy(&ma);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setpshared(&ca, PTHREAD_PROCESS_SHARED);
    // Must be the clock that deadline_after() reads, because timed waits compare an absolute time
    // against it.
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&l->c, &ca);
    pthread_condattr_destroy(&ca);
}

// Holds the lock; a holder that died in another process leaves the state as it was, which
// is consistent because every change under the lock is a single store.
class Hold {
public:
    explicit Hold(Lockable* l) : l_(l) {
        // EOWNERDEAD means the lock was obtained. Unlocking without marking it consistent would
        // make the mutex unusable for everyone.
        if (pthread_mutex_lock(&l_->m) == EOWNERDEAD) pthread_mutex_consistent(&l_->m);
    }
    ~Hold() { pthread_mutex_unlock(&l_->m); }
    // Waits for a signal until the deadline (null: for ever); false on time-out.
    bool wait(const timespec* deadline) {
        // The lock is given up while blocked and held again on return, also after a time-out.
        // Wakes can be spurious, so true does not mean that the state changed and callers must
        // test it again.
        int rc = deadline ? pthread_cond_timedwait(&l_->c, &l_->m, deadline) : pthread_cond_wait(&l_->c, &l_->m);
        if (rc == EOWNERDEAD) pthread_mutex_consistent(&l_->m);
        return rc != ETIMEDOUT;
    }

private:
    Lockable* l_;
};

timespec deadline_after(ULONG ms) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    t.tv_sec += ms / 1000;
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // One carry is enough, as the sum stays below two seconds: 1500 ms after 10.7 s gives 11 s and
    // 1200000000 ns, which becomes 12.2 s.
    if (t.tv_nsec >= 1000000000L) {
        t.tv_sec += 1;
        t.tv_nsec -= 1000000000L;
    }
    return t;
}

bool past(const timespec& d) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec > d.tv_sec || (now.tv_sec == d.tv_sec && now.tv_nsec >= d.tv_nsec);
}

struct EventCore : Lockable {
    // Posts since the last reset; waiters block only while it is 0.
    std::uint32_t posts;
};

// A count of 0 means free; otherwise it is the number of requests the owner has yet to release.
// The owner is a pair because thread numbers are assigned within each process.
struct MutexCore : Lockable {
    std::int32_t owner_pid;
    std::uint32_t owner_tid;
    std::uint32_t count;
};

void init_event(void* p) {
    auto* e = new (p) EventCore{};
    init_lockable(e);
}

void init_mutex(void* p) {
    auto* m = new (p) MutexCore{};
    init_lockable(m);
}

// What a handle refers to: the core in private memory or in a shared mapping, and this
// process's count of threads waiting through it.
template <typename Core>
struct Sem {
    // Points into own or into the shared mapping and never owns the memory itself.
    Core* core = nullptr;
    std::unique_ptr<Core> own;
    SharedMapping shared;
    std::mutex mu;
    int waiters = 0;
    // Set under mu once a close has passed its checks, and not cleared again.
    bool closed = false;
    ~Sem() {
        // Only a private core has its pthread objects destroyed; a shared one may still be in use
        // by other processes.
        if (own) {
            pthread_mutex_destroy(&own->m);
            pthread_cond_destroy(&own->c);
        }
        shared_release(shared);
    }
};
using Event = Sem<EventCore>;
using Mutex = Sem<MutexCore>;

HandleTable<Event>& events() {
    static HandleTable<Event> t(TAG_EVENT, 65535);
    return t;
}
HandleTable<Mutex>& mutexes() {
    static HandleTable<Mutex> t(TAG_MUTEX, 65535);
    return t;
}

// Counts the caller as a waiter for as long as it waits; refused once the handle is closing.
template <typename S>
class Waiting {
public:
    explicit Waiting(S& s) : s_(s) {
        // Testing closed and counting the waiter happen under one lock, so a close cannot slip in
        // between.
        std::lock_guard<std::mutex> g(s_.mu);
        ok_ = !s_.closed;
        if (ok_) ++s_.waiters;
    }
    ~Waiting() {
        if (!ok_) return;
        std::lock_guard<std::mutex> g(s_.mu);
        --s_.waiters;
    }
    bool ok() const { return ok_; }

private:
    S& s_;
    bool ok_;
};

template <typename Core>
APIRET create(PCSZ name, ULONG attr, SharedKind kind, void (*init)(void*), std::shared_ptr<Sem<Core>>& out) {
    if (attr & ~ULONG(DC_SEM_SHARED)) return ERROR_INVALID_PARAMETER;
    auto s = std::make_shared<Sem<Core>>();
    if (name) {
        std::string key;
        if (APIRET rc = shared_key(name, false, key)) return rc;
        if (APIRET rc = shared_create(kind, key, sizeof(Core), init, s->shared)) return rc;
        s->core = static_cast<Core*>(s->shared.payload);
    } else {
        // Raw memory, because init constructs the core in place, just as it does in a shared
        // mapping.
        s->own.reset(static_cast<Core*>(::operator new(sizeof(Core))));
        init(s->own.get());
        s->core = s->own.get();
    }
    out = std::move(s);
    return NO_ERROR;
}

template <typename Core>
APIRET open(PCSZ name, SharedKind kind, std::shared_ptr<Sem<Core>>& out) {
    std::string key;
    if (APIRET rc = shared_key(name, false, key)) return rc;
    auto s = std::make_shared<Sem<Core>>();
    if (APIRET rc = shared_open(kind, key, s->shared)) return rc;
    // No init here: the core is taken over with whatever posts or owner it has at the moment.
    s->core = static_cast<Core*>(s->shared.payload);
    out = std::move(s);
    return NO_ERROR;
}

// The owner ended without releasing: its process is gone, or it was a thread of ours.
bool owner_gone(const MutexCore& m) {
    // Needed before the probe below, since kill() with process 0 addresses the caller's whole
    // process group.
    if (m.owner_pid == 0) return false;
    if (m.owner_pid == ::getpid()) return !thread_alive(m.owner_tid);
    // Signal 0 only tests for existence. A failure with EPERM means that the process exists, so
    // ESRCH alone counts as gone.
    return ::kill(m.owner_pid, 0) != 0 && errno == ESRCH;
}

}  // namespace
}  // namespace dos

using namespace dos;

APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL fState) {
    if (!phev) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Event> e;
    if (APIRET rc = create<EventCore>(pszName, flAttr, SharedKind::Event, init_event, e)) return rc;
    if (fState) e->core->posts = 1;
    HEV h = events().add(e);
    if (!h) return ERROR_TOO_MANY_HANDLES;
    *phev = h;
    return NO_ERROR;
}

APIRET DosOpenEventSem(PCSZ pszName, PHEV phev) {
    if (!phev) return ERROR_INVALID_PARAMETER;
    if (!pszName) {
        // Opening by handle: only an existing one of this process.
        return events().get(*phev) ? NO_ERROR : ERROR_INVALID_HANDLE;
    }
    std::shared_ptr<Event> e;
    if (APIRET rc = open<EventCore>(pszName, SharedKind::Event, e)) return rc;
    HEV h = events().add(e);
    if (!h) return ERROR_TOO_MANY_HANDLES;
    *phev = h;
    return NO_ERROR;
}

APIRET DosCloseEventSem(HEV hev) {
    auto e = events().get(hev);
    if (!e) return ERROR_INVALID_HANDLE;
    {
        // A wait is either counted before this section, and the close reports ERROR_SEM_BUSY, or
        // it comes afterwards and is refused as an invalid handle.
        std::lock_guard<std::mutex> g(e->mu);
        if (e->closed) return ERROR_INVALID_HANDLE;
        if (e->waiters) return ERROR_SEM_BUSY;
        e->closed = true;
    }
    events().remove(hev);
    return NO_ERROR;
}

APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
    if (!pulPostCt) return ERROR_INVALID_PARAMETER;
    auto e = events().get(hev);
    if (!e) return ERROR_INVALID_HANDLE;
    Hold h(e->core);
    *pulPostCt = e->core->posts;
    // The caller has received the count by now, so it gets 0 together with this code.
    if (e->core->posts == 0) return ERROR_ALREADY_RESET;
    e->core->posts = 0;
    return NO_ERROR;
}

APIRET DosPostEventSem(HEV hev) {
    auto e = events().get(hev);
    if (!e) return ERROR_INVALID_HANDLE;
    Hold h(e->core);
    // The count stops at 65535; a further post is refused and changes nothing.
    if (e->core->posts >= 0xFFFF) return ERROR_TOO_MANY_POSTS;
    bool was = e->core->posts > 0;
    ++e->core->posts;
    pthread_cond_broadcast(&e->core->c);
    // ERROR_ALREADY_POSTED still counts the post: two posts after a reset return NO_ERROR, then
    // this code, and leave posts at 2.
    return was ? ERROR_ALREADY_POSTED : NO_ERROR;
}

APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
    auto e = events().get(hev);
    if (!e) return ERROR_INVALID_HANDLE;
    // Declared before the Hold, so on return the core's lock is released before mu is taken. The
    // two are nested only in DosCloseMutexSem, with mu on the outside.
    Waiting<Event> w(*e);
    if (!w.ok()) return ERROR_INVALID_HANDLE;
    const bool forever = ulTimeout == SEM_INDEFINITE_WAIT;
    // Fixed once before the loop, so that early wakes do not lengthen the wait. It is not used
    // when waiting for ever.
    const timespec dl = deadline_after(forever ? 0 : ulTimeout);
    Hold h(e->core);
    while (e->core->posts == 0) {
        if (!forever && (ulTimeout == 0 || past(dl))) return ERROR_TIMEOUT;
        // A post may arrive just as the time runs out, so posts is tested once more before giving
        // up.
        if (!h.wait(forever ? nullptr : &dl) && e->core->posts == 0) return ERROR_TIMEOUT;
    }
    return NO_ERROR;
}

APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt) {
    if (!pulPostCt) return ERROR_INVALID_PARAMETER;
    auto e = events().get(hev);
    if (!e) return ERROR_INVALID_HANDLE;
    Hold h(e->core);
    *pulPostCt = e->core->posts;
    return NO_ERROR;
}

APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL fState) {
    if (!phmtx) return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Mutex> m;
    if (APIRET rc = create<MutexCore>(pszName, flAttr, SharedKind::Mutex, init_mutex, m)) return rc;
    if (fState) {
        m->core->owner_pid = ::getpid();
        m->core->owner_tid = dos_current_tid();
        m->core->count = 1;
    }
    HMTX h = mutexes().add(m);
    if (!h) return ERROR_TOO_MANY_HANDLES;
    *phmtx = h;
    return NO_ERROR;
}

APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
    if (!phmtx) return ERROR_INVALID_PARAMETER;
    if (!pszName) return mutexes().get(*phmtx) ? NO_ERROR : ERROR_INVALID_HANDLE;
    std::shared_ptr<Mutex> m;
    if (APIRET rc = open<MutexCore>(pszName, SharedKind::Mutex, m)) return rc;
    HMTX h = mutexes().add(m);
    if (!h) return ERROR_TOO_MANY_HANDLES;
    *phmtx = h;
    return NO_ERROR;
}

APIRET DosCloseMutexSem(HMTX hmtx) {
    auto m = mutexes().get(hmtx);
    if (!m) return ERROR_INVALID_HANDLE;
    {
        std::lock_guard<std::mutex> g(m->mu);
        if (m->closed) return ERROR_INVALID_HANDLE;
        if (m->waiters) return ERROR_SEM_BUSY;
        // A mutex still owned cannot go away under its owner: any owner of a private one,
        // a thread of this process for a shared one.
        Hold h(m->core);
        // Another process's ownership of a shared mutex does not stop the close, as only this
        // process's handle goes away. An owner that has ended does not stop it either.
        if (m->core->count && (!m->shared.base || m->core->owner_pid == ::getpid()) && !owner_gone(*m->core))
            return ERROR_SEM_BUSY;
        m->closed = true;
    }
    mutexes().remove(hmtx);
    return NO_ERROR;
}

APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
    auto m = mutexes().get(hmtx);
    if (!m) return ERROR_INVALID_HANDLE;
    Waiting<Mutex> w(*m);
    if (!w.ok()) return ERROR_INVALID_HANDLE;
    const std::int32_t pid = ::getpid();
    const TID tid = dos_current_tid();
    const bool forever = ulTimeout == SEM_INDEFINITE_WAIT;
    const timespec dl = deadline_after(forever ? 0 : ulTimeout);
    MutexCore* c = m->core;
    Hold h(c);
    // A repeated request by the owner nests instead of blocking: three requests need three
    // releases.
    if (c->count && c->owner_pid == pid && c->owner_tid == tid) {
        if (c->count >= 0xFFFF) return ERROR_TOO_MANY_SEM_REQUESTS;
        ++c->count;
        return NO_ERROR;
    }
    for (;;) {
        if (c->count == 0) break;
        if (owner_gone(*c)) {
            // The owner ended without releasing: the caller gets it, and is told.
            c->owner_pid = pid;
            c->owner_tid = tid;
            c->count = 1;
            // Despite the error code the caller now owns the mutex and must release it.
            return ERROR_SEM_OWNER_DIED;
        }
        if (!forever && (ulTimeout == 0 || past(dl))) return ERROR_TIMEOUT;
        // Shared owners may die without a signal, so long waits look again now and then.
        timespec step = deadline_after(250);
        // Picks the earlier of the two times: a 600 ms request wakes after about 250, 500 and 600
        // ms, and looks at the owner after each of the first two.
        const timespec* until = (!forever && (dl.tv_sec < step.tv_sec || (dl.tv_sec == step.tv_sec && dl.tv_nsec < step.tv_nsec))) ? &dl : &step;
        // The result is not needed, since the loop tests the count, the owner and the deadline
        // again.
        h.wait(until);
    }
    c->owner_pid = pid;
    c->owner_tid = tid;
    c->count = 1;
    return NO_ERROR;
}

APIRET DosReleaseMutexSem(HMTX hmtx) {
    auto m = mutexes().get(hmtx);
    if (!m) return ERROR_INVALID_HANDLE;
    MutexCore* c = m->core;
    Hold h(c);
    if (!c->count || c->owner_pid != ::getpid() || c->owner_tid != dos_current_tid()) return ERROR_NOT_OWNER;
    if (--c->count == 0) {
        c->owner_pid = 0;
        c->owner_tid = 0;
        // Ownership is not handed to a particular waiter: whoever gets the lock first takes the
        // mutex, and the rest go on waiting.
        pthread_cond_broadcast(&c->c);
    }
    return NO_ERROR;
}

APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount) {
    if (!ppid || !ptid || !pulCount) return ERROR_INVALID_PARAMETER;
    auto m = mutexes().get(hmtx);
    if (!m) return ERROR_INVALID_HANDLE;
    // One Hold covers all three reads, so the process, thread and count belong together.
    Hold h(m->core);
    *ppid = static_cast<PID>(m->core->owner_pid);
    *ptid = m->core->owner_tid;
    *pulCount = m->core->count;
    return NO_ERROR;
}
