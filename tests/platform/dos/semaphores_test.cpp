// Mutex and event semaphores: ownership, time-outs, post counts, the error codes, and named
// events shared with a second process.
#include "tests/platform/dos/dos_fixture.h"

#include <atomic>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Adds the process number so that test runs going on side by side don't meet in the system-wide
// names. A child must be given the finished name: calling this after fork would give it a
// different one.
std::string unique(const char* base) { return std::string("\\SEM32\\trellis-test\\") + base + std::to_string(getpid()); }

// Runs body in a child process; its exit code is the number of the first failed step.
int in_child(int (*body)(const std::string&), const std::string& arg) {
    pid_t pid = fork();
    // _exit ends the child on the spot, without returning into the test runner or running the exit
    // handlers inherited from the parent.
    if (pid == 0) _exit(body(arg));
    int status = 0;
    // A child ended by a signal has no exit code. It is reported as -1, which no real exit code (0
    // to 255) can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Ownership belongs to a thread and is counted: two requests need two releases, and a third
// release is refused. Until the count is back to zero, other threads time out and the mutex can't
// be closed.
TEST(Mutex, IsOwnerRecursiveAndRefusesOthers) {
    HMTX m;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosRequestMutexSem(m, SEM_INDEFINITE_WAIT), NO_ERROR);
    ASSERT_EQ(DosRequestMutexSem(m, 0), NO_ERROR);  // again, by its owner
    PID pid;
    TID tid;
    ULONG count;
    ASSERT_EQ(DosQueryMutexSem(m, &pid, &tid, &count), NO_ERROR);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(tid, dos_current_tid());
    EXPECT_EQ(pid, static_cast<PID>(getpid()));
    // These start at 0, which is NO_ERROR, so the error codes expected below can only come from
    // the calls themselves. They are checked on the main thread after the join.
    APIRET other_request = 0, other_release = 0, other_timed = 0;
    std::thread([&] {
        // A wait of 0 tries once; the 30 ms request below gives up with the same code after
        // waiting.
        other_request = DosRequestMutexSem(m, 0);
        other_timed = DosRequestMutexSem(m, 30);
        other_release = DosReleaseMutexSem(m);
    }).join();
    EXPECT_EQ(other_request, ERROR_TIMEOUT);
    EXPECT_EQ(other_timed, ERROR_TIMEOUT);
    EXPECT_EQ(other_release, ERROR_NOT_OWNER);
    EXPECT_EQ(DosCloseMutexSem(m), ERROR_SEM_BUSY);  // still owned
    EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosReleaseMutexSem(m), ERROR_NOT_OWNER);
    // With the count at zero a different thread can take the mutex. It also gives it back, or the
    // close below would be refused as busy.
    std::thread([&] { other_request = DosRequestMutexSem(m, 0); other_release = DosReleaseMutexSem(m); }).join();
    EXPECT_EQ(other_request, NO_ERROR);
    EXPECT_EQ(other_release, NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosRequestMutexSem(m, 0), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseMutexSem(m), ERROR_INVALID_HANDLE);
}

// A thread blocked in its request must get the mutex once the owner lets go, and not before.
TEST(Mutex, WaiterGetsItWhenReleased) {
    HMTX m;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, TRUE), NO_ERROR);  // created owned
    std::atomic<int> counter{0};
    // The start value differs from NO_ERROR, so the check after the join proves that the request
    // returned success.
    std::atomic<APIRET> got{999};
    std::thread t([&] {
        // The limit of ten seconds turns a lost wake-up into a failed check instead of a test that
        // hangs.
        got = DosRequestMutexSem(m, 10000);
        counter = 1;
        DosReleaseMutexSem(m);
    });
    // Gives the thread time to reach its request. The two checks that follow hold even if it
    // hasn't, because the main thread owns the mutex either way.
    DosSleep(20);
    EXPECT_EQ(counter.load(), 0);
    EXPECT_EQ(DosCloseMutexSem(m), ERROR_SEM_BUSY);
    ASSERT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    t.join();
    EXPECT_EQ(got.load(), NO_ERROR);
    EXPECT_EQ(counter.load(), 1);
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
}

// Ends while still owning the mutex. The argument is the handle itself, not a pointer to it.
void take_and_end(ULONG_PTR m) { DosRequestMutexSem(static_cast<HMTX>(m), SEM_INDEFINITE_WAIT); }

TEST(Mutex, OwnerThreadThatEndsIsReported) {
    HMTX m;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, FALSE), NO_ERROR);
    // Round 0 uses a thread made by DosCreateThread, round 1 one made by the host library, since
    // the death of either kind of owner must be noticed.
    for (int round = 0; round < 2; ++round) {
        TID tid;
        if (round == 0) {
            ASSERT_EQ(DosCreateThread(&tid, take_and_end, m, 0, 0), NO_ERROR);
            ASSERT_EQ(DosWaitThread(&tid, DCWW_WAIT), NO_ERROR);
        } else {
            std::thread([&] { DosRequestMutexSem(m, SEM_INDEFINITE_WAIT); }).join();  // a host thread
        }
        // The error code also hands over ownership, which is why the release that follows
        // succeeds. That release makes the mutex free for the next round.
        EXPECT_EQ(DosRequestMutexSem(m, 10000), ERROR_SEM_OWNER_DIED) << round;
        EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    }
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
}

TEST(Mutex, ExcludesManyThreads) {
    HMTX m;
    ASSERT_EQ(DosCreateMutexSem(nullptr, &m, 0, FALSE), NO_ERROR);
    // Deliberately a plain long: only the mutex keeps the threads apart.
    long shared = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                DosRequestMutexSem(m, SEM_INDEFINITE_WAIT);
                // Reading and writing are separate steps so that a gap in the locking shows up. If
                // two threads both read 5, both write 6 and one step is lost. Kept apart, 4
                // threads of 2000 rounds reach 8000.
                long v = shared;
                shared = v + 1;
                DosReleaseMutexSem(m);
            }
        });
    for (auto& t : ts) t.join();
    EXPECT_EQ(shared, 8000);
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
}

TEST(Event, PostResetAndWaitCodes) {
    HEV e;
    ASSERT_EQ(DosCreateEventSem(nullptr, &e, 0, FALSE), NO_ERROR);
    ULONG count = 99;
    // The calls run while this table is being built, from top to bottom, so the order of the rows
    // is the test itself. The loop below only compares stored results.
    struct Step {
        const char* what;
        APIRET rc, expect;
    } steps[] = {
        {"wait on reset", DosWaitEventSem(e, 0), ERROR_TIMEOUT},
        {"timed wait on reset", DosWaitEventSem(e, 20), ERROR_TIMEOUT},
        {"reset when reset", DosResetEventSem(e, &count), ERROR_ALREADY_RESET},
        {"post", DosPostEventSem(e), NO_ERROR},
        {"post again", DosPostEventSem(e), ERROR_ALREADY_POSTED},
        {"post a third time", DosPostEventSem(e), ERROR_ALREADY_POSTED},
        {"wait on posted", DosWaitEventSem(e, 0), NO_ERROR},
        {"waiting does not reset", DosWaitEventSem(e, SEM_INDEFINITE_WAIT), NO_ERROR},
        {"query", DosQueryEventSem(e, &count), NO_ERROR},
    };
    for (const auto& s : steps) EXPECT_EQ(s.rc, s.expect) << s.what;
    // The query is the last row, so count holds its answer. Posts refused with
    // ERROR_ALREADY_POSTED are counted too, which makes three.
    EXPECT_EQ(count, 3u);
    // A reset hands back the number of posts and clears it: 3 the first time, 0 when repeated.
    ASSERT_EQ(DosResetEventSem(e, &count), NO_ERROR);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(DosResetEventSem(e, &count), ERROR_ALREADY_RESET);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
    // Three kinds of bad handle: one just closed, zero, and a number that no create call returned
    // here.
    for (HEV bad : {e, HEV(0), HEV(0x40010001)}) {
        EXPECT_EQ(DosPostEventSem(bad), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosWaitEventSem(bad, 0), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosResetEventSem(bad, &count), ERROR_INVALID_HANDLE);
        EXPECT_EQ(DosCloseEventSem(bad), ERROR_INVALID_HANDLE);
    }
    HEV posted;
    ASSERT_EQ(DosCreateEventSem(nullptr, &posted, 0, TRUE), NO_ERROR);
    // An event created with TRUE starts out posted, so even a wait of 0 succeeds.
    EXPECT_EQ(DosWaitEventSem(posted, 0), NO_ERROR);
    EXPECT_EQ(DosCreateEventSem(nullptr, &posted, 0x80, FALSE), ERROR_INVALID_PARAMETER);
}

TEST(Event, WakesWaitersAndIsBusyWhileWaitedOn) {
    HEV e;
    ASSERT_EQ(DosCreateEventSem(nullptr, &e, 0, FALSE), NO_ERROR);
    std::atomic<int> started{0}, woke{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 3; ++i)
        ts.emplace_back([&] {
            // Raised before the wait, so it shows only that the thread is about to wait. That is
            // why a pause follows the loop that watches it.
            ++started;
            if (DosWaitEventSem(e, 20000) == NO_ERROR) ++woke;
        });
    while (started.load() < 3) DosSleep(1);
    DosSleep(100);  // ample time for the three to reach their wait
    // A close is refused while threads wait, and the refusal must not wake them.
    EXPECT_EQ(DosCloseEventSem(e), ERROR_SEM_BUSY);
    EXPECT_EQ(woke.load(), 0);
    // A single post releases all three waiters, not just one.
    ASSERT_EQ(DosPostEventSem(e), NO_ERROR);
    for (auto& t : ts) t.join();
    EXPECT_EQ(woke.load(), 3);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
}

TEST(NamedEvent, NamesAreCheckedAndUnique) {
    HEV e, again;
    const std::string name = unique("names");
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &e, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCreateEventSem(name.c_str(), &again, 0, FALSE), ERROR_DUPLICATE_NAME);
    std::string other_case = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The first 7 characters are the prefix with both its backslashes. The new prefix is in lower
    // case and ends in a forward slash, so this one open checks case and slash together.
    other_case.replace(0, 7, "\\sem32/");
    ASSERT_EQ(DosOpenEventSem(other_case.c_str(), &again), NO_ERROR);  // names ignore case
    // Posted through one handle and seen through the other: both stand for the same event.
    ASSERT_EQ(DosPostEventSem(e), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(again, 0), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(again), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(again), ERROR_INVALID_HANDLE);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
    // Once every handle is closed the name is free again.
    EXPECT_EQ(DosOpenEventSem(name.c_str(), &again), ERROR_SEM_NOT_FOUND);
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &e, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
    // In turn: no prefix, nothing after the prefix, the prefix of shared memory, and a control
    // character.
    for (const char* bad : {"plain", "\\SEM32\\", "\\SHAREMEM\\x", "\\SEM32\\a\x01"}) {
        EXPECT_EQ(DosCreateEventSem(bad, &e, 0, FALSE), ERROR_INVALID_NAME) << bad;
        EXPECT_EQ(DosOpenEventSem(bad, &e), ERROR_INVALID_NAME) << bad;
    }
    // A mutex of the same name is refused: they share one name space.
    HMTX m;
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &e, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCreateMutexSem(name.c_str(), &m, 0, FALSE), ERROR_DUPLICATE_NAME);
    // The name is taken, but by an event, so opening it as a mutex finds nothing.
    EXPECT_EQ(DosOpenMutexSem(name.c_str(), &m), ERROR_SEM_NOT_FOUND);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
}

// The child's half of IsSharedWithAnotherProcess. Each step returns its own number, so the
// parent's check on the exit code tells which one failed.
int child_waits_then_posts(const std::string& base) {
    HEV mine, theirs;
    // Opens the event by name instead of using the handle inherited through fork, since finding it
    // by name is what is being tested.
    if (DosOpenEventSem((base + "-a").c_str(), &theirs) != NO_ERROR) return 1;
    if (DosWaitEventSem(theirs, 10000) != NO_ERROR) return 2;   // the parent posts a
    if (DosCreateEventSem((base + "-a").c_str(), &mine, 0, FALSE) != ERROR_DUPLICATE_NAME) return 3;
    if (DosOpenEventSem((base + "-b").c_str(), &mine) != NO_ERROR) return 4;
    if (DosPostEventSem(mine) != NO_ERROR) return 5;              // and waits for b
    if (DosCloseEventSem(mine) != NO_ERROR || DosCloseEventSem(theirs) != NO_ERROR) return 6;
    return 0;
}

TEST(NamedEvent, IsSharedWithAnotherProcess) {
    const std::string base = unique("cross");
    HEV a, b;
    // Both events exist before the fork, so the child's opens can't fail merely because it ran
    // first.
    ASSERT_EQ(DosCreateEventSem((base + "-a").c_str(), &a, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem((base + "-b").c_str(), &b, 0, FALSE), NO_ERROR);
    // Forks directly because in_child waits for the child to end, and here the parent must post
    // while the child is running.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) _exit(child_waits_then_posts(base));
    // The child posts b only after it has seen a, so b can't be posted yet, however fast the child
    // runs.
    ASSERT_EQ(DosWaitEventSem(b, 100), ERROR_TIMEOUT);  // the child waits for us first
    ASSERT_EQ(DosPostEventSem(a), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(b, 10000), NO_ERROR);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(DosCloseEventSem(a), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(b), NO_ERROR);
}

int child_creates_and_dies(const std::string& name) {
    HEV e;
    if (DosCreateEventSem(name.c_str(), &e, 0, FALSE) != NO_ERROR) return 1;
    return 0;  // ends without closing
}

TEST(NamedEvent, NamesOfEndedProcessesAreReclaimed) {
    const std::string name = unique("orphan");
    // in_child returns only after the child has ended, so the open below meets a name whose one
    // holder is gone.
    ASSERT_EQ(in_child(child_creates_and_dies, name), 0);
    HEV e;
    EXPECT_EQ(DosOpenEventSem(name.c_str(), &e), ERROR_SEM_NOT_FOUND);
    ASSERT_EQ(DosCreateEventSem(name.c_str(), &e, 0, FALSE), NO_ERROR);
    EXPECT_EQ(DosCloseEventSem(e), NO_ERROR);
}

// Uses a wait of 0, since the parent created the mutex unowned and nobody else should hold it.
int child_takes_mutex_and_dies(const std::string& name) {
    HMTX m;
    if (DosOpenMutexSem(name.c_str(), &m) != NO_ERROR) return 1;
    if (DosRequestMutexSem(m, 0) != NO_ERROR) return 2;
    return 0;  // ends owning it
}

TEST(NamedMutex, ExcludesAcrossProcessesAndReportsADeadOwner) {
    const std::string name = unique("mutex");
    HMTX m;
    ASSERT_EQ(DosCreateMutexSem(name.c_str(), &m, 0, FALSE), NO_ERROR);
    ASSERT_EQ(in_child(child_takes_mutex_and_dies, name), 0);
    // As between threads, the report of a dead owner comes with ownership: closing is refused
    // until one release has been made.
    EXPECT_EQ(DosRequestMutexSem(m, 5000), ERROR_SEM_OWNER_DIED);
    EXPECT_EQ(DosCloseMutexSem(m), ERROR_SEM_BUSY);  // now ours
    EXPECT_EQ(DosReleaseMutexSem(m), NO_ERROR);
    EXPECT_EQ(DosCloseMutexSem(m), NO_ERROR);
}

}  // namespace
