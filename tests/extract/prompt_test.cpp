// The newer-file question, shown by the real toolkit and answered by clicking its buttons.
#include "tests/extract/extract_fixture.h"

#include "ace/engine.h"
#include "ace/overwrite_prompt.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/trellis.h"

#include <cstring>

using namespace trellis_test;
namespace fs = std::filesystem;

namespace {

// Extracts packages over existing files and answers the resulting overwrite dialogs by clicking
// their buttons, then checks the disk, the records and the install state. The dialog tests build
// an installer, call begin_run, queue the person's answers and then call extract_package, because
// that call needs its answers while it is still running. The recorded questions, ids and geometry
// are read after person_done. OLD dates the archive entries, so a file the test has just written
// counts as newer and raises the question.
const uint32_t OLD = dos_stamp(2001, 2, 3, 4, 5, 6);

// The result is both the key for an answer and the expected text, so it has to match the dialog's
// wording exactly, with the full path in drive-and-backslash form.
std::string question(const std::string& path) { return "File \"" + path + "\" has a newer modification time. Overwrite?"; }

class Prompt : public ExtractTest {
protected:
    Prompt() {
        // The control classes come with the message box; this keeps them in the program.
        static auto* volatile message_box = &WinMessageBox;
        EXPECT_NE(message_box, nullptr);
        // With "yes" the question is really asked; the last test shows that "no" answers All with
        // no dialog.
        settings.ask_overwrite = "yes";
        fs::create_directories(host('D', "APPS/TOOL"));
        static char name[] = "extract_tests";
        static char* argv[] = {name, nullptr};
        tl_init(1, 1, argv);
        prompt_x = 1024 / 3;
        prompt_y = 768 / 3;
    }
    // Runs before the members are destroyed, so the hidden window goes while person_ still exists.
    ~Prompt() override { WinDestroyWindow(tl_hidden_window()); }

    void answer_in_turn(const std::vector<ClickAnswer>& answers) { person_.answer("Tool Setup", answers); }
    void person_done() { person_.done(); }
    Person person_;
    // These references are bound to members of person_, so person_ must stay declared above them:
    // members are initialised in declaration order.
    const std::vector<std::string>& seen_ = person_.seen;
    const std::vector<std::vector<long>>& geometry_ = person_.geometry;
    const std::vector<unsigned>& ids_ = person_.ids;
};

TEST_F(Prompt, YesNoAndAllThroughTheButtonsAndAllLastsIntoLaterPackages) {
    // no.txt holds this text once and after_no.txt twice. Declining no.txt must still leave its
    // data available to the next entry, or after_no.txt would come out wrong.
    std::string twice = "a body that the next entry repeats, so it refers back into the skipped one\r\n";
    for (const char* f : {"yes.txt", "no.txt", "all.txt", "quiet.txt", "later.txt"}) put('D', std::string("APPS/TOOL/") + f, "mine");
    put('D', "APPS/TOOL/same.txt", "mine, as old as the archive's");
    // The status is queried first so that setting the two time fields writes the rest back
    // unchanged. The stamp carries the date in its upper 16 bits and the time in its lower 16.
    FILESTATUS3 fs{};
    ASSERT_EQ(DosQueryPathInfo("D:\\APPS\\TOOL\\same.txt", FIL_STANDARD, &fs, sizeof fs), NO_ERROR);
    fs.fdateLastWrite = dos_fdate_from_ushort(static_cast<USHORT>(OLD >> 16));
    fs.ftimeLastWrite = dos_ftime_from_ushort(static_cast<USHORT>(OLD & 0xFFFF));
    ASSERT_EQ(DosSetPathInfo("D:\\APPS\\TOOL\\same.txt", FIL_STANDARD, &fs, sizeof fs, 0), NO_ERROR);
    // same.txt is exactly as old as its entry: replaced without a question.
    Archive first = make_archive({file_entry("same.txt", "new same", OLD), file_entry("yes.txt", "new yes", OLD),
                         file_entry("no.txt", twice, OLD), file_entry("after_no.txt", twice + twice, OLD),
                         file_entry("all.txt", "new all", OLD), file_entry("quiet.txt", "new quiet", OLD)});
    Archive second = make_archive({file_entry("later.txt", "new later", OLD)});
    make_installer({make_archive({file_entry("page1.cmd", "say 1")}), first, second});

    begin_run();
    // Three answers suffice for seven entries: same.txt is not newer, after_no.txt is not on the
    // disk yet, and All covers quiet.txt and later.txt.
    answer_in_turn({{question("D:\\APPS\\TOOL\\yes.txt"), "Yes"},
                    {question("D:\\APPS\\TOOL\\no.txt"), "No"},
                    {question("D:\\APPS\\TOOL\\all.txt"), "All"}});
    EXPECT_EQ(extract_package(1), 0);
    EXPECT_EQ(extract_package(2), 0);
    person_done();

    EXPECT_EQ(seen_, (std::vector<std::string>{question("D:\\APPS\\TOOL\\yes.txt"), question("D:\\APPS\\TOOL\\no.txt"),
                                               question("D:\\APPS\\TOOL\\all.txt")}));
    EXPECT_EQ(ids_, (std::vector<unsigned>{1001, 1002, 1003}));
    for (const auto& g : geometry_) EXPECT_EQ(g, (std::vector<long>{1024 / 3, 340, 150}));
    EXPECT_EQ(read('D', "APPS/TOOL/same.txt"), "new same");
    EXPECT_EQ(read('D', "APPS/TOOL/yes.txt"), "new yes");
    EXPECT_EQ(read('D', "APPS/TOOL/no.txt"), "mine");
    EXPECT_EQ(read('D', "APPS/TOOL/after_no.txt"), twice + twice);
    EXPECT_EQ(read('D', "APPS/TOOL/all.txt"), "new all");
    EXPECT_EQ(read('D', "APPS/TOOL/quiet.txt"), "new quiet");
    EXPECT_EQ(read('D', "APPS/TOOL/later.txt"), "new later");
    EXPECT_TRUE(newer_files_all);
    // No leaves the file alone and unrecorded.
    EXPECT_EQ(run_records(),
              "<FileInst>,D:\\APPS\\TOOL\\same.txt\r\n<FileInst>,D:\\APPS\\TOOL\\yes.txt\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\after_no.txt\r\n<FileInst>,D:\\APPS\\TOOL\\all.txt\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\quiet.txt\r\n<FileInst>,D:\\APPS\\TOOL\\later.txt\r\n");
    EXPECT_TRUE(messages.empty());
    // A package that succeeds leaves the run open; extract_package does not mark it finished.
    EXPECT_EQ(InstallState.load(), INSTALL_RUNNING);
}

TEST_F(Prompt, CancelFailsTheRunWithoutAMessage) {
    // first.txt has no counterpart on the disk and goes in unasked, mine.txt raises the question,
    // and after.txt shows that nothing past the cancelled entry is written.
    make_installer({make_archive({file_entry("page1.cmd", "say 1")}),
                    make_archive({file_entry("first.txt", "new first", OLD), file_entry("mine.txt", "new", OLD),
                                 file_entry("after.txt", "after", OLD)})});
    put('D', "APPS/TOOL/mine.txt", "mine");
    begin_run();
    answer_in_turn({{question("D:\\APPS\\TOOL\\mine.txt"), "Cancel"}});
    EXPECT_EQ(extract_package(1), ACE_ERROR_CANCELLED);
    person_done();
    EXPECT_EQ(ids_, (std::vector<unsigned>{1002}));
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(error_reported.load()) << "Cancel shows no final message";
    EXPECT_EQ(read('D', "APPS/TOOL/first.txt"), "new first");
    EXPECT_EQ(read('D', "APPS/TOOL/mine.txt"), "mine");
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/after.txt")));
}

TEST_F(Prompt, AskOverwriteNoInAnyCaseAnswersAllWithoutADialog) {
    for (const char* setting : {"no", "NO", "No"}) {
        static std::string keep;
        keep = setting;
        installer_settings.ask_overwrite = keep.data();
        EXPECT_EQ(overwrite_prompt("File \"%s\" has a newer modification time. Overwrite?", "x"), ACE_ANSWER_ALL);
    }
    // The title is the one the person looks for in the dialog tests, so 0 here means that no
    // question window is open.
    automation::Query frame;
    frame.title = "Tool Setup";
    EXPECT_EQ(automation::find_window(frame), 0u);
}

}  // namespace
