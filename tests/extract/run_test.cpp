// The installation run as inst_start sets it off: the install thread, the log section, the
// destination, the progress display, the step after it, and the rollback that restores.
#include "tests/extract/extract_fixture.h"

#include "install/install_journal.h"
#include "install/install_run.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/controls/controls.h"
#include "toolkit/platform/pm/pm.h"
#include "toolkit/platform/wps/wps.h"
#include "toolkit/trellis.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trellis_test;
namespace fs = std::filesystem;

namespace {

// Starts whole installations through start_installation and checks what they leave: log section,
// drives, progress display, journal and next script. A test normally prepares the packages with
// installer(), starts the toolkit, and then pumps messages in run_to_the_end until the replaced
// script runner has noted a name. Runs expected to end the program go inside EXPECT_EXIT, in a
// child process, so the parent judges them by the files on the drives and by message_file. Hooks
// and their file-scope variables let a test observe, hold or kill a run at a named step.
const uint32_t OLD = dos_stamp(2001, 2, 3, 4, 5, 6);
// Serves as the key into answers and as part of the expected message text, so the wording must
// match the installer's exactly.
const char* DELETE_QUESTION = "Do you wish to delete the files that were already copied?";

// A file as the user sees it: permissions, time, the attributes kept beside it, contents. A
// folder is just there (its own time follows what was put in it and taken out again).
std::string describe(const fs::path& p) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return "missing";
    if (S_ISDIR(st.st_mode)) return "dir";
    // getxattr adds no terminator and returns -1 when the attribute is missing, so one byte is
    // held back and a negative count becomes 0, which yields "[]".
    char attr[64] = "";
    ssize_t n = ::getxattr(p.c_str(), "user.trellis.attr", attr, sizeof attr - 1);
    attr[n > 0 ? n : 0] = '\0';
    return std::to_string(st.st_mode) + " " + std::to_string(st.st_mtime) + " [" + attr + "] " + read_file(p);
}

// A drive's files as the user sees them: contents, times, permissions, and empty folders.
using Snapshot = std::map<std::string, std::string>;
// Paths relative to the root are the map's keys, so two snapshots compare equal whatever order the
// directory was walked in. A leave_out entry must equal the whole relative path; naming a folder
// does not leave out what is inside it.
Snapshot snapshot(const fs::path& root, const std::vector<std::string>& leave_out) {
    Snapshot s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        bool skip = false;
        for (const auto& l : leave_out) skip = skip || rel == l;
        if (skip) continue;
        s[rel] = describe(it->path());
    }
    return s;
}

std::atomic<const char*> next_script_run{nullptr};
// Takes the place of the script runner: it copies the name, because the caller's string may not
// last, and publishes the pointer as the signal run_to_the_end waits for. The next call overwrites
// the copy, so an earlier pointer must not be kept.
int record_next_script(const char* name) {
    static std::string kept;
    kept = name;
    next_script_run = kept.c_str();
    return 0;
}

class Run : public ExtractTest {
protected:
    Run() {
        static auto* volatile message_box = &WinMessageBox;
        EXPECT_NE(message_box, nullptr);
        settings.ask_overwrite = "yes";
        install_next_script_runner = record_next_script;
        next_script_run = nullptr;
    }
    ~Run() override {
        // When the toolkit was started in an EXPECT_EXIT child, the flag in the parent is still
        // false and there are no windows here to destroy.
        if (toolkit_started_) {
            // A test may have destroyed the page itself or set the handle to 0.
            if (page_window && WinIsWindow(0, page_window)) WinDestroyWindow(page_window);
            WinDestroyWindow(tl_hidden_window());
        }
        // The hooks are globals; clearing them keeps one test's lambda out of the next test's run.
        install_next_script_runner = nullptr;
        install_run_step_hook = nullptr;
        extract_step_hook = nullptr;
    }
    // The toolkit on this thread, the hidden window, and a page with a bar and a text.
    void start_toolkit() {
        static char name[] = "install_run_tests";
        static char* argv[] = {name, nullptr};
        tl_init(1, 1, argv);
        toolkit_started_ = true;
        // The run finds its windows through shared variables such as this one, so they have to be
        // set before start_installation.
        hidden_window = tl_hidden_window();
        page_window = tl_window_new(HWND_DESKTOP, "Installing", TL_FCF_TITLEBAR);
        HWND box = tl_box_new(BOXVERT, 0);
        tl_box_pack_start(page_window, box, 300, 100, TRUE, TRUE, 0);
        progress_text = tl_text_new("", 0);
        tl_box_pack_start(box, progress_text, 300, 30, TRUE, FALSE, 0);
        progress_bar = tl_percent_new(0);
        tl_box_pack_start(box, progress_bar, 300, 30, TRUE, FALSE, 0);
        tl_window_set_pos_size(page_window, 10, 10, 320, 120);
        tl_window_show(page_window);
    }
    // Package k of `archives` (archive 0 first) selected for each k in `selected`.
    void installer(const std::vector<Archive>& archives, std::initializer_list<int> selected) {
        make_installer(archives);
        for (auto& f : package_selected) f = 0;
        // Package numbers start at 1 while the array starts at 0: {2, 5} sets slots 1 and 4.
        // Archive 0 holds the scripts and has no slot.
        for (int k : selected) package_selected[k - 1] = 1;
        std::strcpy(install_path, "D:\\APPS\\TOOL");
    }
    // Starts the run and keeps the GUI thread's messages flowing until the next script ran.
    void run_to_the_end(const char* next = "page3.cmd") {
        // A failed ASSERT returns from this helper only, so the calling test still goes on to its
        // own checks.
        ASSERT_EQ(start_installation(next), 0);
        // tl_main_sleep handles messages while it waits, which a plain sleep would not do. The
        // limit of 30000 rounds keeps a stuck run from hanging the test.
        for (int i = 0; i < 30000 && !next_script_run.load(); ++i) tl_main_sleep(2);
        ASSERT_NE(next_script_run.load(), nullptr) << "the run never reached its next script";
    }
    bool toolkit_started_ = false;
    int bar_percent() const {
        // The bar keeps its arm in thousandths of its shaft.
        return static_cast<int>((reinterpret_cast<intptr_t>(tl_window_get_data(progress_bar, "_tl_percent_value")) + 5) / 10);
    }
};

// The order of the entries shows in the log and on the bar: bin is created for the first entry and
// already exists for the third, and the bar moves in thirds.
Archive three_files() {
    return make_archive({file_entry("bin\\tool.exe", std::string(5000, 'e'), OLD), file_entry("readme.txt", "read me", OLD),
                         file_entry("bin\\tool.dll", "dll", OLD)});
}
Archive other(const std::string& name) { return make_archive({file_entry(name, "contents of " + name, OLD)}); }
Archive scripts() { return make_archive({file_entry("page1.cmd", "say 1")}); }

// The hook lambdas capture nothing, so what they read and collect lives at file scope and is reset
// by the test that uses it.
std::vector<std::string> texts_seen;
std::vector<int> bars_seen;
HWND watched_text = 0;
HWND watched_bar = 0;

TEST_F(Run, AFinishedRunRecordsItsSectionShowsItsProgressAndRunsTheNextScript) {
    // Archive 0 is the scripts, so packages 2 and 5 are three_files() and five.txt; the others are
    // there to show that an unselected package is not copied.
    installer({scripts(), other("one.txt"), three_files(), other("three.txt"), other("four.txt"), other("five.txt")}, {2, 5});
    settings.desktop_folders = "";
    start_toolkit();
    // With APPS gone the run has to create both levels, which gives the two leading NewDir
    // records.
    fs::remove_all(host('D', "APPS"));
    watched_text = progress_text;
    watched_bar = progress_bar;
    texts_seen.clear();
    bars_seen.clear();
    install_run_step_hook = [](const char* step) {
        if (std::strcmp(step, "package") != 0) return;
        // The returned text belongs to the caller and is released with free.
        char* t = tl_window_get_text(watched_text);
        texts_seen.push_back(t ? t : "");
        std::free(t);
    };
    extract_step_hook = [](const char* step) {
        if (std::strcmp(step, "closed") == 0)
            bars_seen.push_back(static_cast<int>(
                (reinterpret_cast<intptr_t>(tl_window_get_data(watched_bar, "_tl_percent_value")) + 5) / 10));
    };
    run_to_the_end();
    EXPECT_STREQ(next_script_run.load(), "page3.cmd");
    EXPECT_EQ(InstallState.load(), INSTALL_FINISHED);
    EXPECT_FALSE(installation_in_progress());
    EXPECT_EQ(log_text(),
              "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n"
              "<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\TOOL\r\n"
              "<NewDir>,D:\\APPS\\TOOL\\bin\r\n<FileInst>,D:\\APPS\\TOOL\\bin\\tool.exe\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\readme.txt\r\n<FileInst>,D:\\APPS\\TOOL\\bin\\tool.dll\r\n"
              "<FileInst>,D:\\APPS\\TOOL\\five.txt\r\n");
    // The first number is the package's own and the pair in brackets its place among the selected
    // ones: package 5 is the second of two.
    EXPECT_EQ(texts_seen, (std::vector<std::string>{"Copying Files for Package 2 (1/2).", "Copying Files for Package 5 (2/2)."}));
    // Each entry moves the bar before its file is written: 33, 66, 100 for three, then 100.
    EXPECT_EQ(bars_seen, (std::vector<int>{33, 66, 100, 100}));
    EXPECT_EQ(bar_percent(), 100);
    EXPECT_EQ(read('D', "APPS/TOOL/bin/tool.exe"), std::string(5000, 'e'));
    EXPECT_EQ(stamp_of('D', "APPS/TOOL/readme.txt"), OLD);
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/one.txt")));
    EXPECT_TRUE(messages.empty());
    // The uninstaller's objects, and no journal left behind.
    std::vector<WpsObject> objects;
    ASSERT_TRUE(wps_list_objects(objects));
    EXPECT_FALSE(objects.empty());
    EXPECT_FALSE(fs::exists(host('C', "OS2/INSTALL/MVINST.JNL")));
}


// What the user had before a failed run: a file the run replaces (read-only, old), one it
// leaves alone, and an empty folder where the archive has a file.
void users_drive(Run& t) {
    // The empty folder is newer than the archive's file; the setting answers All.
    std::free(installer_settings.ask_overwrite);
    installer_settings.ask_overwrite = strdup("no");
    t.put('D', "APPS/TOOL/readme.txt", "the user's own readme, which the run replaces");
    t.put('D', "APPS/TOOL/notes.txt", "the user's notes");
    fs::create_directories(t.host('D', "APPS/TOOL/bin/tool.dll"));
    // The query fills in the fields that stay as they are. Hidden, read-only and an old time make
    // a restore that brings back the contents alone show up in the snapshot.
    FILESTATUS3 fs{};
    DosQueryPathInfo("D:\\APPS\\TOOL\\readme.txt", FIL_STANDARD, &fs, sizeof fs);
    fs.fdateLastWrite = dos_fdate_from_ushort(static_cast<USHORT>(OLD >> 16));
    fs.ftimeLastWrite = dos_ftime_from_ushort(static_cast<USHORT>(OLD & 0xFFFF));
    fs.attrFile = FILE_READONLY | FILE_HIDDEN;
    DosSetPathInfo("D:\\APPS\\TOOL\\readme.txt", FIL_STANDARD, &fs, sizeof fs, 0);
}

// A failed run whose user answers Yes to the delete question ends the program with code 1 and
// leaves the drives as they were, apart from the log's new section and the uninstaller objects.
TEST_F(Run, AFailedRunRolledBackLeavesTheDrivesAsTheyWere) {
    std::string body = "stored bytes that the damage reaches, in the second package";
    // first.txt comes before the damaged entry, so the rollback also has a good file and two new
    // folders, lib and lib\deep, to take away.
    Archive damaged = make_archive({file_entry("lib\\deep\\first.txt", "first"), file_entry("lib\\bad.txt", body, OLD)}, 0, false);
    damage(damaged, body);
    installer({scripts(), three_files(), damaged, other("never.txt")}, {1, 2, 3});
    users_drive(*this);
    // An earlier section already lists notes.txt as installed; the rollback must confine itself to
    // the new section, or it would delete this file.
    put('C', "OS2/INSTALL/MVINST.LOG", "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<FileInst>,D:\\APPS\\TOOL\\notes.txt\r\n");
    std::string log_before = log_text();
    // The log and the object store with its lock may change even when the rollback works, so they
    // are left out of the C drive's comparison.
    Snapshot c_before = snapshot(host('C', ""), {"OS2/INSTALL/MVINST.LOG", "OS2/WPOBJECTS.DAT", "OS2/WPOBJECTS.DAT.lock"});
    Snapshot d_before = snapshot(host('D', ""), {});
    // What the child adds to its messages vector is lost with the child, so a file carries the
    // texts back. It lies above the C drive's folder, which keeps it out of the snapshots.
    message_file = host('C', "../messages.txt");
    answers[DELETE_QUESTION] = INSTALLER_ANSWER_YES;
    // The loop inside has no end of its own: the child finishes when the run itself exits the
    // program, and the code has to be 1.
    EXPECT_EXIT(
        {
            start_toolkit();
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(message_file),
              "CRC error reading archive!\n--\nError unpacking files, Installer may be corrupt!\n--\n" +
                  std::string(DELETE_QUESTION) + "\n--\n");
    EXPECT_EQ(snapshot(host('D', ""), {}), d_before);
    EXPECT_EQ(snapshot(host('C', ""), {"OS2/INSTALL/MVINST.LOG", "OS2/WPOBJECTS.DAT", "OS2/WPOBJECTS.DAT.lock"}), c_before);
    // bad.txt has a record although its CRC check fails, so a record does not mean a complete
    // file. D:\APPS\TOOL existed before and gets a NewDir record too, yet it survives the
    // rollback, as the drive comparison shows.
    EXPECT_EQ(log_text(), log_before +
                              "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,D:\\APPS\\TOOL\r\n"
                              "<FileInst>,D:\\APPS\\TOOL\\bin\\tool.exe\r\n<FileInst>,D:\\APPS\\TOOL\\readme.txt\r\n"
                              "<FileInst>,D:\\APPS\\TOOL\\bin\\tool.dll\r\n"
                              "<NewDir>,D:\\APPS\\TOOL\\lib\r\n<NewDir>,D:\\APPS\\TOOL\\lib\\deep\r\n"
                              "<FileInst>,D:\\APPS\\TOOL\\lib\\deep\\first.txt\r\n<FileInst>,D:\\APPS\\TOOL\\lib\\bad.txt\r\n"
                              "<Removed>\r\n<End>\r\n");
    EXPECT_FALSE(fs::exists(host('C', "OS2/INSTALL/MVINST.JNL")));
}

TEST_F(Run, AFailedRunKeptByTheUserKeepsItsFilesAndSaysInTheJournalWhereTheOldOnesAre) {
    std::string body = "stored bytes that the damage reaches";
    Archive damaged = make_archive({file_entry("bad.txt", body, OLD)}, 0, false);
    damage(damaged, body);
    installer({scripts(), three_files(), damaged}, {1, 2});
    users_drive(*this);
    // 0 declines the deletion, so the new files stay, and the journal has to stay with them
    // because it tells where the old ones went.
    answers[DELETE_QUESTION] = 0;
    EXPECT_EXIT(
        {
            start_toolkit();
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read('D', "APPS/TOOL/readme.txt"), "read me");
    EXPECT_EQ(read('D', "APPS/TOOL/notes.txt"), "the user's notes");
    std::vector<JournalRecord> records = journal_read_last_section();
    // One record for each thing the run displaced, in archive order: readme.txt, then the folder
    // at bin\tool.dll. tool.exe replaced nothing and has none. ASSERT is used because the lines
    // below index the vector.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, JournalRecord::KEPT);
    EXPECT_EQ(records[0].path, "D:\\APPS\\TOOL\\readme.txt");
    std::string kept;
    // The record holds a drive path, which has to be turned into a host path before the file can
    // be read.
    ASSERT_EQ(dos_resolve_path(records[0].kept.c_str(), kept, false), NO_ERROR);
    EXPECT_EQ(read_file(kept), "the user's own readme, which the run replaces");
    EXPECT_EQ(records[1].path, "D:\\APPS\\TOOL\\bin\\tool.dll") << "the empty folder that was in the way";
}

TEST_F(Run, ALogThatCannotBeOpenedEndsTheProgram) {
    installer({scripts(), three_files()}, {1});
    // Without its folder the log cannot be opened, and the run must stop before it copies anything
    // or asks about deletion.
    fs::remove_all(host('C', "OS2/INSTALL"));
    message_file = host('C', "../messages.txt");
    EXPECT_EXIT(
        {
            start_toolkit();
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(message_file), "Log file \"C:\\OS2\\INSTALL\\MVINST.LOG\" open failed! Installation aborted!\n--\n");
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/readme.txt")));
}

TEST_F(Run, NoPackageSelectedIsSaidAndTheQuestionsAfterwardsStillCome) {
    settings.desktop_objects = "1,Tool Folder,WPFolder,<WP_DESKTOP>,<TOOL_FOLDER>,,";
    settings.ask_desktop = "yes";
    settings.config_lines = "1,REM tool";
    // "No" suppresses the question about the config lines, so just the desktop question follows
    // the notice.
    settings.ask_config = "No";
    // The empty list selects nothing. The destination is created and logged all the same, as the
    // last check shows.
    installer({scripts(), three_files()}, {});
    start_toolkit();
    answers["Do you wish to make icons on your desktop?"] = 0;
    run_to_the_end();
    EXPECT_EQ(messages, (std::vector<std::string>{"No packages selected for installation!",
                                                  "Do you wish to make icons on your desktop?"}));
    EXPECT_EQ(InstallState.load(), INSTALL_FINISHED);
    std::vector<WpsObject> objects;
    wps_list_objects(objects);
    EXPECT_TRUE(objects.empty()) << "no uninstaller objects without packages";
    EXPECT_EQ(log_text(), "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,D:\\APPS\r\n<NewDir>,D:\\APPS\\TOOL\r\n");
}

// Atomic because the test's thread clears it while the hook polls it from the install thread.
std::atomic<bool> hold_run{false};

TEST_F(Run, ASecondStartOrAnOverlongNameIsRefusedWithAMessage) {
    installer({scripts(), three_files()}, {1});
    start_toolkit();
    // The limit is 99 characters: 100 is refused before a run begins, and 99 is accepted below.
    EXPECT_NE(start_installation(std::string(100, 'n').c_str()), 0);
    EXPECT_FALSE(installation_in_progress());
    hold_run = true;
    // Holds the run at its first step, so the second start is sure to meet one in progress.
    install_run_step_hook = [](const char*) {
        while (hold_run.load()) DosSleep(2);
    };
    ASSERT_EQ(start_installation(std::string(99, 'n').c_str()), 0);
    EXPECT_TRUE(installation_in_progress());
    EXPECT_NE(start_installation("page3.cmd"), 0);
    hold_run = false;
    for (int i = 0; i < 30000 && !next_script_run.load(); ++i) tl_main_sleep(2);
    // The refused start must not have replaced the name that the running installation was given.
    EXPECT_EQ(std::string(next_script_run.load()), std::string(99, 'n'));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("longer than 99 characters"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[1], "An installation is already in progress.");
}

TEST_F(Run, ALowerCaseDriveIsCapitalisedAfterItsRecordAndARootIsNoFailure) {
    installer({scripts(), other("f.txt")}, {1});
    std::strcpy(install_path, "d:\\apps");
    start_toolkit();
    run_to_the_end();
    EXPECT_STREQ(install_path, "D:\\apps");
    // The NewDir record still has the small d because it is written before the drive letter is
    // capitalised; the file record comes after that.
    EXPECT_EQ(log_text(), "[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,d:\\apps\r\n<FileInst>,D:\\apps\\f.txt\r\n");

    // Without this reset run_to_the_end would see the name from the first run and return at once.
    next_script_run = nullptr;
    std::strcpy(install_path, "C:\\");
    run_to_the_end();
    EXPECT_EQ(InstallState.load(), INSTALL_FINISHED);
    EXPECT_EQ(read('C', "f.txt"), "contents of f.txt");
    // The log now holds two sections, so the second is searched for rather than compared with the
    // whole text.
    EXPECT_NE(log_text().find("[Tool]\r\n<Version>,1.0\r\n<Start>\r\n<NewDir>,C:\\\r\n<FileInst>,C:\\f.txt\r\n"), std::string::npos);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Run, ADestinationThatCannotBeADirectoryFailsTheRun) {
    installer({scripts(), other("f.txt")}, {1});
    put('D', "APPS/TOOL", "a file where the destination should be");
    message_file = host('C', "../messages.txt");
    EXPECT_EXIT(
        {
            start_toolkit();
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(1), "");
    // The directory error is followed by the general one and the delete question, so a failure
    // before the first entry ends like one during extraction.
    EXPECT_EQ(read_file(message_file), "Could not create directory \"D:\\APPS\\TOOL\".\n--\n"
                                       "Error unpacking files, Installer may be corrupt!\n--\n" +
                                           std::string(DELETE_QUESTION) + "\n--\n");
    EXPECT_EQ(read('D', "APPS/TOOL"), "a file where the destination should be");
}

TEST_F(Run, APageThatIsGoneHandsTheLastStepToTheHiddenWindow) {
    installer({scripts(), other("f.txt")}, {1});
    start_toolkit();
    // page_window keeps its now stale handle here; the second run covers the other case, a handle
    // of 0.
    tl_window_destroy(page_window);
    run_to_the_end();
    EXPECT_EQ(InstallState.load(), INSTALL_FINISHED);
    next_script_run = nullptr;
    page_window = 0;
    run_to_the_end();
    EXPECT_EQ(InstallState.load(), INSTALL_FINISHED);
}

// The process killed at a point of the run: afterwards every file the user had is at its
// place as it was, or whole where the journal says it was kept; none is ever torn.
struct KillPoint {
    const char* name;
    const char* hook;  // "closed" or "written" of the extraction, or a run step
    int count;         // the count-th time it is reached
    int kept;          // files of the user's found kept by then
};

// Counted up in the child process, so the parent's value stays 0 and each kill point starts from
// nothing.
std::atomic<int> kill_count{0};
// A file-scope copy of the parameter, because the hook lambda captures nothing.
KillPoint kill_at{};

class Killed : public Run, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(Killed, NoFileTheUserHadIsEverTorn) {
    kill_at = GetParam();
    // tool.exe is made large so that it can be caught half written. Its old and new versions
    // differ in length and in letter, so a mixture of both could not pass for either.
    Archive big = make_archive({file_entry("readme.txt", "read me", OLD), file_entry("bin\\tool.exe", std::string(300000, 'N'), OLD),
                                file_entry("bin\\tool.dll", "dll", OLD), file_entry("notes2.txt", "more", OLD)});
    installer({scripts(), big}, {1});
    users_drive(*this);
    put('D', "APPS/TOOL/bin/tool.exe", std::string(200000, 'o'));
    FILESTATUS3 fs{};
    DosQueryPathInfo("D:\\APPS\\TOOL\\bin\\tool.exe", FIL_STANDARD, &fs, sizeof fs);
    fs.fdateLastWrite = dos_fdate_from_ushort(static_cast<USHORT>(OLD >> 16));
    fs.ftimeLastWrite = dos_ftime_from_ushort(static_cast<USHORT>(OLD & 0xFFFF));
    DosSetPathInfo("D:\\APPS\\TOOL\\bin\\tool.exe", FIL_STANDARD, &fs, sizeof fs, 0);
    Snapshot before = snapshot(host('D', ""), {});
    EXPECT_EXIT(
        {
            auto count_and_kill = [](const char* step) {
                // The count goes up only when the step's name matches: {"written", 2} lets the
                // first such step pass and kills at the second. SIGKILL cannot be caught, so the
                // process gets no chance to clean up.
                if (std::strcmp(step, kill_at.hook) == 0 && ++kill_count == kill_at.count) std::raise(SIGKILL);
            };
            extract_step_hook = count_and_kill;
            install_run_step_hook = count_and_kill;
            start_toolkit();
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    std::vector<JournalRecord> records = journal_read_last_section();
    int found_kept = 0;
    // Only what existed before the run is judged; new files left behind by it, whole or partial,
    // are ignored.
    for (const auto& [rel, was] : before) {
        std::string now = describe(host('D', rel));
        if (now == was) continue;
        std::string os2 = "D:\\" + rel;
        // Journal paths use backslashes: APPS/TOOL/readme.txt becomes D:\APPS\TOOL\readme.txt.
        for (char& c : os2)
            if (c == '/') c = '\\';
        bool kept_whole = false;
        for (const auto& r : records) {
            if (r.kind != JournalRecord::KEPT || r.path != os2) continue;
            std::string kept_host;
            // describe() covers the kept copy's permissions, time, attributes and contents, so a
            // partial or altered copy does not count as whole.
            kept_whole = dos_resolve_path(r.kept.c_str(), kept_host, false) == NO_ERROR && describe(kept_host) == was;
        }
        found_kept += kept_whole;
        EXPECT_TRUE(kept_whole) << rel << " is neither as it was nor kept whole";
    }
    // The exact number keeps the test from passing merely because nothing was touched. At the
    // first point readme.txt has been displaced, at the second tool.exe as well, and at the third
    // also the folder at tool.dll, which makes 1, 2 and 3.
    EXPECT_EQ(found_kept, GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Points, Killed,
                         ::testing::Values(KillPoint{"after the first file", "closed", 1, 1},
                                           KillPoint{"in the middle of a replaced file", "written", 2, 2},
                                           KillPoint{"before the last step", "after_install", 1, 3}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                             // GoogleTest accepts letters, digits and underscores in these names,
                             // so the spaces have to be replaced.
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

// During a run the newer-file question is the install thread's own dialog; a file that cannot
// be replaced then fails the run with the could-not-overwrite text as its final message.
TEST_F(Run, TheQuestionComesFromTheInstallThreadAndAFileThatCannotBeReplacedFailsTheRun) {
    installer({scripts(), make_archive({file_entry("mine.txt", "new", OLD), file_entry("locked.txt", "new", OLD),
                                        file_entry("after.txt", "after", OLD)})},
              {1});
    put('D', "APPS/TOOL/mine.txt", "mine, newer than the archive's");
    // A folder with something in it cannot be replaced, unlike the empty one at bin\tool.dll in
    // users_drive, which the run moves aside.
    put('D', "APPS/TOOL/locked.txt/inner", "a folder with something in it where a file should go");
    message_file = host('C', "../messages.txt");
    answers[DELETE_QUESTION] = 0;
    std::string mine = "File \"D:\\APPS\\TOOL\\mine.txt\" has a newer modification time. Overwrite?";
    std::string locked = "File \"D:\\APPS\\TOOL\\locked.txt\" has a newer modification time. Overwrite?";
    EXPECT_EXIT(
        {
            start_toolkit();
            prompt_x = 100;
            prompt_y = 100;
            Person person;
            person.answer("Tool Setup", {{mine, "Yes"}, {locked, "Yes"}}, message_file);
            start_installation("page3.cmd");
            for (;;) tl_main_sleep(10);
        },
        ::testing::ExitedWithCode(1), "");
    // Questions and messages go to the same file, so this check also fixes their order: the Yes
    // for locked.txt comes before the failure it leads to.
    EXPECT_EQ(read_file(message_file),
              "question: " + mine + "\n--\nquestion: " + locked +
                  "\n--\nCould not delete file or directory: \"locked.txt\" Access denied.\n--\n"
                  "One or more files could not be overwritten.  This could mean the files are in use or you don't have "
                  "adequate permissions.\n--\n" +
                  DELETE_QUESTION + "\n--\n");
    EXPECT_EQ(read('D', "APPS/TOOL/mine.txt"), "new");
    EXPECT_EQ(read('D', "APPS/TOOL/locked.txt/inner"), "a folder with something in it where a file should go");
    EXPECT_FALSE(fs::exists(host('D', "APPS/TOOL/after.txt")));
}

TEST_F(Run, TheBarStaysWithinItsRangeWhenTheCountsPassIt) {
    start_toolkit();
    // The counters are set by hand, without a run. Counts below zero or above the total are held
    // at 0 and 100, and in between the fraction is cut off: 2 of 3 is 66.7 and shows 66. The final
    // 0 checks that the bar can go back.
    archive_file_count = 3;
    for (auto [done, shown] : std::vector<std::pair<long, int>>{{-5, 0}, {1, 33}, {2, 66}, {7, 100}, {0, 0}}) {
        files_done = done;
        update_progress();
        EXPECT_EQ(bar_percent(), shown) << done;
    }
}

}  // namespace
