// Fuzz input as the engine's selected archive: a read-only in-memory FILE.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ace/ace.h"

// Empty input opens no stream, so ok() is false and the callers stop there. The destructor resets
// the engine before closing the stream that was selected as its archive.
class FuzzArchive {
public:
    FuzzArchive(const uint8_t* data, size_t size)
        : f_(size ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr) {
        ace_engine_reset();
        ace_set_error_reporter([](const char*, void*) {}, nullptr);
        ace_select_archive(f_, 0, static_cast<int64_t>(size));
    }
    ~FuzzArchive() {
        ace_engine_reset();
        if (f_) fclose(f_);
    }
    bool ok() const { return f_ != nullptr; }

private:
    FILE* f_;
};
