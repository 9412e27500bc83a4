// The in-process automation calls against real windows on a thread of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/display/png.h"
#include "toolkit/platform/platform.h"
#include "toolkit/platform/pm/input.h"
#include "tests/support/queue_thread.h"
#include "tests/support/test_support.h"

namespace {

// One recorded message, with its parameters still packed as the window received them.
struct Got {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1, mp2;
};
// Guards got, which the window procedure fills on the UI thread and the tests read on their own.
std::mutex got_mu;
std::vector<Got> got;

// Returns copies made under the lock, so a test can examine them while the UI thread goes on
// recording.
std::vector<Got> seen(ULONG msg) {
    std::lock_guard<std::mutex> g(got_mu);
    std::vector<Got> out;
    for (const Got& x : got)
        if (x.msg == msg) out.push_back(x);
    return out;
}

// Window procedure of the test windows. It paints the whole window yellow, which the screenshot
// test looks for, and records button presses and keys.
MRESULT probe_proc(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_PAINT) {
        HPS hps = WinBeginPaint(h, 0, nullptr);
        RECTL r;
        WinQueryWindowRect(h, &r);
        WinFillRect(hps, &r, CLR_YELLOW);
        WinEndPaint(hps);
        return 0;
    }
    if (m == WM_BUTTON1DOWN || m == WM_BUTTON2DOWN || m == WM_BUTTON1DBLCLK || m == WM_CHAR) {
        std::lock_guard<std::mutex> g(got_mu);
        got.push_back(Got{h, m, a, b});
    }
    // Recorded messages go on to the default handling too, so an unused key still travels to the
    // owner and is recorded there a second time.
    return WinDefWindowProc(h, m, a, b);
}

// Windows live on a UI thread that runs its message loop; `run` executes there.
class UiThread {
public:
    // The class is registered on the UI thread itself, before a test can create windows of it
    // through run.
    UiThread() : t_([](HAB hab) { WinRegisterClass(hab, "probe", probe_proc, 0, 0); }) {}
    ~UiThread() {
        // The thread has to stop before the reset, or its message loop could still be using the
        // state that is being cleared.
        t_.stop();
        pm_reset_for_tests();
    }
    void run(std::function<void()> f) { t_.run(std::move(f)); }

private:
    trellis_test::QueueThread t_;
};

// The test thread needs a queue of its own to ask windows for their texts.
class Automation : public ::testing::Test {
protected:
    void SetUp() override {
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
        ui = std::make_unique<UiThread>();
        // Windows belong to the thread that creates them, so they are made on the UI thread, whose
        // loop then serves their messages.
        ui->run([this] {
            ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU;
            // The client area is of class "probe" as well, so a search by that class alone can
            // find it beside the buttons.
            frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, "probe", "Alpha", 0, 0, 0, &client);
            WinSetWindowPos(frame, HWND_TOP, 50, 60, 300, 200, SWP_SIZE | SWP_MOVE | SWP_SHOW | SWP_ZORDER);
            // Ids 7, 8 and 9 tell the three children apart in the searches. OK is 80 by 30, which
            // the click and screenshot tests rely on.
            ok = WinCreateWindow(client, "probe", "OK", WS_VISIBLE, 10, 10, 80, 30, client, HWND_TOP, 7, nullptr, nullptr);
            cancel = WinCreateWindow(client, "probe", "Cancel \"now\"", WS_VISIBLE, 100, 10, 80, 30, client, HWND_TOP, 8,
                                     nullptr, nullptr);
            // Created without WS_VISIBLE, for the searches and the tree listing that treat hidden
            // windows differently.
            hidden = WinCreateWindow(client, "probe", "Secret", 0, 200, 10, 40, 30, client, HWND_TOP, 9, nullptr, nullptr);
            // Typed keys go to the focus window, so the typing test expects them at OK.
            WinSetFocus(HWND_DESKTOP, ok);
        });
        // Messages caused by the setup itself have to be through before the record is cleared, or
        // they could turn up among a test's own.
        ASSERT_TRUE(automation::wait_idle(5000));
        std::lock_guard<std::mutex> g(got_mu);
        got.clear();
    }
    void TearDown() override {
        // Ends the UI thread through its destructor before this thread gives up its own queue.
        ui.reset();
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }
    HAB hab = 0;
    HMQ hmq = 0;
    std::unique_ptr<UiThread> ui;
    HWND frame = 0, client = 0, ok = 0, cancel = 0, hidden = 0;
};

TEST_F(Automation, FindsWindowsByTitleTextClassAndId) {
    // The expected windows are pointers to the fixture's handles, read when a case is compared. An
    // empty list means that nothing may match.
    struct Case { automation::Query q; std::vector<HWND*> expect; };
    // Empty strings and an id of -1 leave that property out of the search; the properties that are
    // given must all fit.
    auto q = [](const char* title, const char* text, const char* contains, const char* cls, long id, bool hid = false) {
        automation::Query r;
        r.title = title, r.text = text, r.contains = contains, r.cls = cls, r.id = id, r.include_hidden = hid;
        return r;
    };
    const Case cases[] = {
        {q("Alpha", "", "", "", -1), {&frame}},
        {q("OK", "", "", "", -1), {}},                       // titles are for frames only
        {q("", "OK", "", "", -1), {&ok}},
        {q("", "", "now", "", -1), {&cancel}},
        {q("", "", "", "", 8), {&cancel}},
        {q("", "", "", "probe", 7), {&ok}},
        {q("", "Secret", "", "", -1), {}},                   // hidden windows do not match...
        {q("", "Secret", "", "", -1, true), {&hidden}},      // ...unless asked for
        {q("", "", "", "#1", -1), {&frame}},
    };
    for (const Case& c : cases) {
        std::vector<HWND> found = automation::find_windows(c.q);
        std::vector<HWND> want;
        for (HWND* h : c.expect) want.push_back(*h);
        EXPECT_EQ(found, want) << c.q.title << "|" << c.q.text << "|" << c.q.contains << "|" << c.q.cls << "|" << c.q.id;
    }
    // Siblings come topmost first: Cancel was created above OK.
    automation::Query both;
    both.cls = "probe";
    both.id = -1;
    std::vector<HWND> probes = automation::find_windows(both);
    // Compares positions only, since the result can hold other windows of the class, such as the
    // client area.
    auto pos = [&](HWND h) { return std::find(probes.begin(), probes.end(), h) - probes.begin(); };
    EXPECT_LT(pos(cancel), pos(ok));
    EXPECT_EQ(automation::window_text(cancel), "Cancel \"now\"");
}

TEST_F(Automation, ClicksArriveAsButtonMessagesWhereAsked) {
    ASSERT_TRUE(automation::click(ok));
    // A point is relative to the window's lower left corner; without one the click goes to the
    // centre.
    POINTL at{5, 6};
    ASSERT_TRUE(automation::right_click(cancel, &at));
    ASSERT_TRUE(automation::double_click(ok));
    ASSERT_TRUE(automation::wait_idle(5000));
    std::vector<Got> downs = seen(WM_BUTTON1DOWN);
    // No exact count, because the first press of the double click can arrive as an ordinary
    // button-down too. The first entry belongs to the single click.
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(downs[0].hwnd, ok);
    EXPECT_EQ(SHORT1FROMMP(downs[0].mp1), 40);  // the centre of 80 x 30
    EXPECT_EQ(SHORT2FROMMP(downs[0].mp1), 15);
    std::vector<Got> rights = seen(WM_BUTTON2DOWN);
    ASSERT_EQ(rights.size(), 1u);
    EXPECT_EQ(rights[0].hwnd, cancel);
    EXPECT_EQ(SHORT1FROMMP(rights[0].mp1), 5);
    EXPECT_EQ(SHORT2FROMMP(rights[0].mp1), 6);
    EXPECT_EQ(seen(WM_BUTTON1DBLCLK).size(), 1u);
    RECTL r = automation::rect_on_screen(ok);
    EXPECT_EQ(r.xRight - r.xLeft, 80);
    // A null window is refused rather than clicked somewhere.
    EXPECT_FALSE(automation::click(0));
}

TEST_F(Automation, TypingAndKeysReachTheFocusWindow) {
    ASSERT_TRUE(automation::type_text("ab"));
    ASSERT_TRUE(automation::press_key("Enter"));
    ASSERT_TRUE(automation::press_key("Shift+Tab"));
    ASSERT_TRUE(automation::press_key("F5"));
    // An unknown modifier and an unknown key name are both refused, and the count of five presses
    // below shows that they sent nothing.
    EXPECT_FALSE(automation::press_key("Hyper+Q"));
    EXPECT_FALSE(automation::press_key("NoSuchKey"));
    ASSERT_TRUE(automation::wait_idle(5000));
    // Unhandled keys travel on to the owner, as the system passes them; count the focus window's.
    std::vector<Got> chars, all;
    for (const Got& g : seen(WM_CHAR))
        if (g.hwnd == ok) {
            all.push_back(g);
            if (!(SHORT1FROMMP(g.mp1) & KC_KEYUP)) chars.push_back(g);
        }
    // One press each for a, b, Enter, Shift+Tab and F5: Shift gives no message of its own, only
    // the KC_SHIFT flag on the Tab.
    ASSERT_EQ(chars.size(), 5u);
    // The low half of mp2 is the character and the high half the virtual key; Enter carries both,
    // 13 and VK_NEWLINE.
    EXPECT_EQ(SHORT1FROMMP(chars[0].mp2), 'a');
    EXPECT_EQ(SHORT1FROMMP(chars[1].mp2), 'b');
    EXPECT_EQ(SHORT2FROMMP(chars[2].mp2), VK_NEWLINE);
    EXPECT_EQ(SHORT1FROMMP(chars[2].mp2), 13);
    EXPECT_EQ(SHORT2FROMMP(chars[3].mp2), VK_BACKTAB);
    EXPECT_TRUE(SHORT1FROMMP(chars[3].mp1) & KC_SHIFT);
    EXPECT_EQ(SHORT2FROMMP(chars[4].mp2), VK_F5);
    EXPECT_EQ(all.size(), 10u) << "every press is followed by its release";
}

TEST_F(Automation, WaitsTimeOutOrSeeWindowsAppear) {
    automation::Query late;
    late.text = "Late";
    auto t0 = std::chrono::steady_clock::now();
    // A wait that runs out answers 0, and not before the full 150 milliseconds have passed.
    EXPECT_EQ(automation::wait_for_window(late, 150), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
    EXPECT_FALSE(automation::wait_for_text("Late", 50));
    // The test thread is about to block in the wait, so another thread has to make the window. The
    // 100 milliseconds let the wait begin first.
    std::thread maker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ui->run([this] { WinCreateWindow(client, "probe", "Late arrival", WS_VISIBLE, 0, 0, 10, 10, 0, HWND_TOP, 0, nullptr, nullptr); });
    });
    // Part of the text is enough: "Late" is found in "Late arrival".
    EXPECT_TRUE(automation::wait_for_text("Late", 5000));
    // The thread uses the fixture's ui and client, so it has to end before TearDown releases them.
    maker.join();
}

TEST_F(Automation, TreeAndScreenshotOfAWindow) {
    std::string json = automation::window_tree_json();
    EXPECT_NE(json.find("\"text\": \"Alpha\""), std::string::npos);
    EXPECT_NE(json.find("\"text\": \"Cancel \\\"now\\\"\""), std::string::npos) << "quotes are escaped";
    EXPECT_NE(json.find("\"id\": 7, \"text\": \"OK\", \"rect\": {\"x\": "), std::string::npos);
    EXPECT_NE(json.find("\"visible\": false"), std::string::npos) << "the hidden window is listed as such";
    // Given a window, the tree starts there; OK has had the focus since the setup.
    std::string ok_json = automation::window_tree_json(ok);
    EXPECT_NE(ok_json.find("\"focus\": true"), std::string::npos) << ok_json;
    trellis_test::ScratchDir dir;
    std::string path = (dir.path() / "ok.png").string();
    ASSERT_TRUE(automation::screenshot(path, ok));
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ASSERT_TRUE(png_read_file(path, &w, &h, &px));
    EXPECT_EQ(w, 80);
    EXPECT_EQ(h, 30);
    // Pixels lie row after row, so this is row 15, column 40, the middle of the picture: index 80
    // * 15 + 40 = 1240.
    EXPECT_EQ(px[w * 15 + 40], 0xFFFF00u) << "the probe paints itself yellow";
}

}  // namespace
