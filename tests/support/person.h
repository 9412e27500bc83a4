// The person in tests that answer modal windows: a helper thread with a message queue of
// its own (it asks other threads' windows for their texts), whose result the test collects.
#pragma once
#include <future>
#include "toolkit/platform/platform.h"

namespace trellis_test {

template <class F>
auto person(F f) {
    return std::async(std::launch::async, [f] {
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        auto r = f();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        return r;
    });
}

}  // namespace trellis_test
