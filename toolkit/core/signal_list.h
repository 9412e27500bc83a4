// The process-wide list of signal handler records and its guard.
#pragma once
#include <mutex>
#include "toolkit/core/records.h"

namespace tl {

struct SignalList {
    std::recursive_mutex mutex;
    SignalHandler* root = nullptr;
};

SignalList& signal_list();

}  // namespace tl
