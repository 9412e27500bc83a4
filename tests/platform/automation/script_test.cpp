// Reading driver steps: every form of the step language, and the lines it refuses.
#include <gtest/gtest.h>

#include "toolkit/platform/automation/script.h"

namespace {

using automation::Step;
using automation::StepKind;

// Runs each line through parse_step and compares the whole step, so an argument that lands in the
// wrong field fails as well as one that is lost.
TEST(DriverScript, StepsAndTheirArguments) {
    // Expected fields in the order of the rows below. A line that doesn't name them leaves id at
    // -1 and the timeout at 10000 milliseconds.
    struct Case {
        const char* line;
        StepKind kind;
        std::string title, text, contains, cls;
        long id;
        std::string arg;
        ULONG timeout;
        bool point;
    };
    // The step decides where an argument goes: "wait text" keeps its text in arg, while text= on
    // click or expect belongs to the window query. sleep puts its 40 into the timeout, and log
    // keeps the rest of the line without quotes. Inside quotes, \\n becomes a line break and \\\"
    // a quote. Comments and empty lines succeed as steps of kind none.
    const Case cases[] = {
        {"wait window title=\"Paint Sample\"", StepKind::wait_window, "Paint Sample", "", "", "", -1, "", 10000, false},
        {"  wait window class=#3 id=10 timeout=250  ", StepKind::wait_window, "", "", "", "#3", 10, "", 250, false},
        {"wait text \"Clicks: 1\" timeout=3000", StepKind::wait_text, "", "", "", "", -1, "Clicks: 1", 3000, false},
        {"wait gone title=Setup", StepKind::wait_gone, "Setup", "", "", "", -1, "", 10000, false},
        {"wait idle timeout=500", StepKind::wait_idle, "", "", "", "", -1, "", 500, false},
        {"click text=Next", StepKind::click, "", "Next", "", "", -1, "", 10000, false},
        {"click title=\"Paint Sample\" at=20,30", StepKind::click, "Paint Sample", "", "", "", -1, "", 10000, true},
        {"doubleclick contains=README", StepKind::double_click, "", "", "README", "", -1, "", 10000, false},
        {"rightclick id=7", StepKind::right_click, "", "", "", "", 7, "", 10000, false},
        {"expect text=\"Say \\\"hi\\\"\"", StepKind::expect, "", "Say \"hi\"", "", "", -1, "", 10000, false},
        {"type \"a b\\n\"", StepKind::type, "", "", "", "", -1, "a b\n", 10000, false},
        {"key Shift+Tab", StepKind::key, "", "", "", "", -1, "Shift+Tab", 10000, false},
        {"screenshot shot.png", StepKind::screenshot, "", "", "", "", -1, "shot.png", 10000, false},
        {"screenshot win.png title=Setup", StepKind::screenshot, "Setup", "", "", "", -1, "win.png", 10000, false},
        {"tree tree.json", StepKind::tree, "", "", "", "", -1, "tree.json", 10000, false},
        {"sleep 40", StepKind::sleep, "", "", "", "", -1, "", 40, false},
        {"close", StepKind::close, "", "", "", "", -1, "", 10000, false},
        {"log now the second page", StepKind::log, "", "", "", "", -1, "now the second page", 10000, false},
        {"# a comment", StepKind::none, "", "", "", "", -1, "", 10000, false},
        {"", StepKind::none, "", "", "", "", -1, "", 10000, false},
    };
    for (const Case& c : cases) {
        // A new step for each line, so that no field can keep a value from the line before.
        Step st;
        std::string err;
        ASSERT_TRUE(automation::parse_step(c.line, &st, &err)) << c.line << ": " << err;
        EXPECT_EQ(st.kind, c.kind) << c.line;
        EXPECT_EQ(st.query.title, c.title) << c.line;
        EXPECT_EQ(st.query.text, c.text) << c.line;
        EXPECT_EQ(st.query.contains, c.contains) << c.line;
        EXPECT_EQ(st.query.cls, c.cls) << c.line;
        EXPECT_EQ(st.query.id, c.id) << c.line;
        EXPECT_EQ(st.arg, c.arg) << c.line;
        EXPECT_EQ(st.timeout_ms, c.timeout) << c.line;
        // The table only says whether a point was given; its coordinates are checked below.
        EXPECT_EQ(st.has_point, c.point) << c.line;
    }
    Step at;
    std::string err;
    // Coordinates may be negative, unlike a timeout.
    ASSERT_TRUE(automation::parse_step("click title=X at=-3,12", &at, &err));
    EXPECT_EQ(at.point.x, -3);
    EXPECT_EQ(at.point.y, 12);
    Step ex;
    // The exit code has a field of its own, which the table doesn't cover.
    ASSERT_TRUE(automation::parse_step("exit 3", &ex, &err));
    EXPECT_EQ(ex.kind, StepKind::exit);
    EXPECT_EQ(ex.exit_code, 3);
}

// A refusal has two parts: parse_step answers false, and it fills in a reason.
TEST(DriverScript, MalformedLinesAreRefusedWithAReason) {
    // The rows cover missing arguments, values of the wrong form and unknown words. "wait idle
    // timeout=-5" has to fail on its sign, since the time is kept unsigned.
    const char* bad[] = {
        "jump title=X",                 // unknown step
        "click",                        // no window given
        "wait window",                  // no window given
        "wait",                         // wait for what
        "wait text",                    // no text
        "type",                         // nothing to type
        "sleep soon",                   // not a number
        "click title=X at=5",           // at needs two numbers
        "click title=X colour=red",     // unknown option
        "wait text \"unterminated",     // quote never closed
        "screenshot",                   // no file
        "exit now",                     // not a number
        "wait idle timeout=-5",         // negative time
    };
    for (const char* line : bad) {
        Step st;
        std::string err;
        EXPECT_FALSE(automation::parse_step(line, &st, &err)) << line;
        // The text of the reason is left open; it just must not be empty.
        EXPECT_FALSE(err.empty()) << line;
    }
    // A relative name is joined to the directory with a slash, and an absolute one is kept as it
    // is.
    EXPECT_EQ(automation::resolve_beside("/tmp/scripts", "a.png"), "/tmp/scripts/a.png");
    EXPECT_EQ(automation::resolve_beside("/tmp/scripts", "/abs/b.png"), "/abs/b.png");
}

}  // namespace
