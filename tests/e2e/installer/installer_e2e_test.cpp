// The demo installer (examples/demo-installer) built with trellis-pack and run as a user runs
// it, as a separate process on a drive C: of its own: clicked through every page by the driver
// headless and by real X events under Xvfb, run a second time over an installation with files
// the user changed since, cancelled at the newer-file question and rolled back, and with a page
// that fails.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/installer/demo_installer.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::write_file;

namespace {

using demo::files_below;
using demo::source_dir;

const char kConfigTemplate[] = "boot-drive/CONFIG.SYS";

void set_mtime(const fs::path& p, std::int64_t t) {
    struct timeval tv[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(utimes(p.c_str(), tv), 0) << p;
}

std::int64_t now() { return std::chrono::duration_cast<std::chrono::seconds>(
                                std::chrono::system_clock::now().time_since_epoch()).count(); }

// One object of the desktop's store (docs/install-log.md gives its file format).
struct StoredObject {
    std::string class_name, title, location, object_id, setup;
};

// A store field as it was before the store escaped its backslashes (tabs and line breaks do
// not occur in the demo's fields).
std::string unescaped(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') ++i;
        out += field[i];
    }
    return out;
}

std::vector<StoredObject> stored_objects(const fs::path& drive) {
    std::vector<StoredObject> out;
    std::string text = read_file(drive / "OS2" / "WPOBJECTS.DAT");
    std::size_t at = text.find('\n');  // past the "TRELLIS-WPS 1" line
    while (at != std::string::npos && at + 1 < text.size()) {
        std::size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        std::vector<std::string> f;
        for (std::size_t p = 0;;) {
            std::size_t tab = line.find('\t', p);
            f.push_back(line.substr(p, tab == std::string::npos ? std::string::npos : tab - p));
            if (tab == std::string::npos) break;
            p = tab + 1;
        }
        if (f.size() == 6) {
            for (std::string& v : f) v = unescaped(v);
            out.push_back({f[1], f[2], f[3], f[4], f[5]});
        }
        at = end;
    }
    return out;
}

// What the first installation writes to the log: the demo's three packages in archive order,
// the desktop objects, then the CONFIG.SYS records.
const char kFirstSection[] =
    "[Tally]\r\n<Version>,1.0\r\n<Start>\r\n"
    "<NewDir>,C:\\TALLY\r\n"
    "<NewDir>,C:\\TALLY\\LISTS\r\n<FileInst>,C:\\TALLY\\LISTS\\STOPWORD.LST\r\n"
    "<FileInst>,C:\\TALLY\\README.TXT\r\n<FileInst>,C:\\TALLY\\TALLY.CMD\r\n"
    "<NewDir>,C:\\TALLY\\DOC\r\n<FileInst>,C:\\TALLY\\DOC\\CHANGES.TXT\r\n<FileInst>,C:\\TALLY\\DOC\\TALLY.TXT\r\n"
    "<NewDir>,C:\\TALLY\\SAMPLES\r\n<FileInst>,C:\\TALLY\\SAMPLES\\LETTER.TXT\r\n"
    "<FileInst>,C:\\TALLY\\SAMPLES\\POEM.TXT\r\n"
    "<WPSFolderAdd>,Tally,,<WP_DESKTOP>,<TALLY_FOLDER>,,\r\n"
    "<WPSProgramAdd>,Tally,C:\\TALLY\\TALLY.CMD,,<TALLY_FOLDER>,<TALLY_PROGRAM>,"
    "STARTUPDIR=C:\\TALLY;PARAMETERS=[Files to count:],\r\n"
    "<WPSShadowAdd>,Tally manual,C:\\TALLY\\DOC\\TALLY.TXT,<TALLY_FOLDER>,<TALLY_MANUAL>,\r\n"
    "<WPSObjectAdd>,Tally home page,WPUrl,<TALLY_FOLDER>,<TALLY_HOME_PAGE>,URL=http://tally.example.org/,\r\n"
    "<CFAddLine>,C:\\CONFIG.SYS,REM Tally 1.0 is installed in C:\\TALLY\r\n"
    "<CFAddLine>,C:\\CONFIG.SYS,SET TALLY_HOME=C:\\TALLY\r\n"
    "<CFRemLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;C:\\OS2\\APPS\\DLL;\r\n"
    "<CFAddLine>,C:\\CONFIG.SYS,LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;C:\\OS2\\APPS\\DLL;C:\\TALLY;\r\n";

const char kOldLibpath[] = "LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;C:\\OS2\\APPS\\DLL;\r\n";
const char kNewLibpath[] = "LIBPATH=.;C:\\OS2\\DLL;C:\\OS2\\MDOS;C:\\;C:\\OS2\\APPS\\DLL;C:\\TALLY;\r\n";
const char kRemLine[] = "REM Tally 1.0 is installed in C:\\TALLY\r\n";
const char kSetLine[] = "SET TALLY_HOME=C:\\TALLY\r\n";

// CONFIG.SYS as the template with LIBPATH extended and `added` before its end-of-file byte.
std::string config_with(const std::string& added) {
    std::string s = read_file(source_dir() / kConfigTemplate);
    s.replace(s.find(kOldLibpath), std::string(kOldLibpath).size(), kNewLibpath);
    return s.substr(0, s.size() - 1) + added + "\x1a";
}

class DemoInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(demo::bin_dir() / "trellis-setup")) GTEST_SKIP() << "trellis-setup is not built";
        drive = scratch.path() / "C";
        fs::create_directories(drive / "OS2" / "INSTALL");
        fs::copy_file(source_dir() / kConfigTemplate, drive / "CONFIG.SYS");
        installer = scratch.path() / "tally-setup";
        ASSERT_EQ(demo::pack(source_dir() / "tally.toml", installer), "");
    }

    // Runs the installer with the driver steps, headless unless `env` says otherwise.
    int run(const std::string& steps, std::vector<std::string> env = {}, const std::string& name = "driver.txt") {
        const fs::path script = scratch.path() / name;
        write_file(script, steps);
        env.push_back("TRELLIS_DRIVER=" + script.string());
        env.push_back("TRELLIS_DRIVES=C=" + drive.string());
        env.push_back("TRELLIS_BOOT_DRIVE=C");
        if (std::none_of(env.begin(), env.end(), [](const std::string& e) { return e.rfind("TRELLIS_DISPLAY=", 0) == 0; }))
            env.push_back("TRELLIS_DISPLAY=headless");
        err = scratch.path() / (name + ".err");
        int pid = trellis_test::start_program({installer.string()}, env, scratch.path() / (name + ".out"), err);
        return trellis_test::wait_program(pid, 180);
    }

    std::string errors() const { return read_file(err); }

    // The demo's own click-through, as `make demo` runs it.
    static std::string click_through() { return read_file(source_dir() / "click-through.txt"); }

    // The click-through with `steps` answering the newer-file questions right after Install.
    static std::string click_through_answering(const std::string& steps) {
        std::string s = click_through();
        const std::string install = "click text=\"Install\"\n";
        s.insert(s.find(install) + install.size(), steps);
        return s;
    }

    // What one complete installation leaves on the drive, the files compared byte for byte.
    void expect_installed(const std::map<std::string, std::string>& changed = {}) {
        std::map<std::string, std::string> want;
        for (const char* folder : demo::package_folders)
            for (const auto& [name, bytes] : files_below(source_dir() / folder)) want[name] = bytes;
        for (const auto& [name, bytes] : changed) want[name] = bytes;
        std::map<std::string, std::string> got = files_below(drive / "TALLY");
        std::vector<std::string> want_names, got_names;
        for (const auto& [n, b] : want) want_names.push_back(n);
        for (const auto& [n, b] : got) got_names.push_back(n);
        ASSERT_EQ(got_names, want_names);
        for (const auto& [n, b] : want) EXPECT_TRUE(got[n] == b) << n << " differs from its source";
    }

    // The desktop's objects by object id; every id once.
    void expect_objects() {
        std::vector<StoredObject> objects = stored_objects(drive);
        std::map<std::string, StoredObject> by_id;
        for (const StoredObject& o : objects) EXPECT_TRUE(by_id.emplace(o.object_id, o).second) << o.object_id << " twice";
        struct Want {
            const char *id, *class_name, *title, *location;
        };
        const Want wants[] = {
            {"<MORVEX_UNINSTALL>", "WPFolder", "Remove Programs", "<WP_CONFIG>"},
            {"<MVUNINST_Tally>", "WPProgram", "Tally", "<MORVEX_UNINSTALL>"},
            {"<TALLY_FOLDER>", "WPFolder", "Tally", "<WP_DESKTOP>"},
            {"<TALLY_PROGRAM>", "WPProgram", "Tally", "<TALLY_FOLDER>"},
            {"<TALLY_MANUAL>", "WPShadow", "Tally manual", "<TALLY_FOLDER>"},
            {"<TALLY_HOME_PAGE>", "WPUrl", "Tally home page", "<TALLY_FOLDER>"},
        };
        EXPECT_EQ(objects.size(), std::size(wants));
        for (const Want& w : wants) {
            SCOPED_TRACE(w.id);
            ASSERT_TRUE(by_id.count(w.id));
            EXPECT_EQ(by_id[w.id].class_name, w.class_name);
            EXPECT_EQ(by_id[w.id].title, w.title);
            EXPECT_EQ(by_id[w.id].location, w.location);
        }
        EXPECT_NE(by_id["<TALLY_PROGRAM>"].setup.find("EXENAME=C:\\TALLY\\TALLY.CMD"), std::string::npos);
        EXPECT_NE(by_id["<TALLY_MANUAL>"].setup.find("SHADOWID=C:\\TALLY\\DOC\\TALLY.TXT"), std::string::npos);
        EXPECT_NE(by_id["<MVUNINST_Tally>"].setup.find("PARAMETERS=\"Tally\" 1.0"), std::string::npos);
    }

    // The first installation, complete: files, log section, CONFIG.SYS and objects.
    void expect_first_installation() {
        expect_installed();
        EXPECT_EQ(read_file(drive / "OS2" / "INSTALL" / "MVINST.LOG"), kFirstSection);
        EXPECT_TRUE(read_file(drive / "CONFIG.SYS") == config_with(std::string(kRemLine) + kSetLine));
        // The previous file is the backup, its end-of-file byte and line ends as they were.
        EXPECT_TRUE(read_file(drive / "CONFIG.NST") == read_file(source_dir() / kConfigTemplate));
        expect_objects();
    }

    trellis_test::ScratchDir scratch;
    fs::path drive, installer, err;
};

TEST_F(DemoInstaller, HeadlessThroughEveryPageInstallsWhatThePackagesHold) {
    ASSERT_EQ(run(click_through()), 0) << errors();
    expect_first_installation();
    // Every page was reached and photographed on the way.
    for (const char* shot : {"1-welcome.png", "3-licence-viewer.png", "5-package-selection.png", "6-destination.png",
                             "7-finish.png", "8-restart-question.png"})
        EXPECT_TRUE(fs::exists(scratch.path() / shot)) << shot;
}

TEST_F(DemoInstaller, ASecondRunAsksAboutNewerFilesAndUpdatesTheObjects) {
    ASSERT_EQ(run(click_through(), {}, "first.txt"), 0) << errors();
    const std::string first_log = read_file(drive / "OS2" / "INSTALL" / "MVINST.LOG");
    // The user has changed two installed files since; both are now newer than the archive's.
    const fs::path readme = drive / "TALLY" / "README.TXT", manual = drive / "TALLY" / "DOC" / "TALLY.TXT";
    write_file(readme, "my own notes\r\n");
    write_file(manual, "my own manual\r\n");
    set_mtime(readme, now() + 86400);
    set_mtime(manual, now() + 86400);
    const std::string answers =
        "wait text \"File \\\"C:\\\\TALLY\\\\README.TXT\\\" has a newer modification time. Overwrite?\" timeout=30000\n"
        "screenshot newer-file-question.png\n"
        "click text=\"Yes\"\n"
        "wait text \"File \\\"C:\\\\TALLY\\\\DOC\\\\TALLY.TXT\\\" has a newer modification time. Overwrite?\"\n"
        "click text=\"No\"\n";
    ASSERT_EQ(run(click_through_answering(answers), {}, "second.txt"), 0) << errors();
    // Replaced where the user said Yes, kept where No.
    expect_installed({{"DOC/TALLY.TXT", "my own manual\r\n"}});
    std::string log = read_file(drive / "OS2" / "INSTALL" / "MVINST.LOG");
    ASSERT_EQ(log.rfind(first_log, 0), 0u);
    std::string second = log.substr(first_log.size());
    EXPECT_NE(second.find("<FileInst>,C:\\TALLY\\README.TXT\r\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("<FileInst>,C:\\TALLY\\DOC\\TALLY.TXT\r\n"), std::string::npos) << second;
    // The same entries again: the line is taken out and added once more, the setting replaced in
    // place, the library path already holds the folder.
    EXPECT_NE(second.find(std::string("<CFRemLine>,C:\\CONFIG.SYS,") + kRemLine), std::string::npos) << second;
    EXPECT_NE(second.find(std::string("<CFRemLine>,C:\\CONFIG.SYS,") + kSetLine), std::string::npos) << second;
    EXPECT_EQ(second.find("LIBPATH"), std::string::npos) << second;
    EXPECT_TRUE(read_file(drive / "CONFIG.SYS") == config_with(std::string(kSetLine) + kRemLine));
    expect_objects();  // updated, not duplicated
}

TEST_F(DemoInstaller, CancelAtTheNewerFileQuestionRollsBackToTheDriveAsItWas) {
    ASSERT_EQ(run(click_through(), {}, "first.txt"), 0) << errors();
    // A file the run replaces without asking (it is older than the archive's) and one it asks
    // about (newer), so that the rollback has something to put back.
    write_file(drive / "TALLY" / "LISTS" / "STOPWORD.LST", "MY\r\nOWN\r\nWORDS\r\n");
    set_mtime(drive / "TALLY" / "LISTS" / "STOPWORD.LST", 946684800);
    write_file(drive / "TALLY" / "README.TXT", "my own notes\r\n");
    set_mtime(drive / "TALLY" / "README.TXT", now() + 86400);
    auto snapshot = [&] {
        std::map<std::string, std::string> s = files_below(drive);
        for (const char* skip : {"OS2/INSTALL/MVINST.LOG", "OS2/WPOBJECTS.DAT", "OS2/WPOBJECTS.DAT.lock"}) s.erase(skip);
        return s;
    };
    const auto before = snapshot();
    const std::string log_before = read_file(drive / "OS2" / "INSTALL" / "MVINST.LOG");
    const std::string steps =
        click_through().substr(0, click_through().find("click text=\"Install\"\n")) +
        "click text=\"Install\"\n"
        "wait text \"File \\\"C:\\\\TALLY\\\\README.TXT\\\" has a newer modification time. Overwrite?\" timeout=30000\n"
        "click text=\"Cancel\"\n"
        "wait text \"Do you wish to delete the files that were already copied?\" timeout=30000\n"
        "click text=\"Yes\"\n";
    EXPECT_EQ(run(steps, {}, "cancel.txt"), 1) << errors();
    const auto after = snapshot();
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : before)
        if (!after.count(name) || after.at(name) != bytes) changed.push_back(name);
    for (const auto& [name, bytes] : after)
        if (!before.count(name)) changed.push_back(name + " (new)");
    EXPECT_TRUE(changed.empty()) << testing::PrintToString(changed);
    // The log has gained the cancelled run's section, ended by its removal.
    std::string log = read_file(drive / "OS2" / "INSTALL" / "MVINST.LOG");
    ASSERT_EQ(log.rfind(log_before, 0), 0u);
    std::string section = log.substr(log_before.size());
    EXPECT_EQ(section.rfind("[Tally]\r\n<Version>,1.0\r\n<Start>\r\n", 0), 0u) << section;
    EXPECT_NE(section.find("<Removed>\r\n<End>\r\n"), std::string::npos) << section;
    EXPECT_EQ(section.find("<WPS"), std::string::npos) << section;
    EXPECT_EQ(section.find("<CF"), std::string::npos) << section;
    expect_objects();  // the uninstaller's objects updated, nothing added
}

TEST_F(DemoInstaller, APageThatFailsShowsTheScriptErrorAndEndsWithMinusOne) {
    // The demo with a second page that calls a function with too few arguments.
    const fs::path copy = scratch.path() / "broken";
    fs::copy(source_dir(), copy, fs::copy_options::recursive);
    write_file(copy / "pages" / "page2.cmd", "/* page2.cmd */\r\nparse arg previous\r\nbox = tl_box_new(1)\r\nreturn 0\r\n");
    ASSERT_EQ(demo::pack(copy / "tally.toml", installer), "");
    const std::string steps =
        "wait text \"Welcome to Tally 1.0\" timeout=20000\n"
        "click text=\"Next >\"\n"
        "wait window title=\"Installer\"\n"
        "wait text \"Script error 0x28 (40) executing REXX script \\\"page2.cmd\\\"\"\n"
        "screenshot script-error.png\n"
        "click text=\"OK\"\n";
    EXPECT_EQ(run(steps), 255) << errors();  // -1 as the shell sees it
    EXPECT_TRUE(fs::exists(scratch.path() / "script-error.png"));
    EXPECT_FALSE(fs::exists(drive / "TALLY"));
}

// ---------------------------------------------------------------- real X events

// A window's centre in desktop pixels from the top left, from the driver's window tree:
// the first visible window whose text is `text`.
bool centre_of(const std::string& tree, const std::string& text, int screen_height, int& x, int& y) {
    const std::string key = "\"text\": \"" + text + "\"";
    auto number_after = [&](std::size_t from, const char* name, std::size_t end, int& value) {
        std::size_t at = tree.find(std::string("\"") + name + "\": ", from);
        if (at == std::string::npos || at > end) return false;
        value = std::stoi(tree.substr(at + std::strlen(name) + 4));
        return true;
    };
    for (std::size_t at = tree.find(key); at != std::string::npos; at = tree.find(key, at + 1)) {
        const std::size_t end = tree.find("\"children\"", at);  // this window's own fields end there
        int rx, ry, cx, cy;
        if (!number_after(at, "x", end, rx) || !number_after(at, "y", end, ry) || !number_after(at, "cx", end, cx) ||
            !number_after(at, "cy", end, cy))
            continue;
        std::size_t visible = tree.find("\"visible\": true", at);
        if (visible == std::string::npos || visible > end) continue;
        x = rx + cx / 2;
        y = screen_height - (ry + cy / 2);
        return true;
    }
    return false;
}

TEST_F(DemoInstaller, UnderXvfbEveryPageIsClickedWithRealXEvents) {
    if (!trellis_test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    trellis_test::VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    // The driver only watches: at each page it saves the window tree and says so, and the test
    // clicks the button with xdotool, through the X server and SDL like a person's mouse.
    struct Step {
        const char* wait;                   // text that shows the page is there
        bool settles;                       // its queues go idle (not while a question of the run waits)
        std::vector<const char*> buttons;   // what to click on it, in order
    };
    const Step steps[] = {
        {"Welcome to Tally 1.0", true, {"Next >"}},
        {"Please read the licence of Tally.", true, {"I Agree"}},
        {"Tally comes in three parts.", true, {"Next >"}},
        {"Select None", true, {"Select All", "Ok"}},
        {"Destination folder", true, {"Install"}},
        {"Do you wish to add the required entries to your system?", false, {"Yes"}},
        {"Setup is complete", true, {"Finish"}},
        {"Restart the system now", true, {"No"}},
    };
    std::string script;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        script += "wait text \"" + std::string(steps[i].wait) + "\" timeout=30000\n";
        // The page laid out and painted before its tree gives the buttons' places.
        script += steps[i].settles ? "wait idle\n" : "sleep 500\n";
        script += "tree step" + std::to_string(i) + ".json\n";
        script += "log ready for step " + std::to_string(i) + "\n";
    }
    script += "wait gone title=\"Tally 1.0 Setup\" timeout=60000\n";
    const fs::path script_path = scratch.path() / "x.txt";
    write_file(script_path, script);
    err = scratch.path() / "x.err";
    int pid = trellis_test::start_program(
        {installer.string()},
        {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x.name(), "TRELLIS_DRIVER=" + script_path.string(),
         "TRELLIS_DRIVES=C=" + drive.string(), "TRELLIS_BOOT_DRIVE=C"},
        scratch.path() / "x.out", err);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        ASSERT_TRUE(trellis_test::wait_for_file_text(err, "ready for step " + std::to_string(i) + "\n", 60)) << errors();
        const std::string tree = read_file(scratch.path() / ("step" + std::to_string(i) + ".json"));
        for (const char* button : steps[i].buttons) {
            SCOPED_TRACE(button);
            int cx = 0, cy = 0;
            ASSERT_TRUE(centre_of(tree, button, 768, cx, cy));
            std::string click = "DISPLAY=" + x.name() +
                                " xdotool mousemove --window $(DISPLAY=" + x.name() + " xdotool search --sync --pid " + std::to_string(pid) + " | head -n 1) " + std::to_string(cx) +
                                " " + std::to_string(cy) + " click 1 >/dev/null 2>&1";
            ASSERT_EQ(std::system(click.c_str()), 0);
        }
    }
    ASSERT_EQ(trellis_test::wait_program(pid, 60), 0) << errors();
    expect_first_installation();
}

}  // namespace
