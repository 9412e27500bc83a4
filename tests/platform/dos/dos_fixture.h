// Mapped scratch drives for the control-program tests, and small helpers over the calls.
#pragma once
#include "tests/support/test_support.h"
#include "toolkit/platform/dos/dos.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

class DosTest : public ::testing::Test {
protected:
    explicit DosTest(const std::string& letters = "CD") : drives_(letters) { dos_reset_for_tests(); }
    ~DosTest() override { dos_reset_for_tests(); }

    std::filesystem::path host(char letter) const { return drives_.host(letter); }

    // Creates a file through the control program and writes text into it.
    APIRET make_file(const char* path, const std::string& text = "") {
        HFILE h;
        ULONG action;
        APIRET rc = DosOpen(path, &h, &action, 0, FILE_NORMAL, OPEN_ACTION_REPLACE_IF_EXISTS | OPEN_ACTION_CREATE_IF_NEW,
                            OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr);
        if (rc) return rc;
        ULONG done = 0;
        rc = DosWrite(h, text.data(), static_cast<ULONG>(text.size()), &done);
        APIRET rc2 = DosClose(h);
        return rc ? rc : rc2;
    }

    // Reads a whole file through the control program; rc receives the first failure.
    std::string read_all(const char* path, APIRET& rc) {
        HFILE h;
        ULONG action;
        rc = DosOpen(path, &h, &action, 0, 0, OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                     OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr);
        if (rc) return {};
        std::string out;
        char buf[512];
        ULONG got = 0;
        while ((rc = DosRead(h, buf, sizeof buf, &got)) == NO_ERROR && got) out.append(buf, got);
        DosClose(h);
        return out;
    }

    trellis_test::TestDrives drives_;
};
