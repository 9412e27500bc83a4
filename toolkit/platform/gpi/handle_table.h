// Handle tables for the graphics objects: 32-bit handles with a per-kind prefix in the top
// byte (never below 0x10000), objects owned by the table.
#pragma once
#include <memory>
#include <mutex>
#include <unordered_map>

#include "toolkit/platform/types.h"

template <typename T>
class HandleTable {
public:
    explicit HandleTable(ULONG prefix) : next_(prefix | 1u), prefix_(prefix) {}

    LHANDLE add(std::unique_ptr<T> obj) {
        std::lock_guard<std::mutex> g(lock_);
        LHANDLE h = next_++;
        if ((next_ & 0xFF000000u) != prefix_) next_ = prefix_ | 1u;
        map_[h] = std::move(obj);
        return h;
    }
    T* get(LHANDLE h) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = map_.find(h);
        return it == map_.end() ? nullptr : it->second.get();
    }
    std::unique_ptr<T> take(LHANDLE h) {
        std::lock_guard<std::mutex> g(lock_);
        auto it = map_.find(h);
        if (it == map_.end()) return nullptr;
        std::unique_ptr<T> o = std::move(it->second);
        map_.erase(it);
        return o;
    }
    size_t size() {
        std::lock_guard<std::mutex> g(lock_);
        return map_.size();
    }

private:
    std::mutex lock_;
    std::unordered_map<LHANDLE, std::unique_ptr<T>> map_;
    LHANDLE next_;
    ULONG prefix_;
};
