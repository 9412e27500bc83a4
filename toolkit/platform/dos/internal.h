// Pieces the control program's files share: resolved paths, error translation, handle
// tables, attribute storage. Not for use outside toolkit/platform/dos and profile.
#pragma once
#include "toolkit/platform/dos/dos.h"

#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace dos {

// A path after resolution against the drive map.
struct Resolved {
    char drive = 0;                   // upper-case letter
    std::string root;                 // the drive's host folder, canonical
    std::vector<std::string> parts;   // OS/2 components below the root, existing case kept
    std::string host;                 // host path of the whole
    bool exists = false;              // the last component exists (always true for the root)
    struct stat st {};                // its status when it exists (symbolic links followed)
    std::string os2() const;          // "C:\A\B"
    std::string parent_host() const;  // host folder that holds the last component
};

enum class Want {
    Existing,  // every component must exist
    Create,    // the parent must exist; the last component may not
    CreateAll, // as Create, but missing folders on the way are allowed too (and named as given)
    Pattern,   // as Create, and the last component may hold * and ?
    Lexical,   // nothing need exist: the case of existing components is fixed where found
};

APIRET resolve(const char* os2_path, Want want, Resolved& out);

// Opens a resolved path so that no symbolic link swapped in since resolution is followed and
// nothing outside the drive's folder is reached; -1 with errno set on failure.
int open_beneath(const Resolved& r, int flags, mode_t mode);

// The drive map.
bool drive_mapped(char letter);
APIRET drive_root(char letter, std::string& canonical_root);  // ERROR_INVALID_DRIVE / NOT_READY
char current_drive();
// True when host_dir is the current directory of some drive (it cannot be removed then).
bool is_current_dir(const std::string& host_dir);

// Whether a thread of this process with that number is still running.
bool thread_alive(TID tid);

// errno of a failed host call to a control-program code.
APIRET from_errno(int err, APIRET not_found = ERROR_FILE_NOT_FOUND);

// Attributes: read-only is the host's write permission; the others live in an extended
// attribute. Directory is added from the file type.
ULONG read_attributes(const std::string& host, const struct stat& st);
ULONG read_attributes_fd(int fd, const struct stat& st);
APIRET write_attributes(const std::string& host, ULONG attrs);
void fill_status(const std::string& host, const struct stat& st, FILESTATUS3& fs, int fd = -1);
APIRET apply_status(const std::string& host, const FILESTATUS3& fs);

// Converts between host times and DOS stamps (local time).
void to_dos_stamp(std::time_t t, FDATE& d, FTIME& tm);
bool from_dos_stamp(FDATE d, FTIME tm, std::time_t& t);

// Wildcard match of OS/2 searches, without regard to case.
bool wildcard_match(const std::string& pattern, const std::string& name);
// Case-insensitive comparison of names (ASCII letters only, as the system code page's
// upper-casing of accented letters is not known here).
bool same_name(const std::string& a, const std::string& b);

// File handles the process has open, by host identity, for sharing and delete checks.
bool file_is_open(dev_t dev, ino_t ino);

// Handle tables: a handle carries a type tag, a generation and a slot number, so that a
// closed or forged handle is refused instead of reaching another object.
template <typename T>
class HandleTable {
public:
    explicit HandleTable(ULONG tag, size_t max_slots = 4096) : tag_(tag & 0xF), max_(max_slots) {}

    ULONG add(std::shared_ptr<T> obj) {
        std::lock_guard<std::mutex> g(mu_);
        size_t i = 0;
        while (i < slots_.size() && slots_[i].obj) ++i;
        if (i == slots_.size()) {
            if (slots_.size() >= max_) return 0;
            slots_.push_back({});
        }
        Slot& s = slots_[i];
        s.gen = (s.gen + 1) & 0xFFF;
        if (s.gen == 0) s.gen = 1;
        s.obj = std::move(obj);
        return (tag_ << 28) | (static_cast<ULONG>(s.gen) << 16) | static_cast<ULONG>(i + 1);
    }
    std::shared_ptr<T> get(ULONG h) {
        std::lock_guard<std::mutex> g(mu_);
        Slot* s = find(h);
        return s ? s->obj : nullptr;
    }
    // Removes the handle and hands back its object (null if the handle was not valid).
    std::shared_ptr<T> remove(ULONG h) {
        std::lock_guard<std::mutex> g(mu_);
        Slot* s = find(h);
        if (!s) return nullptr;
        std::shared_ptr<T> o = std::move(s->obj);
        s->obj.reset();
        return o;
    }
    template <typename F>
    void for_each(F f) {
        std::lock_guard<std::mutex> g(mu_);
        for (auto& s : slots_)
            if (s.obj) f(*s.obj);
    }
    void clear() {
        std::lock_guard<std::mutex> g(mu_);
        for (auto& s : slots_) s.obj.reset();
    }

private:
    struct Slot {
        unsigned gen = 0;
        std::shared_ptr<T> obj;
    };
    Slot* find(ULONG h) {
        if ((h >> 28) != tag_) return nullptr;
        size_t i = (h & 0xFFFF);
        if (i == 0 || i > slots_.size()) return nullptr;
        Slot& s = slots_[i - 1];
        if (!s.obj || s.gen != ((h >> 16) & 0xFFF)) return nullptr;
        return &s;
    }
    ULONG tag_;
    size_t max_;
    std::mutex mu_;
    std::vector<Slot> slots_;
};

// Handle tags, one per kind of object.
enum : ULONG { TAG_FILE = 1, TAG_SEARCH = 2, TAG_MUTEX = 3, TAG_EVENT = 4, TAG_MODULE = 5, TAG_PROFILE = 6 };

// Objects that other processes can open by name: semaphores and shared memory. Each lives
// in a POSIX shared-memory object with a header page that records its users, so that the
// last one to let go removes the name and names left by crashed processes are reclaimed.
struct SharedMapping {
    void* base = nullptr;      // the header page
    size_t length = 0;         // of the whole mapping
    void* payload = nullptr;   // the object, page-aligned
    size_t payload_size = 0;
    std::string shm;           // the host object's name
};
enum class SharedKind : unsigned { Mutex = 1, Event = 2, Memory = 3 };
// The normalised key of "\SEM32\name" or "\SHAREMEM\name" (any case, either slash);
// ERROR_INVALID_NAME when the prefix is missing or the name empty.
APIRET shared_key(PCSZ name, bool memory, std::string& key);
// Creates the object (ERROR_DUPLICATE_NAME when the name exists); init runs on the payload
// before any other process can see it.
APIRET shared_create(SharedKind kind, const std::string& key, size_t payload, void (*init)(void*),
                     SharedMapping& out);
// Opens an existing object of that kind (ERROR_SEM_NOT_FOUND / ERROR_FILE_NOT_FOUND).
APIRET shared_open(SharedKind kind, const std::string& key, SharedMapping& out);
void shared_release(SharedMapping& m);

// Memory blocks this process maps, so that DosFreeMem can tell them apart.
void register_shared_block(void* payload, const SharedMapping& m);

// Forget open files and searches (dos_reset_for_tests).
void reset_files();
void reset_searches();

}  // namespace dos
