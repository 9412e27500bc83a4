// A thread with its own anchor block and message queue, running a message loop until it is
// stopped: windows made on it live there, and `run` has work done there between messages.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "toolkit/platform/platform.h"

namespace trellis_test {

class QueueThread {
public:
    // `setup` runs on the thread, with its anchor block, before the constructor returns.
    template <class Setup>
    explicit QueueThread(Setup setup) {
        t_ = std::thread([this, setup] {
            HAB hab = WinInitialize(0);
            hmq_ = WinCreateMsgQueue(hab, 0);
            setup(hab);
            {
                std::lock_guard<std::mutex> g(m_);
                ready_ = true;
            }
            cv_.notify_all();
            QMSG q;
            while (WinGetMsg(hab, &q, 0, 0, 0)) {
                if (q.hwnd == 0 && q.msg == kRun) {
                    (*reinterpret_cast<std::function<void()>*>(q.mp1))();
                    std::lock_guard<std::mutex> g(m_);
                    ++done_;
                    cv_.notify_all();
                    continue;
                }
                WinDispatchMsg(hab, &q);
            }
            WinDestroyMsgQueue(hmq_);
            WinTerminate(hab);
        });
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [this] { return ready_; });
    }
    QueueThread(const QueueThread&) = delete;
    QueueThread& operator=(const QueueThread&) = delete;
    ~QueueThread() { stop(); }

    void stop() {
        if (!t_.joinable()) return;
        WinPostQueueMsg(hmq_, WM_QUIT, 0, 0);
        t_.join();
    }
    // Runs `f` on the thread and returns once it has run.
    void run(std::function<void()> f) {
        std::unique_lock<std::mutex> lk(m_);
        int before = done_;
        WinPostQueueMsg(hmq_, kRun, MPFROMP(&f), 0);
        cv_.wait(lk, [&] { return done_ > before; });
    }
    HMQ queue() const { return hmq_; }

private:
    static constexpr ULONG kRun = WM_USER + 1;
    std::thread t_;
    std::mutex m_;
    std::condition_variable cv_;
    bool ready_ = false;
    int done_ = 0;
    HMQ hmq_ = 0;
};

}  // namespace trellis_test
