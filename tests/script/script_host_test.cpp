// Running scripts in-process: arguments and results across the interpreter, errors with
// their line numbers, unknown functions, registration per thread, the script lock, and
// run_script's own ends ("exit", a failed script).
#include "tests/installer/payload_fixture.h"
#include "installer/settings.h"
#include "script/script_host.h"
#include "tests/script/script_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace trellis_test;
namespace fs = std::filesystem;

namespace {

ScriptTextRun run_lines(const std::vector<std::string>& lines) {
    return run_script_text("test.cmd", crlf_lines(lines).c_str());
}

TEST(ScriptArguments, OmittedArgumentsArriveAsNullAndTheRestUnchanged) {
    use_test_functions();
    // Three cases must stay distinct: an omitted argument gives <omitted>, an empty one gives [],
    // and no arguments at all give an empty text. The last two lines check that a called
    // function's answer arrives in RESULT.
    ScriptTextRun run = run_lines({
        "call t_record t_echo('a',,'b c')",
        "call t_record t_echo(,'z')",
        "call t_record t_echo('')",
        "call t_record t_echo()",
        "call t_echo 'x',,'y'",
        "call t_record result",
    });
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"[a]<omitted>[b c]", "<omitted>[z]", "[]", "", "[x]<omitted>[y]"}));
}

TEST(ScriptArguments, NamesAreFoundWhateverTheirCase) {
    use_test_functions();
    // REXX turns unquoted names into upper case while the table holds lower case, so even the
    // plain spelling depends on a lookup that ignores case.
    ScriptTextRun run = run_lines({"call t_record T_ECHO('a')", "call t_record t_Echo('b')", "call T_RECORD 'c'"});
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"[a]", "[b]", "c"}));
}

TEST(ScriptResults, TextsOfEveryLengthReachTheScriptWhole) {
    use_test_functions();
    std::vector<std::string> lines, expected;
    // The lengths around 256 straddle the size of the default result buffer in the REXX interface;
    // longer texts need memory of their own.
    for (int n : {0, 1, 255, 256, 257, 4096, 1000000}) {
        lines.push_back("v = t_long(" + std::to_string(n) + ")");
        // verify returns 0 when v consists of nothing but x, so 4096 is recorded as "4096 0". A
        // lost or stray character changes one of the two numbers.
        lines.push_back("call t_record length(v) verify(v, 'x')");
        expected.push_back(std::to_string(n) + " 0");
    }
    ScriptTextRun run = run_lines(lines);
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), expected);
}

TEST(ScriptResults, NoValueCanOnlyBeCalledAndNoneSetIsTheEmptyString) {
    use_test_functions();
    // Calling a function that returns no value leaves RESULT unset, which symbol reports as LIT. A
    // result that was never set is different: it joins in as an empty string and leaves "<>".
    ScriptTextRun run = run_lines({"call t_novalue", "call t_record symbol('RESULT')", "call t_record '<'t_noneset()'>'"});
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), (std::vector<std::string>{"LIT", "<>"}));

    // Used inside an expression, a function has to return something, so this ends as REXX error
    // 44.
    run = run_lines({"x = t_novalue()"});
    EXPECT_EQ(run.start_result, -44);
}

TEST(ScriptResults, TheScriptsReturnCodeComesBack) {
    use_test_functions();
    EXPECT_EQ(run_lines({"return 42"}).return_code, 42);
    EXPECT_EQ(run_lines({"return -7"}).return_code, -7);
    // A script that ends without return counts as 0.
    EXPECT_EQ(run_lines({"say 'nothing returned'"}).return_code, 0);
}

// Errors name the program's line: the script's own line plus the 51 preamble lines.
TEST(ScriptErrors, ReportTheirNumberAndTheLineFiftyOneHigher) {
    use_test_functions();
    struct Case {
        std::vector<std::string> lines;
        long start_result;
        const char* report;
    };
    // Lines are counted from the start of the program: call t_bad is the script's second line, so
    // 51 + 2 gives 53. The empty report of the last case matches any text, so only its error
    // number is checked.
    const std::vector<Case> cases = {
        {{"x = 1", "call t_bad"}, -40, "Error 40 running \"test.cmd\", line 53: Incorrect call to routine"},
        {{"x = t_long()"}, -40, "Error 40 running \"test.cmd\", line 52: Incorrect call to routine"},
        {{"", "", "x = no_such_function(1)"}, -43, "Error 43 running \"test.cmd\", line 54: Routine not found"},
        {{"call t_never_built"}, -43, "Error 43 running \"test.cmd\", line 52: Routine not found"},
        {{"x = 'a' + 1"}, -41, "Error 41 running \"test.cmd\", line 52"},
        {{"say 'unterminated"}, -6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        ScriptTextRun run = run_lines(c.lines);
        EXPECT_EQ(run.start_result, c.start_result);
        // A search, not a comparison, so a case may leave out the wording that follows the line
        // number.
        EXPECT_NE(run.error_report.find(c.report), std::string::npos) << run.error_report;
    }
}

// Regina's default runs an unknown function as a shell command; the installer never may.
TEST(ScriptErrors, AnUnknownFunctionNeverRunsAHostCommand) {
    ScratchDir dir;
    fs::path marker = dir.path() / "marker";
    // The file name is in upper case because REXX folds the unquoted name that way, and that is
    // the command a shell would be asked to run.
    fs::path tool = dir.path() / "TOUCH_MARKER_FILE";
    write_file(tool, "#!/bin/sh\ntouch '" + marker.string() + "'\n");
    ::chmod(tool.c_str(), 0755);
    // The scratch directory goes first in the search path, and whatever was there before is kept
    // so that touch is still found.
    std::string path = dir.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    ::setenv("PATH", path.c_str(), 1);
    // The command exists and works when run as one.
    ASSERT_EQ(std::system("TOUCH_MARKER_FILE"), 0);
    ASSERT_TRUE(fs::exists(marker));
    // Removing the marker matters: from here on its presence can only mean that a script ran the
    // command.
    fs::remove(marker);

    use_test_functions();
    for (const char* line : {"x = touch_marker_file()", "call touch_marker_file", "call TOUCH_MARKER_FILE 'a'"}) {
        SCOPED_TRACE(line);
        ScriptTextRun run = run_lines({line});
        // The error number alone would not be enough, since a command could run and an error still
        // follow; the marker settles that.
        EXPECT_EQ(run.start_result, -43) << run.error_report;
        EXPECT_FALSE(fs::exists(marker));
    }
}

TEST(ScriptThreads, EveryThreadCanCallTheFunctions) {
    use_test_functions();
    std::vector<std::string> ids;
    auto run_here = [&ids] {
        ScriptTextRun run = run_lines({"call t_record t_threadid()"});
        EXPECT_EQ(run.start_result, 0) << run.error_report;
    };
    // The first and last runs share the test's thread, so the functions must still be callable
    // there after two other threads have come and gone.
    run_here();
    // Each thread is joined before the next starts, so the recorded order is fixed and the ids can
    // be compared by position.
    std::thread(run_here).join();
    std::thread(run_here).join();
    run_here();
    ASSERT_EQ(recorded().size(), 4u);
    EXPECT_NE(recorded()[0], recorded()[1]);
    EXPECT_NE(recorded()[1], recorded()[2]);
    EXPECT_EQ(recorded()[0], recorded()[3]);
}

TEST(ScriptThreads, ScriptsRunOneAfterAnother) {
    use_test_functions();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            // t_enter sleeps while it is counted as inside, which gives the other threads time to
            // get in if nothing holds them back. t_leave then lowers the count within the same
            // script.
            ScriptTextRun run = run_lines({"call t_enter", "call t_leave"});
            EXPECT_EQ(run.start_result, 0) << run.error_report;
        });
    for (auto& t : threads) t.join();
    // Exactly 1 also shows that t_enter ran; if no script had reached it, the peak would be 0.
    EXPECT_EQ(most_inside_at_once(), 1);
}

TEST(RunScript, RunsTheNamedScriptOfArchiveZeroWithThePageWindowAsArgument) {
    ScratchDir dir;
    // The second entry is stored as "Next.CMD" but asked for as "next.cmd", so the name is matched
    // regardless of case.
    use_scripts(dir, {{"page1.cmd", crlf_lines({"parse arg w", "call t_record 'one' w", "return 3"})},
                      {"Next.CMD", crlf_lines({"parse arg w", "call t_record 'next' w", "return 4"})}});
    use_test_functions();
    EXPECT_EQ(run_script("page1.cmd"), 3);
    // The page window reaches the script as an unsigned decimal: 0x80000005 arrives as 2147483653.
    // Before this line it is 0.
    page_window = 0x80000005u;
    EXPECT_EQ(run_script("next.cmd"), 4);
    EXPECT_EQ(recorded(), (std::vector<std::string>{"one 0", "next 2147483653"}));
}

TEST(RunScript, AScriptArchiveZeroDoesNotHoldRunsThePreambleAloneAndSaysNothing) {
    ScratchDir dir;
    use_scripts(dir, {{"page1.cmd", "return 1\r\n"}});
    use_test_functions();
    // The preamble returns nothing, so the result is 0. The entry that does exist returns 1 and
    // would show up if it were run by mistake.
    EXPECT_EQ(run_script("missing.cmd"), 0);
    EXPECT_TRUE(shown_messages().empty());
}

TEST(RunScriptDeath, ExitInAnyCaseEndsWithZeroWithoutRunningAScript) {
    ScratchDir dir;
    // The archive really holds an entry called "exit". Were it run, run_script would come back
    // with 5 instead of ending the process, and the death test would fail.
    use_scripts(dir, {{"exit", crlf_lines({"call t_record 'ran'", "return 5"})}});
    use_test_functions();
    for (const char* name : {"exit", "EXIT", "Exit"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(run_script(name), testing::ExitedWithCode(0), "");
    }
}

TEST(RunScriptDeath, AFailedScriptShowsTheErrorBoxAndEndsWithMinusOne) {
    ScratchDir dir;
    use_scripts(dir, {{"bad.cmd", crlf_lines({"x = 1", "call t_bad"})},
                      {"unknown.cmd", crlf_lines({"call no_such_function"})},
                      {"syntax.cmd", crlf_lines({"if then"})}});
    use_test_functions();
    // An exit code of -1 is seen as 255, since only its low eight bits are kept. The error number
    // is shown as positive, in hexadecimal and decimal: 0x28 is 40.
    EXPECT_EXIT(run_script("bad.cmd"), testing::ExitedWithCode(255),
                "\\[Installer\\] Script error 0x28 \\(40\\) executing REXX script \"bad.cmd\"\n\nError 40 running "
                "\"bad.cmd\", line 53: Incorrect call to routine");
    EXPECT_EXIT(run_script("unknown.cmd"), testing::ExitedWithCode(255),
                "\\[Installer\\] Script error 0x2b \\(43\\) executing REXX script \"unknown.cmd\"");
    // The pattern accepts any error number here and checks only that the box names the script.
    EXPECT_EXIT(run_script("syntax.cmd"), testing::ExitedWithCode(255),
                "\\[Installer\\] Script error 0x[0-9a-f]+ \\([0-9]+\\) executing REXX script \"syntax.cmd\"");
}

TEST(RunScriptDeath, TheFirstPageMissingIsSaidAndEndsWithTwo) {
    ScratchDir dir;
    use_scripts(dir, {{"page2.cmd", "return 1\r\n"}});
    use_test_functions();
    // Unlike run_script, which passes over a missing script in silence, the first page must exist.
    // The box carries the title from the header here, where script errors carry "Installer".
    EXPECT_EXIT(run_first_script("page1.cmd"), testing::ExitedWithCode(2),
                "\\[Tool Setup\\] Could not find the installer script \"page1.cmd\" in the installer.");
}

}  // namespace
