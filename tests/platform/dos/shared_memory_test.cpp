// Named shared memory: one block seen by two processes, unique names, freeing.
#include "tests/platform/dos/dos_fixture.h"

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixed part up to the second backslash is 10 characters long, which the test below relies on
// when it swaps the prefix.
std::string unique(const char* base) { return std::string("\\SHAREMEM\\trellis-test-") + base + std::to_string(getpid()); }

TEST(SharedMemory, SecondCreateOfANameFails) {
    const std::string name = unique("twice");
    // b starts as a non-null value so that the check after the refused call proves that the call
    // cleared it.
    PVOID a = nullptr, b = reinterpret_cast<PVOID>(1);
    ASSERT_EQ(DosAllocSharedMem(&a, name.c_str(), 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    EXPECT_EQ(DosAllocSharedMem(&b, name.c_str(), 4096, PAG_COMMIT | PAG_READ | PAG_WRITE), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(b, nullptr);
    // Opened under another spelling, it is the same memory.
    std::string lower = "\\sharemem\\" + name.substr(10);
    // The name is respelled by dropping its 10-character prefix and putting a lower-case one in
    // front.
    ASSERT_EQ(DosGetNamedSharedMem(&b, lower.c_str(), PAG_READ | PAG_WRITE), NO_ERROR);
    // Each open gives its own address, so the text written through a and read through b proves
    // that the memory behind both is the same.
    EXPECT_NE(a, b);
    std::strcpy(static_cast<char*>(a), "through a");
    EXPECT_STREQ(static_cast<char*>(b), "through a");
    EXPECT_EQ(DosFreeMem(a), NO_ERROR);
    EXPECT_STREQ(static_cast<char*>(b), "through a");  // alive while anyone holds it
    EXPECT_EQ(DosFreeMem(b), NO_ERROR);
    // With the last holder gone the name goes too.
    EXPECT_EQ(DosGetNamedSharedMem(&b, name.c_str(), PAG_READ | PAG_WRITE), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(DosFreeMem(b), ERROR_INVALID_ADDRESS);
    // The prefix of semaphores, no prefix at all, and a prefix with nothing after it.
    for (const char* bad : {"\\SEM32\\x", "x", "\\SHAREMEM\\"}) {
        EXPECT_EQ(DosAllocSharedMem(&a, bad, 16, PAG_COMMIT | PAG_READ | PAG_WRITE), ERROR_INVALID_NAME) << bad;
        EXPECT_EQ(DosGetNamedSharedMem(&a, bad, PAG_READ), ERROR_INVALID_NAME) << bad;
    }
    EXPECT_EQ(DosAllocSharedMem(&a, name.c_str(), 0, PAG_COMMIT | PAG_READ), ERROR_INVALID_PARAMETER);
}

// A null name is allowed and gives a block that is written and freed like any other.
TEST(SharedMemory, UnnamedBlocksArePrivateMemory) {
    PVOID p = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&p, nullptr, 100, PAG_COMMIT | PAG_READ | PAG_WRITE | OBJ_GIVEABLE), NO_ERROR);
    std::memset(p, 1, 100);
    EXPECT_EQ(DosFreeMem(p), NO_ERROR);
}

TEST(SharedMemory, IsSharedWithAnotherProcess) {
    const std::string name = unique("cross");
    // The two events fix the order: the parent writes and posts ready, then the child checks,
    // answers, frees its block and posts answered.
    HEV ready, answered;
    const std::string sem = "\\SEM32\\trellis-test-mem" + std::to_string(getpid());
    ASSERT_EQ(DosCreateEventSem((sem + "a").c_str(), &ready, 0, FALSE), NO_ERROR);
    ASSERT_EQ(DosCreateEventSem((sem + "b").c_str(), &answered, 0, FALSE), NO_ERROR);
    PVOID block = nullptr;
    ASSERT_EQ(DosAllocSharedMem(&block, name.c_str(), 65536, PAG_COMMIT | PAG_READ | PAG_WRITE), NO_ERROR);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves only through _exit, with a different code for each failed step, and never
    // runs the parent's checks below.
    if (pid == 0) {
        PVOID mine = nullptr;
        HEV r, a;
        if (DosOpenEventSem((sem + "a").c_str(), &r) || DosOpenEventSem((sem + "b").c_str(), &a)) _exit(1);
        if (DosWaitEventSem(r, 10000)) _exit(2);
        if (DosGetNamedSharedMem(&mine, name.c_str(), PAG_READ | PAG_WRITE)) _exit(3);
        // Offset 60000 is near the end of the 65536 bytes, so this also shows that the child sees
        // the whole length and not just the first pages.
        if (std::strcmp(static_cast<char*>(mine) + 60000, "from the parent") != 0) _exit(4);
        std::strcpy(static_cast<char*>(mine), "from the child");
        PVOID dup = nullptr;
        if (DosAllocSharedMem(&dup, name.c_str(), 16, PAG_COMMIT | PAG_READ | PAG_WRITE) != ERROR_ALREADY_EXISTS) _exit(5);
        if (DosFreeMem(mine)) _exit(6);
        DosPostEventSem(a);
        _exit(0);
    }
    // Written after the fork on purpose. Ordinary memory is copied at that point, so the child
    // could not see this text unless the block were truly shared.
    std::strcpy(static_cast<char*>(block) + 60000, "from the parent");
    ASSERT_EQ(DosPostEventSem(ready), NO_ERROR);
    EXPECT_EQ(DosWaitEventSem(answered, 10000), NO_ERROR);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child has freed its view and ended by now, yet its text must remain for the parent.
    EXPECT_STREQ(static_cast<char*>(block), "from the child");
    EXPECT_EQ(DosFreeMem(block), NO_ERROR);
    DosCloseEventSem(ready);
    DosCloseEventSem(answered);
}

}  // namespace
