// Installer payloads built from real ACE archives, on mapped test drives.
#pragma once
#include "ace/extract.h"
#include "ace/writer.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/payload_writer.h"
#include "installer/settings.h"
#include "tests/support/test_support.h"

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>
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
Archive make_archive(const std::vector<AceWriterEntry>& entries, int method = 1, bool solid = true);
// A byte of the archive changed inside `body`'s stored bytes (method 0 keeps them as they are).
void damage(Archive& archive, const std::string& body);
// Gives an entry a name of the same length that the writer would refuse (a hostile archive),
// with its header CRC made right again.
void rename_entry(Archive& archive, const std::string& from, const std::string& to);

// The person at the screen: for each answer, waits for a window titled `title` that shows the
// text and clicks the button with that label (real input). Notes what it saw, where each
// window stood (x, width, height) and the button's id; with `report` set, also appends
// "question: TEXT" lines to that file (a child process reports so).
struct ClickAnswer {
    std::string text;
    std::string button;
};
struct Person {
    void answer(const std::string& title, const std::vector<ClickAnswer>& answers, std::filesystem::path report = {});
    void done();
    ~Person() { done(); }
    std::thread thread;
    std::vector<std::string> seen;
    std::vector<std::vector<long>> geometry;
    std::vector<unsigned> ids;
};

// Drives C: (boot, with \OS2\INSTALL and TMP=C:\TEMP) and D:, and an installer file.
class ExtractTest : public ::testing::Test {
public:
    std::filesystem::path host(char drive, const std::string& rest) const;
    std::string read(char drive, const std::string& rest) const { return read_file(host(drive, rest)); }
    void put(char drive, const std::string& rest, const std::string& bytes) const;

protected:
    ExtractTest();
    ~ExtractTest() override;

    // Packages 0.. as given; archive 0 first. The settings come from `settings`.
    void make_installer(const std::vector<Archive>& archives);
    PayloadSettings settings;

    std::string log_text() const { return read('C', "OS2/INSTALL/MVINST.LOG"); }
    // Last-write time of a host file as a DOS stamp.
    uint32_t stamp_of(char drive, const std::string& rest) const;

    // What the install thread does before its first package: state Running, the log and the
    // journal open.
    void begin_run(const char* destination = "D:\\APPS\\TOOL");
    // The log after its last run's head, and the messages shown.
    std::string run_records() const;

    // Every installer message box, answered from `answers` by its text, else with `answer`;
    // also appended to `message_file` when it is set (a child process reports them so).
    std::vector<std::string> messages;
    int answer = 0;
    std::map<std::string, int> answers;
    std::filesystem::path message_file;

private:
    static int take_message(const char*, ULONG, const char* text, void* self);
    TestDrives drives_;
    ScratchDir payload_dir_;
    std::string saved_tmp_;
    bool had_tmp_ = false;
};

}  // namespace trellis_test
