/*
 * Checks the list of named variables: saving, finding, replacing and removing without regard to
 * case, and values that contain a NUL. The list hangs on the global head variables and outlives a
 * test, so the first test counts on an empty list at its start and removes what it saved.
 */
#include "installer/variables.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Walks the list itself, so a replacement that added a second entry would show.
int count() {
    int n = 0;
    for (Variable* v = variables; v; v = v->next) ++n;
    return n;
}

TEST(Variables, SaveFindReplaceAndRemoveIgnoringCase) {
    EXPECT_EQ(find_variable("Target"), nullptr);
    EXPECT_EQ(save_variable("Target", 4, "C:\\A"), 1);
    EXPECT_EQ(save_variable("Other", 1, "x"), 1);
    EXPECT_EQ(std::string(variables->name), "Other");  // newest first

    // Replaces the value in place: the count stays 2, and the length follows the new text, from 4
    // to 6.
    EXPECT_EQ(save_variable("TARGET", 6, "D:\\BBB"), 1);
    EXPECT_EQ(count(), 2);
    Variable* v = find_variable("target");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->name), "Target");  // first spelling kept
    EXPECT_EQ(std::string(v->value), "D:\\BBB");
    EXPECT_EQ(v->length, 6u);

    // The answer is 0 whether or not the name existed, so the checks after each removal look at
    // the list instead.
    EXPECT_EQ(remove_variable("missing"), 0);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(remove_variable("tArGeT"), 0);
    EXPECT_EQ(find_variable("Target"), nullptr);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(remove_variable("other"), 0);
    EXPECT_EQ(variables, nullptr);
}

TEST(Variables, ValueWithNulKeepsStatedLength) {
    // Four bytes with a NUL in the third place: as a C string the value ends at "ab", yet the
    // stated length stays 4.
    const char value[] = {'a', 'b', '\0', 'c'};
    EXPECT_EQ(save_variable("v", 4, value), 1);
    EXPECT_EQ(std::string(find_variable("V")->value), "ab");
    EXPECT_EQ(find_variable("V")->length, 4u);
    // A reader of the stated length plus its NUL stays inside the copy and sees zeros.
    EXPECT_EQ(std::string(find_variable("V")->value, 5), std::string("ab\0\0\0", 5));
}

}  // namespace
