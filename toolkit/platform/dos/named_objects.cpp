// Named objects shared between processes: POSIX shared memory with a header page that counts
// the processes using it.
#include "toolkit/platform/dos/internal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace dos {
namespace {

// Creates, opens and releases memory that processes share by name. shared_key normalises the
// caller's name and shm_name turns the key into a host name, which shared_create claims
// exclusively and shared_open attaches to through map_existing. Each mapping is one header page
// followed by the payload on a page boundary. The creator stores the magic last, and others wait
// for it before they trust the header. An attachment holds one slot of the user table until
// shared_release clears it.
constexpr std::uint32_t kMagic = 0x54524c53;  // set once the creator has finished
// Limits attachments over all processes together; one more is answered with
// ERROR_TOO_MANY_OPEN_FILES. A process that opens the same object twice takes two slots.
constexpr int kUsers = 128;

// Every process using the object reads this layout in place, so they must agree on it. The kind
// and size can be plain fields because they are written before the magic is stored and not changed
// afterwards.
struct Header {
    std::atomic<std::uint32_t> magic;
    std::uint32_t kind;
    std::uint64_t payload_size;
    std::atomic<std::int32_t> users[kUsers];  // one slot per attachment, holding its pid
};
// The payload starts one page into the mapping, so the header must fit in a page of 4096 bytes.
static_assert(sizeof(Header) <= 4096);

size_t page_size() {
    static const size_t p = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return p;
}

// The user id keeps the names of different users apart. Because the underscore is itself escaped,
// two short keys cannot give the same name: "mem\a_b" becomes "mem_5ca_5fb".
std::string shm_name(const std::string& key) {
    std::string n = "/trellis-" + std::to_string(::getuid()) + "-";
    static const char hex[] = "0123456789abcdef";
    std::string esc;
    for (unsigned char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-') esc += static_cast<char>(c);
        else {
            esc += '_';
            esc += hex[c >> 4];
            esc += hex[c & 15];
        }
    }
    // The shortened form has 150 + 1 + 16 = 167 characters. A "~" in the key would have been
    // escaped, so a shortened name cannot equal an unshortened one.
    if (esc.size() > 180) {
        // Long names keep a readable start and a hash of the whole.
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
        std::string tail;
        for (int i = 0; i < 16; ++i) tail += hex[(h >> (i * 4)) & 15];
        esc = esc.substr(0, 150) + "~" + tail;
    }
    return n + esc;
}

// Claims the first zero slot with an atomic exchange, so two processes cannot take the same one.
// False means the table is full.
bool attach(Header* h) {
    const std::int32_t me = static_cast<std::int32_t>(::getpid());
    for (auto& slot : h->users) {
        // Set afresh for each slot, because a failed exchange overwrites it with the value it
        // found.
        std::int32_t z = 0;
        if (slot.compare_exchange_strong(z, me)) return true;
    }
    return false;
}

bool anyone_alive(Header* h) {
    for (auto& slot : h->users) {
        std::int32_t pid = slot.load();
        // Signal 0 only tests for the process. Any failure other than ESRCH, such as lacking
        // permission, still means that it exists.
        if (pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH)) return true;
    }
    return false;
}

// On success the caller is attached and must call shared_release. A missing name and an abandoned
// one both give ERROR_FILE_NOT_FOUND; stale is set only for the latter, telling shared_create that
// it may unlink the name.
APIRET map_existing(const std::string& name, SharedKind kind, SharedMapping& out, bool& stale) {
    stale = false;
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : from_errno(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < page_size()) {
        // Still being sized by its creator, or left half-made.
        ::close(fd);
        stale = true;
        return ERROR_FILE_NOT_FOUND;
    }
    size_t len = static_cast<size_t>(st.st_size);
    void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    auto* h = static_cast<Header*>(p);
    // A creator finishes within moments; wait briefly for it.
    for (int i = 0; i < 200 && h->magic.load() != kMagic; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (h->magic.load() != kMagic || !anyone_alive(h)) {
        ::munmap(p, len);
        stale = true;
        return ERROR_FILE_NOT_FOUND;
    }
    if (h->kind != static_cast<std::uint32_t>(kind)) {
        ::munmap(p, len);
        return ERROR_INVALID_HANDLE;
    }
    if (!attach(h)) {
        ::munmap(p, len);
        return ERROR_TOO_MANY_OPEN_FILES;
    }
    out.base = p;
    out.length = len;
    out.payload = static_cast<char*>(p) + page_size();
    out.payload_size = h->payload_size;
    out.shm = name;
    return NO_ERROR;
}

}  // namespace

// Folds to upper case to compare the prefix, then to lower case for the key. "/sem32/My/Lock"
// becomes "sem\my\lock": the substring starts at the prefix's last backslash. A name no longer
// than the prefix is refused.
APIRET shared_key(PCSZ name, bool memory, std::string& key) {
    if (!name) return ERROR_INVALID_NAME;
    const char* prefix = memory ? "\\SHAREMEM\\" : "\\SEM32\\";
    size_t plen = std::strlen(prefix);
    std::string n = name;
    if (n.size() <= plen || n.size() >= CCHMAXPATH) return n.size() >= CCHMAXPATH ? ERROR_FILENAME_EXCED_RANGE : ERROR_INVALID_NAME;
    for (char& c : n) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (n.compare(0, plen, prefix) != 0) return ERROR_INVALID_NAME;
    for (char& c : n) {
        if (static_cast<unsigned char>(c) < 0x20) return ERROR_INVALID_NAME;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    key = (memory ? "mem" : "sem") + n.substr(plen - 1);
    return NO_ERROR;
}

APIRET shared_create(SharedKind kind, const std::string& key, size_t payload, void (*init)(void*), SharedMapping& out) {
    const std::string name = shm_name(key);
    // With 4096-byte pages a payload of 5000 bytes takes 4096 + 8192 = 12288; the header still
    // records 5000.
    const size_t len = page_size() + ((payload + page_size() - 1) / page_size()) * page_size();
    // The second pass is for the case where the first one unlinked an abandoned name.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) return from_errno(errno);
            // The name is taken unless everyone who used it is gone.
            SharedMapping probe;
            bool stale = false;
            APIRET rc = map_existing(name, kind, probe, stale);
            if (rc == NO_ERROR) {
                // The probe attached this process as a user, so its slot must be given back.
                shared_release(probe);
                return ERROR_DUPLICATE_NAME;
            }
            // A live object of another kind also occupies the name.
            if (!stale) return rc == ERROR_INVALID_HANDLE ? ERROR_DUPLICATE_NAME : rc;
            ::shm_unlink(name.c_str());
            continue;
        }
        if (::ftruncate(fd, static_cast<off_t>(len)) != 0) {
            APIRET rc = from_errno(errno);
            ::close(fd);
            ::shm_unlink(name.c_str());
            return rc == ERROR_DISK_FULL ? ERROR_NOT_ENOUGH_MEMORY : rc;
        }
        void* p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) {
            ::shm_unlink(name.c_str());
            return ERROR_NOT_ENOUGH_MEMORY;
        }
        auto* h = new (p) Header{};
        h->kind = static_cast<std::uint32_t>(kind);
        h->payload_size = payload;
        // Must come before the magic is stored: map_existing treats a finished object without a
        // living user as abandoned.
        attach(h);
        out.base = p;
        out.length = len;
        out.payload = static_cast<char*>(p) + page_size();
        out.payload_size = payload;
        out.shm = name;
        // Without an init the payload stays zero, as ftruncate fills a new object with zeros.
        if (init) init(out.payload);
        h->magic.store(kMagic);
        return NO_ERROR;
    }
    return ERROR_DUPLICATE_NAME;
}

// An object of the wrong kind is reported like a missing one, with the code that suits the kind
// asked for.
APIRET shared_open(SharedKind kind, const std::string& key, SharedMapping& out) {
    bool stale = false;
    APIRET rc = map_existing(shm_name(key), kind, out, stale);
    if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_INVALID_HANDLE)
        return kind == SharedKind::Memory ? ERROR_FILE_NOT_FOUND : ERROR_SEM_NOT_FOUND;
    return rc;
}

// Clears just one slot holding this pid, so other attachments of the process keep counting. The
// mapping is reset at the end, which makes a second call on it do nothing.
void shared_release(SharedMapping& m) {
    if (!m.base) return;
    auto* h = static_cast<Header*>(m.base);
    const std::int32_t me = static_cast<std::int32_t>(::getpid());
    for (auto& slot : h->users) {
        std::int32_t v = me;
        if (slot.compare_exchange_strong(v, 0)) break;
    }
    bool last = true;
    for (auto& slot : h->users)
        if (slot.load() != 0) last = false;
    if (last) {
        // The name goes with its last user; the object itself lasts while anything maps it.
        h->magic.store(0);
        ::shm_unlink(m.shm.c_str());
    }
    ::munmap(m.base, m.length);
    m = SharedMapping{};
}

}  // namespace dos
