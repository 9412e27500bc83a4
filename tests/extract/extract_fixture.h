// Installer payloads built from real ACE archives, on mapped test drives.
#pragma once
#include "ace/extract.h"
#include "ace/writer.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/payload_writer.h"
#include "installer/settings.h"
#include "test_support.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trellis_test {

// DOS date and time of a calendar day (local time).
uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second);

AceWriterEntry file_entry(const std::string& name, const std::string& body, uint32_t dos_time = 0x5A210000);
AceWriterEntry dir_entry(const std::string& name, uint32_t dos_time = 0x5A210000);
// An archive and its number of entries (the locator's file count).
struct Archive {
    std::vector<unsigned char> bytes;
    uint32_t entries = 0;
};
Archive ace_archive(const std::vector<AceWriterEntry>& entries, int method = 1, bool solid = true);
// A byte of the archive changed inside `body`'s stored bytes (method 0 keeps them as they are).
void damage(Archive& archive, const std::string& body);
// Gives an entry a name of the same length that the writer would refuse (a hostile archive),
// with its header CRC made right again.
void rename_entry(Archive& archive, const std::string& from, const std::string& to);

// Drives C: (boot, with \OS2\INSTALL and TMP=C:\TEMP) and D:, and an installer file.
class ExtractTest : public ::testing::Test {
protected:
    ExtractTest();
    ~ExtractTest() override;

    // Packages 0.. as given; archive 0 first. The settings come from `settings`.
    void make_installer(const std::vector<Archive>& archives);
    PayloadSettings settings;

    std::filesystem::path host(char drive, const std::string& rest) const;
    std::string read(char drive, const std::string& rest) const { return read_file(host(drive, rest)); }
    void put(char drive, const std::string& rest, const std::string& bytes) const;
    std::string log_text() const { return read('C', "OS2/INSTALL/MVINST.LOG"); }
    // Last-write time of a host file as a DOS stamp.
    uint32_t stamp_of(char drive, const std::string& rest) const;

    // Every installer message box, answered with `answer`.
    std::vector<std::string> messages;
    int answer = 0;

private:
    static int take_message(const char*, ULONG, const char* text, void* self);
    TestDrives drives_;
    ScratchDir payload_dir_;
};

}  // namespace trellis_test
