// The functions that take files out of archive 0: the viewer, the MLE import, the copy
// into the temporary folder.
#include "tests/script/functions_fixture.h"

#include "tests/installer/payload_fixture.h"
#include "ace/writer.h"
#include "toolkit/platform/automation/automation.h"
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"

#include <cstring>
#include <thread>

namespace functions_test {
namespace {

// The line ends are CR LF as in the archived file, while the expectations below use plain line
// feeds because mle_text drops the carriage returns.
const char licence[] = "Licence line one.\r\nYou may use this program.\r\n";

// Each test starts from an installer payload whose package 0 holds two small text files. The base
// SetUp runs first, since the viewers and MLEs need the toolkit and the hidden window in place.
class ArchiveFunctions : public ScriptFunctions {
protected:
    void SetUp() override {
        ScriptFunctions::SetUp();
        std::vector<AceWriterEntry> entries;
        // Both pairs deduce to two const char pointers, although the arrays differ in length, so
        // they can share one initializer list.
        for (auto [name, text] : {std::pair{"licence.txt", licence}, std::pair{"readme.txt", "Read me.\r\n"}}) {
            AceWriterEntry e;
            e.name = name;
            // strlen leaves out the terminating null, so readme.txt is stored as 10 bytes: eight
            // characters, CR and LF. The grab test relies on that size.
            e.bytes.assign(text, text + std::strlen(text));
            entries.push_back(e);
        }
        std::vector<PayloadPackage> packages(1);
        packages[0].description = "Installer";
        packages[0].file_count = static_cast<std::uint32_t>(entries.size());
        ASSERT_EQ(ace_write_archive_memory(packages[0].archive, entries, AceWriterOptions{}), ACE_WRITE_OK);
        trellis_test::use_payload(payload, 100, trellis_test::sample_settings(), packages);
    }
    // A member rather than a local of SetUp, so it lives through the test body and TearDown.
    trellis_test::ScratchDir payload;
};

// The MLE's text with line ends as stored (line feeds), read with one export.
std::string mle_text(HWND mle) {
    ULONG bytes = 0, lines = 0;
    tl_mle_get_size(mle, &bytes, &lines);
    // Leaves room for every byte to come out as two, plus 2 so that an empty MLE still gives a
    // real buffer. A size of 44 gives 90 bytes.
    std::string buffer(2 * bytes + 2, '\0');
    // The buffer has to be named first: MLM_EXPORT itself carries only the start point and the
    // count.
    WinSendMsg(mle, MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(buffer.size()));
    IPT point = 0;
    ULONG count = static_cast<ULONG>(buffer.size());
    // Both arguments go by address because the MLE updates them. The return value is the number of
    // bytes placed in the buffer, and the loop goes by that, not by a terminating null.
    ULONG written = LONGFROMMR(WinSendMsg(mle, MLM_EXPORT, MPFROMP(&point), MPFROMP(&count)));
    std::string text;
    for (ULONG i = 0; i < written; ++i)
        if (buffer[i] != '\r') text += buffer[i];
    return text;
}

// Relies on a viewer carrying the name of the file it shows as its title.
HWND viewer_titled(const char* title) {
    automation::Query q;
    q.title = title;
    return automation::find_window(q);
}

// A person clicks the window from another thread while the main thread answers.
void click_later(HWND window) {
    // The handle is captured by value because the detached thread outlives this call.
    std::thread([window] {
        HAB hab = WinInitialize(0);
        // A thread needs its own message queue before it can send messages to windows of another
        // thread.
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        EXPECT_TRUE(automation::click(window));
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    }).detach();
}

TEST_F(ArchiveFunctions, ViewerShowsTheFileAsLaidOut) {
    // Called off the main thread on purpose, so that the ownership check below has something to
    // prove.
    on_script_thread([] { EXPECT_EQ(value("inst_viewfile", {"licence.txt"}), ""); });
    HWND viewer = viewer_titled("licence.txt");
    ASSERT_NE(viewer, 0u) << "shown before the function returns";
    EXPECT_TRUE(owned_by_main_thread(viewer));
    // Only the size is compared: from a place such as "30,40 600x400" the part from the blank on
    // is " 600x400".
    EXPECT_EQ(place_of(viewer).substr(place_of(viewer).find(' ')), " 600x400");
    HWND mle = tl_window_from_id(WinWindowFromID(viewer, FID_CLIENT), 100);
    ASSERT_NE(mle, 0u);
    EXPECT_EQ(mle_text(mle), "Licence line one.\nYou may use this program.\n");
    EXPECT_NE(WinSendMsg(mle, MLM_QUERYREADONLY, 0, 0), 0u);
    HWND ok = tl_window_from_id(WinWindowFromID(viewer, FID_CLIENT), 1001);
    ASSERT_NE(ok, 0u);
    EXPECT_EQ(automation::window_text(ok), "Ok");
    // The click has to be under way before the pumping starts, because this thread must be free to
    // answer it.
    click_later(ok);
    EXPECT_TRUE(pump_until([&] { return !WinIsWindow(0, viewer); }));
}

TEST_F(ArchiveFunctions, SeveralViewersAtOnceAndAnEmptyOneForAMissingFile) {
    value("inst_viewfile", {"licence.txt"});
    value("inst_viewfile", {"readme.txt"});
    // The name is not in the archive, so extraction hands back the caller's text unchanged and the
    // viewer comes up empty.
    value("inst_viewfile", {"missing.txt"});
    HWND missing = viewer_titled("missing.txt");
    ASSERT_NE(missing, 0u);
    ASSERT_NE(viewer_titled("licence.txt"), 0u);
    ASSERT_NE(viewer_titled("readme.txt"), 0u);
    EXPECT_EQ(mle_text(tl_window_from_id(WinWindowFromID(missing, FID_CLIENT), 100)), "");
    // Closed from its frame, a viewer goes as "Ok" would take it; the page stays.
    HWND page = frame();
    // Posted, not sent, so the window is still there when the call returns and goes only once
    // pump_until serves the queue.
    WinPostMsg(WinWindowFromID(missing, FID_CLIENT), WM_CLOSE, 0, 0);
    EXPECT_TRUE(pump_until([&] { return !WinIsWindow(0, missing); }));
    EXPECT_TRUE(WinIsWindow(0, page));
    // The two are looked up and closed one after the other, which also shows that closing one
    // viewer leaves the next in place.
    for (const char* title : {"licence.txt", "readme.txt"}) {
        HWND viewer = viewer_titled(title);
        WinPostMsg(WinWindowFromID(viewer, FID_CLIENT), WM_CLOSE, 0, 0);
        EXPECT_TRUE(pump_until([&] { return !WinIsWindow(0, viewer); }));
    }
}

TEST_F(ArchiveFunctions, MleViewImportsAtTheStartOrLeavesTheMleAlone) {
    HWND page = frame();
    HWND mle = tl_mle_new(7);
    tl_box_pack_start(page, mle, 200, 100, 1, 1, 0);
    on_script_thread([&] { EXPECT_EQ(value("inst_mleview", {"readme.txt", decimal(mle)}), ""); });
    EXPECT_EQ(mle_text(mle), "Read me.\n");
    // The text read afterwards is still that of readme.txt: a missing file neither clears the MLE
    // nor adds to it.
    EXPECT_EQ(value("inst_mleview", {"missing.txt", decimal(mle)}), "");
    EXPECT_EQ(mle_text(mle), "Read me.\n");
    EXPECT_EQ(value("inst_mleview", {"licence.txt", "12345"}), "") << "no MLE: nothing breaks";
}

TEST_F(ArchiveFunctions, GrabFileCopiesIntoTheTemporaryFolderAndMovesThere) {
    EXPECT_EQ(value("inst_grabfile", {"readme.txt"}), "");
    // Must hold before the next line, which looks at the last character and would index before the
    // array if the text were empty.
    ASSERT_NE(temp_dir[0], '\0');
    // Adds the separator only when the folder lacks one: "C:\TEMP" gets a backslash, "C:\" does
    // not.
    std::string target = std::string(temp_dir) + (temp_dir[std::strlen(temp_dir) - 1] == '\\' ? "" : "\\") + "readme.txt";
    FILESTATUS3 status{};
    ASSERT_EQ(DosQueryPathInfo(target.c_str(), FIL_STANDARD, &status, sizeof status), NO_ERROR) << target;
    // The full stored size, so CR and LF are copied untouched.
    EXPECT_EQ(status.cbFile, 10u);
    EXPECT_EQ(value("inst_grabfile", {"missing.txt"}), "") << "a missing file writes nothing";
    EXPECT_NE(DosQueryPathInfo((std::string(temp_dir) + "\\missing.txt").c_str(), FIL_STANDARD, &status, sizeof status),
              NO_ERROR);
}

}  // namespace
}  // namespace functions_test
