// The window record in window word 0 and the named values that hang off it.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>
#include "toolkit/core/internal.h"

namespace tl {

static bool names_equal(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char ca = (unsigned char)*a, cb = (unsigned char)*b;
        if (ca >= 'a' && ca <= 'z') ca = (unsigned char)(ca - 32);
        if (cb >= 'a' && cb <= 'z') cb = (unsigned char)(cb - 32);
        if (ca != cb) return false;
        if (ca == 0) return true;
    }
}

namespace {

// Window word 0 is the application's; windows the toolkit did not make may keep anything
// there. Only pointers the toolkit stored itself are taken for records.
std::mutex records_mutex;
std::unordered_set<const TlRecord*>& live_records() {
    static std::unordered_set<const TlRecord*> set;
    return set;
}

// Counts records taken off the list, under the mutex: what a thread remembers of live
// records holds only while the count has not moved.
std::atomic<unsigned> records_ended{0};

// Each thread remembers records it found live, so that the windows a layout or a message
// touches over and over are looked up without the mutex.
struct KnownLive {
    const TlRecord* rec;
    unsigned ended;  // the count when it was found live
};
constexpr int kKnownLiveBits = 11;
thread_local KnownLive known_live[1 << kKnownLiveBits];

bool is_live(const TlRecord* rec) {
    KnownLive& k = known_live[((uintptr_t)rec >> 4) * 0x9E3779B97F4A7C15ull >> (64 - kKnownLiveBits)];
    if (k.rec == rec && k.ended == records_ended.load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(records_mutex);
    const bool live = live_records().count(rec) != 0;
    if (live) k = KnownLive{rec, records_ended.load(std::memory_order_relaxed)};
    return live;
}

}  // namespace

TlRecord* record_of(HWND hwnd) {
    if (!is_handle(hwnd)) return nullptr;
    auto* rec = static_cast<TlRecord*>(WinQueryWindowPtr(hwnd, QWL_USER));
    return rec && is_live(rec) ? rec : nullptr;
}

bool set_record(HWND hwnd, TlRecord* rec) {
    if (!is_handle(hwnd) || !WinSetWindowPtr(hwnd, QWL_USER, rec)) return false;
    if (rec) {
        std::lock_guard<std::mutex> lock(records_mutex);
        live_records().insert(rec);
    }
    return true;
}

BoxRecord* box_of(HWND hwnd) {
    TlRecord* r = record_of(hwnd);
    return r && r->kind == RecordKind::box ? static_cast<BoxRecord*>(r) : nullptr;
}

WindowRecord* plain_of(HWND hwnd) {
    TlRecord* r = record_of(hwnd);
    return r && r->kind == RecordKind::plain ? static_cast<WindowRecord*>(r) : nullptr;
}

ButtonRecord* button_of(HWND hwnd) {
    TlRecord* r = record_of(hwnd);
    return r && r->kind == RecordKind::button ? static_cast<ButtonRecord*>(r) : nullptr;
}

WindowRecord* new_plain_record() {
    auto* r = new WindowRecord{};
    r->kind = RecordKind::plain;
    return r;
}

void free_data_list(TlRecord* rec) {
    DataEntry* e = rec->root;
    rec->root = nullptr;
    while (e) {
        DataEntry* next = e->next;
        std::free(e->name);
        delete e;
        e = next;
    }
}

void free_record(TlRecord* rec) {
    if (!rec) return;
    {
        std::lock_guard<std::mutex> lock(records_mutex);
        live_records().erase(rec);
        records_ended.fetch_add(1, std::memory_order_release);
    }
    free_data_list(rec);
    switch (rec->kind) {
    case RecordKind::box: {
        auto* b = static_cast<BoxRecord*>(rec);
        delete[] b->items;
        delete b;
        break;
    }
    case RecordKind::button: delete static_cast<ButtonRecord*>(rec); break;
    case RecordKind::plain: delete static_cast<WindowRecord*>(rec); break;
    }
}

bool is_handle(HWND hwnd) { return hwnd >= 0x10000; }

}  // namespace tl

using namespace tl;

void tl_window_set_data(HWND window, const char* name, void* value) {
    TlRecord* rec = record_of(window);
    if (!rec) {
        if (!name || !value || !is_handle(window)) return;
        if (WinQueryWindowPtr(window, QWL_USER)) return;  // the word holds someone else's data
        rec = new_plain_record();
        if (!set_record(window, rec)) {
            free_record(rec);
            return;
        }
    }
    if (value) {
        if (!name) return;
        DataEntry** tail = &rec->root;
        for (DataEntry* e = rec->root; e; e = e->next) {
            if (names_equal(e->name, name)) {
                e->value = value;
                return;
            }
            tail = &e->next;
        }
        char* copy = strdup(name);
        if (!copy) return;
        *tail = new DataEntry{nullptr, value, copy};
        return;
    }
    if (name) {
        for (DataEntry** p = &rec->root; *p; p = &(*p)->next) {
            if (names_equal((*p)->name, name)) {
                DataEntry* dead = *p;
                *p = dead->next;
                std::free(dead->name);
                delete dead;
                return;
            }
        }
        return;
    }
    free_data_list(rec);
}

void* tl_window_get_data(HWND window, const char* name) {
    if (!name) return nullptr;
    TlRecord* rec = record_of(window);
    if (!rec) return nullptr;
    for (DataEntry* e = rec->root; e; e = e->next)
        if (names_equal(e->name, name)) return e->value;
    return nullptr;
}

void* tl_window_click_default(HWND window, HWND button) {
    // Only the plain record has the field; a box or button record would be corrupted.
    WindowRecord* rec = plain_of(window);
    if (rec) rec->clickdefault = button;
    return rec;
}
