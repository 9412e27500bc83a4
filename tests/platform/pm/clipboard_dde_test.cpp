// The clipboard's text format and DDE initiation: who answers, and that nobody does when no
// server runs.
#include "tests/platform/pm/pm_test_util.h"

#include <cstdlib>
#include <cstring>

using namespace pmtest;

namespace {

// The desktop's own tray server stays away, so that these tests choose who answers.
class ClipboardDde : public PmTest {
protected:
    void SetUp() override {
        setenv("TRELLIS_TRAY", "0", 1);
        PmTest::SetUp();
    }
};

TEST_F(ClipboardDde, TextRoundTripsAndEmptyingClearsIt) {
    ULONG info = 0;
    ASSERT_TRUE(WinOpenClipbrd(hab));
    ASSERT_TRUE(WinEmptyClipbrd(hab));
    EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info));
    // The block handed over belongs to the clipboard from then on; it keeps its own copy.
    std::string text = "copied text";
    ASSERT_TRUE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>(text.c_str()), CF_TEXT, CFI_POINTER));
    text.assign(text.size(), 'x');
    ASSERT_TRUE(WinCloseClipbrd(hab));
    ASSERT_TRUE(WinOpenClipbrd(hab));
    ASSERT_TRUE(WinQueryClipbrdFmtInfo(hab, CF_TEXT, &info));
    EXPECT_EQ(info, ULONG(CFI_POINTER));
    EXPECT_STREQ(reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT)), "copied text");
    ASSERT_TRUE(WinEmptyClipbrd(hab));
    EXPECT_EQ(WinQueryClipbrdData(hab, CF_TEXT), 0u);
    ASSERT_TRUE(WinCloseClipbrd(hab));
    // Closed, it cannot be written.
    EXPECT_FALSE(WinEmptyClipbrd(hab));
    EXPECT_FALSE(WinSetClipbrdData(hab, reinterpret_cast<ULONG_PTR>("x"), CF_TEXT, CFI_POINTER));
    EXPECT_FALSE(WinCloseClipbrd(hab));
}

// Answers an initiate for "SystrayServer" / "TRAY" only.
MRESULT tray_server(HWND h, ULONG m, MPARAM a, MPARAM b) {
    if (m == WM_DDE_INITIATE) {
        const auto* d = static_cast<const DDEINIT*>(PVOIDFROMMP(b));
        if (std::strcmp(d->pszAppName, "SystrayServer") == 0 && std::strcmp(d->pszTopic, "TRAY") == 0)
            WinDdeRespond(static_cast<HWND>(a), h, d->pszAppName, d->pszTopic, nullptr);
        return TRUE;
    }
    return WinDefWindowProc(h, m, a, b);
}

TEST_F(ClipboardDde, InitiateIsAnsweredOnlyByAServerThatKnowsTheTopic) {
    HWND client = child(HWND_OBJECT, 0, 0, 1, 1);
    take_log();
    ASSERT_TRUE(WinDdeInitiate(client, "SystrayServer", "TRAY", nullptr));
    EXPECT_TRUE(only(take_log(), {WM_DDE_INITIATEACK}).empty());  // no server runs
    HWND server = 0;
    PumpThread t([&](HAB h) {
        WinRegisterClass(h, "tray", tray_server, 0, 0);
        server = WinCreateWindow(HWND_OBJECT, "tray", "", 0, 0, 0, 1, 1, 0, HWND_TOP, 0, nullptr, nullptr);
    });
    ASSERT_TRUE(WinDdeInitiate(client, "SystrayServer", "TRAY", nullptr));
    auto seen = take_log();
    std::vector<Seen> acks;
    for (const Seen& s : seen)
        if (s.msg == WM_DDE_INITIATEACK) acks.push_back(s);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].hwnd, client);
    EXPECT_EQ(static_cast<HWND>(acks[0].mp1), server);
    ASSERT_TRUE(WinDdeInitiate(client, "SystrayServer", "OTHER", nullptr));
    EXPECT_TRUE(only(take_log(), {WM_DDE_INITIATEACK}).empty());
    t.stop();
}

}  // namespace
