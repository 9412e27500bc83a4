// The preamble every script runs behind: its 51 lines, the header's values as the
// script sees them, and the constants' values.
#include "tests/installer/payload_fixture.h"
#include "installer/settings.h"
#include "script/script_host.h"
#include "tests/script/script_fixture.h"
#include "toolkit/trellis.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace trellis_test;

namespace {

// Asks for a script program and returns it as a string, releasing the buffer that
// new_script_program hands over. On null it records a failure and returns an empty text, which
// lines_of turns into no lines at all.
std::string preamble() {
    std::size_t length = 0;
    char* p = new_script_program("page1.cmd", &length);
    EXPECT_NE(p, nullptr);
    // The reported length is used instead of the terminator. The null checks are needed because a
    // std::string must not be built from a null pointer.
    std::string text(p ? p : "", p ? length : 0);
    std::free(p);
    return text;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Text ending in CR LF yields no extra empty line: "a\r\nb\r\n" gives just "a" and "b".
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            // The remainder is marked so that a last line without its ending cannot equal the
            // expected text.
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(Preamble, HasItsFiftyOneLinesEachEndedByCarriageReturnAndLineFeed) {
    ScratchDir dir;
    // The archive gets no scripts, so page1.cmd is not found and the program consists of the
    // preamble alone.
    use_scripts(dir, {});
    std::string text = preamble();
    // This counts line feeds, while lines_of splits at CR LF pairs. Both must arrive at 51, so a
    // lone line feed anywhere breaks one of the two.
    EXPECT_EQ(count_newlines(text.c_str()), 51u);
    auto lines = lines_of(text);
    // An assertion, because the checks below index up to 50.
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], "/* REXX Script */");
    EXPECT_EQ(lines[1], "PLATFORM = \"OS2\"");
    EXPECT_EQ(lines[2], "BOXHORZ = 0");
    EXPECT_EQ(lines[3], "BOXVERT = 1");
    EXPECT_EQ(lines[4], "HWND_DESKTOP = 1");
    // Values are written in decimal: 0x04000002 appears as 67108866, and 0x01000020 further down
    // as 16777248.
    EXPECT_EQ(lines[6], "TL_FCF_SYSMENU = 67108866");
    EXPECT_EQ(lines[17], "TL_FCF_HIDEMAX = 16777248");
    EXPECT_EQ(lines[28], "TL_DT_WORDBREAK = 16384");
    EXPECT_EQ(lines[44], "TL_CLR_PALEGRAY = 7");
    EXPECT_EQ(lines[45], "INSTALLER_APPLICATION = \"Tool\"");
    EXPECT_EQ(lines[46], "INSTALLER_VERSION = \"1.0\"");
    EXPECT_EQ(lines[47], "INSTALLER_TITLE = \"Tool Setup\"");
    EXPECT_EQ(lines[48], "INSTALLER_PATH = \"C:\\APPS\\TOOL\"");
    EXPECT_EQ(lines[49], "TRUE = 1");
    EXPECT_EQ(lines[50], "FALSE = 0");
}

TEST(Preamble, FieldsTheHeaderDidNotReachAreEmpty) {
    // The settings are process-wide and are cleared here to stand for a header that was never
    // read. The preamble must keep all its lines, so that line numbers in error reports stay
    // right.
    installer_settings = {};
    auto lines = lines_of(preamble());
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[45], "INSTALLER_APPLICATION = \"\"");
    EXPECT_EQ(lines[48], "INSTALLER_PATH = \"\"");
}

TEST(Preamble, TheScriptSeesTheHeaderValuesUnchangedEvenWithQuotes) {
    ScratchDir dir;
    PayloadSettings s = sample_settings();
    s.application = "\"Quoted\" Tool";
    s.version = "2.0 \"beta\"";
    // The title holds one double quote, then two in a row, then single quotes, so pairs and the
    // other quote character are covered too.
    s.title = "Say \"Hi\"\" and 'bye'";
    s.default_path = "C:\\A \"B\"";
    use_scripts(dir, {}, s);
    auto lines = lines_of(preamble());
    ASSERT_EQ(lines.size(), 51u);
    // Inside a double-quoted REXX string a double quote is written twice. The single one becomes
    // two and the pair becomes four, while single quotes stay as they are.
    EXPECT_EQ(lines[47], "INSTALLER_TITLE = \"Say \"\"Hi\"\"\"\" and 'bye'\"");

    use_test_functions();
    // The second half of the check: the interpreter itself reads the preamble, and t_record shows
    // what each variable holds after the doubled quotes are resolved.
    ScriptTextRun run = run_script_text("t.cmd", crlf_lines({"call t_record INSTALLER_APPLICATION",
                                                               "call t_record INSTALLER_VERSION",
                                                               "call t_record INSTALLER_TITLE",
                                                               "call t_record INSTALLER_PATH"})
                                                     .c_str());
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), (std::vector<std::string>{s.application, s.version, s.title, s.default_path}));
}

TEST(Preamble, ConstantsCarryTheToolkitsValues) {
    ScratchDir dir;
    use_scripts(dir, {});
    use_test_functions();
    // The values come from the toolkit's own definitions wherever it has them, so changing one
    // there without the preamble fails here.
    const std::vector<std::pair<const char*, long>> constants = {
        {"BOXHORZ", BOXHORZ},
        {"BOXVERT", BOXVERT},
        {"TL_FCF_TITLEBAR", TL_FCF_TITLEBAR},
        {"TL_FCF_SYSMENU", TL_FCF_SYSMENU},
        {"TL_FCF_SIZEBORDER", TL_FCF_SIZEBORDER},
        {"TL_FCF_MINBUTTON", TL_FCF_MINBUTTON},
        {"TL_FCF_MAXBUTTON", TL_FCF_MAXBUTTON},
        {"TL_FCF_MINMAX", TL_FCF_MINMAX},
        {"TL_FCF_DLGBORDER", TL_FCF_DLGBORDER},
        {"TL_FCF_BORDER", TL_FCF_BORDER},
        {"TL_FCF_SHELLPOSITION", TL_FCF_SHELLPOSITION},
        {"TL_FCF_TASKLIST", TL_FCF_TASKLIST},
        {"TL_FCF_SYSMODAL", TL_FCF_SYSMODAL},
        {"TL_FCF_HIDEBUTTON", TL_FCF_HIDEBUTTON},
        {"TL_FCF_HIDEMAX", TL_FCF_HIDEMAX},
        {"TL_DT_LEFT", TL_DT_LEFT},
        {"TL_DT_UNDERSCORE", TL_DT_UNDERSCORE},
        {"TL_DT_STRIKEOUT", TL_DT_STRIKEOUT},
        {"TL_DT_CENTER", TL_DT_CENTER},
        {"TL_DT_RIGHT", TL_DT_RIGHT},
        {"TL_DT_TOP", TL_DT_TOP},
        {"TL_DT_VCENTER", TL_DT_VCENTER},
        {"TL_DT_BOTTOM", TL_DT_BOTTOM},
        {"TL_DT_HALFTONE", TL_DT_HALFTONE},
        {"TL_DT_MNEMONIC", TL_DT_MNEMONIC},
        {"TL_DT_WORDBREAK", TL_DT_WORDBREAK},
        {"TL_CLR_WHITE", TL_CLR_WHITE},
        {"TL_CLR_BLACK", TL_CLR_BLACK},
        {"TL_CLR_BLUE", TL_CLR_BLUE},
        {"TL_CLR_RED", TL_CLR_RED},
        {"TL_CLR_PINK", TL_CLR_PINK},
        {"TL_CLR_GREEN", TL_CLR_GREEN},
        {"TL_CLR_CYAN", TL_CLR_CYAN},
        {"TL_CLR_YELLOW", TL_CLR_YELLOW},
        {"TL_CLR_DARKGRAY", TL_CLR_DARKGRAY},
        {"TL_CLR_DARKBLUE", TL_CLR_DARKBLUE},
        {"TL_CLR_DARKRED", TL_CLR_DARKRED},
        {"TL_CLR_DARKPINK", TL_CLR_DARKPINK},
        {"TL_CLR_DARKGREEN", TL_CLR_DARKGREEN},
        {"TL_CLR_DARKCYAN", TL_CLR_DARKCYAN},
        {"TL_CLR_BROWN", TL_CLR_BROWN},
        {"TL_CLR_PALEGRAY", TL_CLR_PALEGRAY},
        {"TRUE", 1},
        {"FALSE", 0},
        {"HWND_DESKTOP", 1},
    };
    std::vector<std::string> lines, expected;
    for (const auto& [name, value] : constants) {
        // Builds lines such as call t_record 'BOXVERT='BOXVERT, where REXX joins the quoted name
        // and the variable's value into "BOXVERT=1". A variable the preamble failed to set
        // evaluates to its own name, giving "BOXVERT=BOXVERT" and a mismatch.
        lines.push_back(std::string("call t_record '") + name + "='" + name);
        expected.push_back(std::string(name) + "=" + std::to_string(value));
    }
    // PLATFORM is a text and does not fit the table of numbers, so it is recorded on its own.
    lines.push_back("call t_record PLATFORM");
    expected.push_back("OS2");
    ScriptTextRun run = run_script_text("t.cmd", crlf_lines(lines).c_str());
    ASSERT_EQ(run.start_result, 0) << run.error_report;
    EXPECT_EQ(recorded(), expected);
}

TEST(CountNewlines, CountsLineFeedsOnly) {
    const std::vector<std::pair<const char*, std::size_t>> cases = {
        {"", 0}, {"no break", 0}, {"a\nb", 1}, {"a\r\nb\r\n", 2}, {"\r\r", 0}, {"\n\n\n", 3},
    };
    for (const auto& [text, n] : cases) EXPECT_EQ(count_newlines(text), n) << text;
    // Null counts as a text without lines.
    EXPECT_EQ(count_newlines(nullptr), 0u);
}

}  // namespace
