/*
 * Drives the installer's message functions and reads back what the fixture's handler recorded
 * instead of a box on the screen. The record, the title, InstallState and error_reported are
 * globals shared by all tests of the process, so each test sets or clears the ones it relies on
 * first.
 */
#include "installer/install_state.h"
#include "installer/settings.h"
#include "tests/installer/payload_fixture.h"

#include <gtest/gtest.h>

using namespace trellis_test;

namespace {

TEST(Messages, ShowMessageUsesTitleAndInformationIcon) {
    shown_messages().clear();
    installer_settings.title = nullptr;
    // The result is the length of the formatted text: "Could not load 5%" has 17 characters.
    EXPECT_EQ(show_message("Could not %s %d%%", "load", 5), 17);
    static char title[] = "Tool Setup";
    installer_settings.title = title;
    // Text that comes in as an argument is not formatted a second time, so its "%d" survives.
    show_message("%s", "%d is shown as it stands");
    ASSERT_EQ(shown_messages().size(), 2u);
    EXPECT_EQ(shown_messages()[0].title, "");  // before the header is known
    EXPECT_EQ(shown_messages()[0].text, "Could not load 5%");
    EXPECT_EQ(shown_messages()[0].flags, 48u);
    EXPECT_EQ(shown_messages()[1].title, "Tool Setup");
    EXPECT_EQ(shown_messages()[1].text, "%d is shown as it stands");
}

TEST(Messages, LongTextsAreBoundedByTheirBuffers) {
    shown_messages().clear();
    std::string big(5000, 'x');
    // The return value is the length after cutting, not the 5000 asked for. The limits differ:
    // 4095 characters here and 1023 for report_install_error.
    EXPECT_EQ(show_message("%s", big.c_str()), 4095);
    report_install_error("%s", big.c_str());
    EXPECT_EQ(shown_messages()[0].text.size(), 4095u);
    EXPECT_EQ(shown_messages()[1].text.size(), 1023u);
}

TEST(Messages, FirstErrorMarksTheRunFailed) {
    shown_messages().clear();
    InstallState = INSTALL_RUNNING;
    answer_messages_with(0);
    report_install_error("CRC error reading archive!");
    EXPECT_EQ(InstallState.load(), INSTALL_FAILED);
    EXPECT_TRUE(error_reported.load());
    // Cleared by hand so that a second setting would show. The message itself is still recorded,
    // hence two entries below.
    error_reported = false;
    report_install_error("again");  // already Failed: the flag is not set anew
    EXPECT_FALSE(error_reported.load());
    ASSERT_EQ(shown_messages().size(), 2u);
    EXPECT_EQ(shown_messages()[0].flags, 64u);
    EXPECT_EQ(shown_messages()[0].text, "CRC error reading archive!");
}

// The first check needs the initial text, so nothing in the process may have replaced it before,
// and the new text stays in place afterwards.
TEST(Messages, FinalErrorMessageStartsWithTheUnpackText) {
    EXPECT_STREQ(final_error_message, "Error unpacking files, Installer may be corrupt!");
    set_final_error_message("One or more files could not be overwritten.");
    EXPECT_STREQ(final_error_message, "One or more files could not be overwritten.");
}

}  // namespace
