// trellis-setup as a user starts it: every way its start-up can fail, scripts that fail in
// the interpreter, what a script sees of the header, big output, and its command line.
#include "tests/e2e/setup/setup_fixture.h"

#include "toolkit/platform/display/png.h"
#include "installer/markers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;
using namespace trellis_test;

namespace {

// The decoded marker comes back in a malloc'd buffer that the caller owns, so it is copied into a
// std::string before std::free releases it.
std::string marker(const char* code) {
    char* m = decode_marker(code);
    std::string s(m);
    std::free(m);
    return s;
}

// A text as the driver's step language quotes it.
std::string driver_text(const std::string& text) {
    // Quotes and backslashes get a backslash in front, so say "A\B" becomes "say \"A\\B\"". A line
    // feed passes through unchanged, and as the steps are written one to a line it would cut the
    // step in two; callers therefore pass text of a single line.
    std::string q = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') q.push_back('\\');
        q.push_back(c);
    }
    return q + "\"";
}

// A text as the window tree writes it.
std::string json_text(const std::string& text) {
    // A line feed becomes the two characters \n, and quotes and backslashes are escaped as well,
    // so that a message can be searched for literally in box.json. Other control characters are
    // copied as they are.
    std::string j;
    for (char c : text) {
        if (c == '\n') {
            j += "\\n";
            continue;
        }
        if (c == '"' || c == '\\') j.push_back('\\');
        j.push_back(c);
    }
    return j;
}

// Dismisses the box that shows `text`; a program that then goes on running is ended by
// the driver with 99, so it cannot pass for one that ended by itself.
// A box shown before it (`earlier`, when not empty) is dismissed first.
std::vector<std::string> answer_box(const std::string& text, const std::string& earlier = "") {
    // The tree and the screenshot are taken before the click, because the box is gone after it.
    // The sleep gives the program 15 seconds to end with its own code before the driver forces 99.
    std::vector<std::string> steps;
    if (!earlier.empty())
        steps = {"wait text " + driver_text(earlier) + " timeout=20000", "click text=\"OK\""};
    // The literals are wrapped in std::string because the loop deduces one element type from the
    // whole braced list, and its first element is already a std::string.
    for (std::string s : {"wait text " + driver_text(text) + " timeout=20000", std::string("tree box.json"),
                          std::string("screenshot box.png"), std::string("click text=\"OK\""),
                          std::string("sleep 15000"), std::string("exit 99")})
        steps.push_back(s);
    return steps;
}

// A screenshot that shows something: more than one colour.
bool has_content(const fs::path& png) {
    // An unreadable or empty picture counts as having no content; the test for an empty px also
    // has to come before px[0] is read. One pixel that differs from the first is enough.
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    if (!png_read_file(png.string(), &w, &h, &px) || px.empty()) return false;
    for (std::uint32_t p : px)
        if (p != px[0]) return true;
    return false;
}

// One way for the start-up to fail: the bytes put behind trellis-setup, the box that must appear
// and the exit code that must follow.
struct StartupFailure {
    const char* what;
    std::string payload;
    const char* message;
    int exit_code;
    bool before_first_page;  // ends before the hidden window and the first page
    const char* earlier = "";  // a box that comes first
};

// Runs trellis-setup once for each payload and compares the exit code, the exact text of the box
// and its picture.
TEST(SetupStartup, EachFailureShowsItsMessageUntitledOrTitledAndEndsWithItsCode) {
    std::string header = marker(HEADER_MARKER_CODE);
    // The writer refuses what the installer must refuse too: such headers are made by hand,
    // by putting the bytes in place of a token.
    auto altered = [](std::string PayloadSettings::*field, const std::string& token, const std::string& bytes) {
        // A valid payload is built around a plain token first, and the bytes are swapped in
        // afterwards, so the writer does not see them. The token must occur in the payload:
        // without it find gives npos and replace throws.
        PayloadSettings s = setup_settings();
        s.*field = token;
        std::string p = SetupInstaller::payload({{"page1.cmd", crlf_lines({"return 0"})}}, s);
        p.replace(p.find(token), token.size(), bytes);
        return p;
    };
    // TITLETOKEN gives way to text with a CR LF inside, so the title's second line would read as a
    // script statement, exit 5, if it were pasted into a script.
    std::string with_break = altered(&PayloadSettings::title, "TITLETOKEN", "Line\r\nexit 5");
    std::string with_path_break = altered(&PayloadSettings::default_path, "PATHTOKEN", "C:\\A\nB");
    // Three characters for the drive and root plus 300 times D make 303, well over the limit of
    // 259.
    std::string far = altered(&PayloadSettings::default_path, "PATHTOKEN", "C:\\" + std::string(300, 'D'));
    // The archive is damaged by replacing its seven-byte signature with seven other bytes, so the
    // payload keeps its length and everything behind the signature stays in its place.
    std::string bad_archive = SetupInstaller::payload({{"page1.cmd", crlf_lines({"return 0"})}});
    std::size_t ace = bad_archive.find("**ACE**");
    ASSERT_NE(ace, std::string::npos);
    bad_archive.replace(ace, 7, "**XYZ**");

    // An empty payload leaves trellis-setup as it is. The case without an archive keeps the bytes
    // in front of the archive marker, so its header is whole and the failure comes later. The
    // damaged archive shows two boxes: the one in the last field is answered first, then the
    // missing page1.cmd is reported.
    const std::vector<StartupFailure> cases = {
        {"no payload", "", "Could not find Selfinstaller header in executable.", 2, true},
        {"header without its end", header + "Tool-1.0-Tool Setup-C:\\APPS", "Could not load all required variables!", 3, true},
        {"no archive 0", SetupInstaller::payload({}).substr(0, SetupInstaller::payload({}).find(marker(ARCHIVE_MARKER_CODE))),
         "Could not find ACE header in executable.", 2, false},
        {"no page1.cmd", SetupInstaller::payload({{"readme.txt", "hello"}}),
         "Could not find the installer script \"page1.cmd\" in the installer.", 2, false},
        {"damaged archive 0", bad_archive, "Could not find the installer script \"page1.cmd\" in the installer.", 2, false,
         "Invalid embedded archive file."},
        {"default directory too long", far,
         "The installer header cannot be used: its default directory is longer than 259 characters.", 3, true},
        {"line feed in the default directory", with_path_break,
         "The installer header cannot be used: its default directory holds a line break.", 3, true},
        {"line break in the title", with_break, "The installer header cannot be used: its title holds a line break.", 3,
         true},
    };
    for (const StartupFailure& c : cases) {
        SCOPED_TRACE(c.what);
        // A new installer in every round brings its own folder, so a box.json or box.png from an
        // earlier case cannot satisfy this one.
        SetupInstaller setup;
        setup.build_raw(c.payload);
        SetupRun run = setup.run(answer_box(c.message, c.earlier));
        EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
        std::string tree = read_file(setup.folder() / "box.json");
        // The closing quote is part of what is searched for, so a box that adds words to the
        // message fails here.
        EXPECT_NE(tree.find("\"text\": \"" + json_text(c.message) + "\""), std::string::npos) << tree;
        EXPECT_TRUE(has_content(setup.folder() / "box.png"));
        // Checked in one direction: for failures that come later, nothing is said about whether
        // the tree holds InstallHidden.
        if (c.before_first_page) {
            EXPECT_EQ(tree.find("InstallHidden"), std::string::npos);
        }
    }
}

TEST(SetupStartup, AnOwnFileThatCannotBeReadEndsWithOne) {
    SetupInstaller setup;
    setup.build({{"page1.cmd", crlf_lines({"return 0"})}});
    // Execute-only: the program runs but cannot read itself, by its path or otherwise.
    ::chmod(setup.exe().c_str(), 0111);
    ::chmod(setup.folder().c_str(), 0755);
    // The steps are written to drive.txt here, and not by start(), because the program may have to
    // be launched through setpriv with another argv.
    std::vector<std::string> steps = answer_box("Could not open SFX archive for reading!");
    std::string text;
    for (const std::string& s : steps) text += s + "\n";
    write_file(setup.folder() / "drive.txt", text);
    ::chmod((setup.folder() / "drive.txt").c_str(), 0644);
    std::vector<std::string> argv = {setup.exe().string()};
    // Permission bits do not stop root from reading, so under root the execute-only mode alone
    // would not bring about the failure.
    if (::geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "root without setpriv";
        // Root reads every file: run as nobody.
        argv = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", setup.exe().string()};
        ::chmod((setup.folder() / "C").c_str(), 0777);
    }
    std::vector<std::string> env = setup.environment({"TRELLIS_DRIVER=" + (setup.folder() / "drive.txt").string(),
                                                      "HOME=" + setup.folder().string()});
    ::chmod(setup.folder().c_str(), 0777);
    // The folder is writable for everyone by now, since the program may run under another user and
    // still has to store box.json and box.png there. setpriv replaces itself with the installer,
    // so pid and exit code are the installer's own.
    pid_t pid = start_program(argv, env, setup.folder() / "out.txt", setup.folder() / "err.txt");
    // Had the program gone on after the box, the driver would have ended it with 99 in place of 1.
    EXPECT_EQ(wait_program(pid, 60), 1) << setup.err();
    // The click step must turn up in stderr, which shows that the driver got past its wait for the
    // box.
    EXPECT_NE(setup.err().find("click text=\"OK\""), std::string::npos) << setup.err();
}

// One page1.cmd that fails in the interpreter, with the text expected in the box and the text
// expected on stderr.
struct ScriptFailure {
    const char* what;
    std::vector<std::string> page1;
    // It may hold several lines. The first is what the driver waits for, and the whole is then
    // looked up in the tree.
    const char* box;           // the error box's text
    const char* stderr_text;   // what the interpreter wrote
};

TEST(SetupScripts, AFailingFirstPageShowsTheInstallerBoxAndEndsWith255) {
    const std::vector<ScriptFailure> cases = {
        {"unmatched quote", {"/* first page */", "say 'before'", "say 'unterminated"},
         "Script error 0x6 (6) executing REXX script \"page1.cmd\"",
         "Error 6 running \"page1.cmd\", line 54: Unmatched \"/*\" or quote"},
        {"bad arithmetic", {"x = 1", "y = 'a' + x"},
         "Script error 0x29 (41) executing REXX script \"page1.cmd\"\n\n"
         "Error 41 running \"page1.cmd\", line 53: Bad arithmetic conversion",
         "Error 41 running \"page1.cmd\", line 53"},
        {"too few arguments", {"b = tl_box_new(1)"},
         "Script error 0x28 (40) executing REXX script \"page1.cmd\"\n\n"
         "Error 40 running \"page1.cmd\", line 52: Incorrect call to routine",
         "Error 40 running \"page1.cmd\", line 52"},
        {"unknown function", {"x = no_such_function(1)"},
         "Script error 0x2b (43) executing REXX script \"page1.cmd\"\n\n"
         "Error 43 running \"page1.cmd\", line 52: Routine not found\n"
         "Error 43.1: Could not find routine \"NO_SUCH_FUNCTION\"",
         "Error 43 running \"page1.cmd\", line 52: Routine not found"},
    };
    for (const ScriptFailure& c : cases) {
        SCOPED_TRACE(c.what);
        SetupInstaller setup;
        setup.build({{"page1.cmd", crlf_lines(c.page1)}});
        // The wait step must stay on one line, so the text is cut at its first line feed. Without
        // a line feed find gives npos and substr keeps the whole text.
        std::string first_line = std::string(c.box).substr(0, std::string(c.box).find('\n'));
        SetupRun run = setup.run({"wait text " + driver_text(first_line) + " timeout=20000", "expect title=\"Installer\"",
                                  "tree box.json", "screenshot box.png title=\"Installer\"", "click text=\"OK\"",
                                  "sleep 15000", "exit 99"});
        EXPECT_EQ(run.exit_code, 255) << run.err;
        std::string tree = read_file(setup.folder() / "box.json");
        // No quotes surround this search, so the box may say more than the expected text, unlike
        // in the start-up test.
        EXPECT_NE(tree.find(json_text(c.box)), std::string::npos) << tree;
        EXPECT_NE(run.err.find(c.stderr_text), std::string::npos) << run.err;
        EXPECT_TRUE(has_content(setup.folder() / "box.png"));
    }
}

// Puts an executable named like the missing function on the PATH; if the interpreter fell back to
// host commands, that program would leave a file behind.
TEST(SetupScripts, AnUnknownFunctionNeverRunsAHostCommand) {
    SetupInstaller setup;
    fs::path bin = setup.folder() / "bin", made = setup.folder() / "made";
    fs::create_directories(bin);
    // The name is in capitals because REXX folds an unquoted function name to upper case:
    // touch_marker_file() is looked up as TOUCH_MARKER_FILE.
    write_file(bin / "TOUCH_MARKER_FILE", "#!/bin/sh\ntouch '" + made.string() + "'\n");
    ::chmod((bin / "TOUCH_MARKER_FILE").c_str(), 0755);
    std::string path = "PATH=" + bin.string() + ":" + std::getenv("PATH");
    setup.build({{"page1.cmd", crlf_lines({"x = touch_marker_file()"})}});
    SetupRun run = setup.run(answer_box("Script error 0x2b (43) executing REXX script"), {path});
    EXPECT_EQ(run.exit_code, 255) << run.err;
    EXPECT_FALSE(fs::exists(made));
    EXPECT_NE(run.err.find("Could not find routine \"TOUCH_MARKER_FILE\""), std::string::npos) << run.err;
    // The same command, run as one, does make the file: the check above can fail.
    ASSERT_EQ(std::system((path + " TOUCH_MARKER_FILE").c_str()), 0);
    EXPECT_TRUE(fs::exists(made));
}

TEST(SetupScripts, TheFirstPageSeesTheHeaderValuesAsTheyAreAndThePageWindowZero) {
    SetupInstaller setup;
    // Single and doubled quotes are mixed in the values, since a header value pasted into script
    // source without care would end its literal early or lose one of two adjoining quotes.
    PayloadSettings s = setup_settings();
    s.title = "Say \"Hi\" and \"\"bye\"\"";
    s.application = "A \"quoted\" app";
    s.default_path = "C:\\Program Files\\\"Tool\"";
    setup.build({{"page1.cmd", crlf_lines({"parse arg w", "say 'TITLE[' || INSTALLER_TITLE || ']'",
                                     "say 'APP[' || INSTALLER_APPLICATION || ']'", "say 'PATH[' || INSTALLER_PATH || ']'",
                                     "say 'ARG[' || w || ']'", "say 'DONE'"})}},
                s);
    // No steps means no driver, so nothing but this test ends the program.
    pid_t pid = setup.start({});
    // DONE is the page's last output, so once it is in the file the lines checked below are there
    // too.
    ASSERT_TRUE(wait_for_file_text(setup.folder() / "out.txt", "DONE", 30)) << setup.err();
    // The page returned without a window: the installer waits in its main loop.
    EXPECT_TRUE(still_running(pid));
    stop_program(pid);
    std::string out = setup.out();
    EXPECT_NE(out.find("TITLE[" + s.title + "]"), std::string::npos) << out;
    EXPECT_NE(out.find("APP[" + s.application + "]"), std::string::npos) << out;
    EXPECT_NE(out.find("PATH[" + s.default_path + "]"), std::string::npos) << out;
    // The page's argument is the page window, which is 0 because no page has set one yet.
    EXPECT_NE(out.find("ARG[0]"), std::string::npos) << out;
}

TEST(SetupScripts, AFirstPagePrintingMegabytesRunsToItsEnd) {
    SetupInstaller setup;
    setup.build({{"page1.cmd", crlf_lines({"line = copies('0123456789', 10)", "do i = 1 to 50000", "  say i line", "end",
                                     "say 'ALL PRINTED'"})}});
    pid_t pid = setup.start({});
    ASSERT_TRUE(wait_for_file_text(setup.folder() / "out.txt", "ALL PRINTED", 60)) << setup.err();
    stop_program(pid);
    std::string out = setup.out();
    // A line is the counter, a blank, 100 digits and a line end. That is at least 103 characters,
    // so 50000 lines come to more than 5.1 million.
    EXPECT_GT(out.size(), 5000000u);
    // The line feed in front ties the match to the start of a line, so this finds the loop's last
    // round and not digits within another line.
    EXPECT_NE(out.find("\n50000 0123456789"), std::string::npos);
}

// In a real window: a person reads the error box and presses Enter on it.
TEST(SetupScripts, UnderXTheErrorBoxIsAnsweredWithARealKeyPress) {
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    VirtualDisplay x;
    if (x.name().empty()) GTEST_SKIP() << x.why();
    SetupInstaller setup;
    setup.build({{"page1.cmd", crlf_lines({"x = no_such_function()"})}});
    // The driver takes the picture but does not click, so the answer must come from the key. If
    // the key has no effect, exit 99 ends the run and the check for 255 fails.
    pid_t pid = setup.start({"wait text \"Script error 0x2b (43)\" timeout=30000", "wait idle timeout=5000",
                             "screenshot box.png title=\"Installer\"", "log ready for the key", "sleep 30000",
                             "exit 99"},
                            {"TRELLIS_DISPLAY=sdl", "DISPLAY=" + x.name()});
    // The key is held back until the driver logs this line, which it does after the screenshot; an
    // earlier key could close the box before it is pictured.
    ASSERT_TRUE(wait_for_file_text(setup.folder() / "err.txt", "ready for the key", 40)) << setup.err();
    // The first command focuses a window of this process and sends Return to it. If that fails,
    // the part behind || sends Return to whatever holds the focus on the virtual display.
    std::string key = "DISPLAY=" + x.name() + " xdotool windowfocus --sync $(DISPLAY=" + x.name() + " xdotool search --sync --pid " + std::to_string(pid) + " | head -n 1) key Return"
                      " >/dev/null 2>&1 || DISPLAY=" + x.name() + " xdotool key Return";
    EXPECT_EQ(std::system(key.c_str()), 0);
    EXPECT_EQ(wait_program(pid, 60), 255) << setup.err();
    EXPECT_TRUE(has_content(setup.folder() / "box.png"));
}

// An accepted --help ends with 0 and a refused command line with 64, and in neither case may the
// page run.
TEST(SetupCommandLine, HelpListsTheOptionsAndUnknownOnesAreRefused) {
    SetupInstaller setup;
    setup.build({{"page1.cmd", crlf_lines({"say 'PAGE RAN'"})}});
    SetupRun help = setup.run({}, {}, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Usage: trellis-setup [OPTION]..."), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("  --help"), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find("PAGE RAN"), std::string::npos);

    // The last case puts a good option before a bad one: the error must win, so the help text may
    // not be printed as soon as --help is met.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--help=yes"}, "option --help takes no value"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--help", "--nope"}, "unknown option \"--nope\""},
    };
    for (const auto& [args, message] : refused) {
        SCOPED_TRACE(args.back());
        SetupRun run = setup.run({}, {}, args);
        EXPECT_EQ(run.exit_code, 64);
        EXPECT_NE(run.err.find("trellis-setup: " + message), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("PAGE RAN"), std::string::npos);
        // A refusal belongs on stderr alone, so stdout must not hold the usage text.
        EXPECT_EQ(run.out.find("Usage"), std::string::npos);
    }
}

}  // namespace
