#include "tests/extract/extract_fixture.h"

#include <cstdlib>
#include <cstring>
#include "ace/crc32.h"
#include "install/install_journal.h"
#include "toolkit/platform/automation/automation.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/pm/pm.h"
#include <ctime>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace trellis_test {

uint32_t dos_stamp(int year, int month, int day, int hour, int minute, int second) {
    uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | month << 5 | day);
    uint32_t time = static_cast<uint32_t>(hour << 11 | minute << 5 | second / 2);
    return date << 16 | time;
}

AceWriterEntry file_entry(const std::string& name, const std::string& body, uint32_t dos_time) {
    AceWriterEntry e;
    e.name = name;
    e.bytes.assign(body.begin(), body.end());
    e.dos_time = dos_time;
    return e;
}

AceWriterEntry dir_entry(const std::string& name, uint32_t dos_time) {
    AceWriterEntry e;
    e.name = name;
    e.is_directory = true;
    e.dos_time = dos_time;
    return e;
}

Archive make_archive(const std::vector<AceWriterEntry>& entries, int method, bool solid) {
    Archive out;
    out.entries = static_cast<uint32_t>(entries.size());
    AceWriterOptions options;
    options.method = method;
    options.solid = solid;
    options.creation_time = 0x5A210000;
    EXPECT_EQ(ace_write_archive_memory(out.bytes, entries, options), ACE_WRITE_OK);
    return out;
}

void damage(Archive& archive, const std::string& body) {
    std::string bytes(archive.bytes.begin(), archive.bytes.end());
    std::size_t at = bytes.find(body);
    ASSERT_NE(at, std::string::npos) << "the body is not stored as it is";
    archive.bytes[at + body.size() / 2] ^= 0x55;
}

void rename_entry(Archive& archive, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::string bytes(archive.bytes.begin(), archive.bytes.end());
    std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos);
    std::memcpy(&archive.bytes[at], to.data(), to.size());
    // The name begins 35 bytes into its file header; the header CRC covers it.
    std::size_t header = at - 35;
    std::size_t size = static_cast<std::size_t>(archive.bytes[header + 2] | archive.bytes[header + 3] << 8);
    crc32_build_table();
    uint32_t reg = crc32_update(0xFFFFFFFFu, &archive.bytes[header + 4], size);
    archive.bytes[header] = static_cast<unsigned char>(reg & 0xFF);
    archive.bytes[header + 1] = static_cast<unsigned char>(reg >> 8 & 0xFF);
}

void Person::answer(const std::string& title, const std::vector<ClickAnswer>& answers, std::filesystem::path report) {
    thread = std::thread([this, title, answers, report] {
        // Reading another thread's windows takes a message queue of one's own.
        HAB hab = WinInitialize(0);
        HMQ hmq = WinCreateMsgQueue(hab, 0);
        for (const auto& a : answers) {
            automation::Query frame;
            frame.title = title;
            HWND dialog = automation::wait_for_window(frame, 20000);
            if (!dialog || !automation::wait_for_text(a.text, 20000)) {
                seen.push_back("no question: " + a.text);
                break;
            }
            seen.push_back(a.text);
            if (!report.empty()) {
                std::FILE* f = std::fopen(report.c_str(), "ab");
                if (f) {
                    std::fprintf(f, "question: %s\n--\n", a.text.c_str());
                    std::fclose(f);
                }
            }
            RECTL r = automation::rect_on_screen(dialog);
            geometry.push_back({r.xLeft, r.xRight - r.xLeft, r.yTop - r.yBottom});
            automation::Query button;
            button.text = a.button;
            button.cls = "#3";
            HWND b = automation::wait_for_window(button, 20000);
            ids.push_back(b ? WinQueryWindowUShort(b, QWS_ID) : 0);
            if (!b || !automation::click(b)) break;
            // The next question is a new dialog; wait for this one to go.
            for (int i = 0; i < 2000 && WinIsWindow(0, dialog); ++i) DosSleep(5);
        }
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
    });
}

void Person::done() {
    if (thread.joinable()) thread.join();
}

ExtractTest::ExtractTest() : drives_("CD") {
    fs::create_directories(drives_.host('C') / "OS2" / "INSTALL");
    fs::create_directories(drives_.host('C') / "TEMP");
    // TMP chooses temp_dir; the host's own scratch folders must not follow it.
    if (const char* tmp = std::getenv("TMP")) saved_tmp_ = tmp;
    had_tmp_ = std::getenv("TMP") != nullptr;
    setenv("TMP", "C:\\TEMP", 1);
    installer_settings = {};
    std::strcpy(install_path, "D:\\APPS\\TOOL");
    user_path[0] = '\0';
    boot_drive = 'C';
    std::strcpy(install_log_path, "C:\\OS2\\INSTALL\\MVINST.LOG");
    settings.application = "Tool";
    settings.version = "1.0";
    settings.title = "Tool Setup";
    settings.default_path = "C:\\APPS\\TOOL";
    settings.ask_desktop = "yes";
    settings.ask_config = "yes";
    settings.ask_overwrite = "yes";
    set_installer_message_handler(&ExtractTest::take_message, this);
}

ExtractTest::~ExtractTest() {
    if (had_tmp_)
        setenv("TMP", saved_tmp_.c_str(), 1);
    else
        unsetenv("TMP");
    install_log_close();
    set_installer_message_handler(nullptr, nullptr);
    if (own_file) std::fclose(own_file);
    own_file = nullptr;
}

int ExtractTest::take_message(const char*, ULONG, const char* text, void* self) {
    auto* t = static_cast<ExtractTest*>(self);
    t->messages.push_back(text);
    if (!t->message_file.empty()) {
        std::FILE* f = std::fopen(t->message_file.c_str(), "ab");
        if (f) {
            std::fprintf(f, "%s\n--\n", text);
            std::fclose(f);
        }
    }
    auto it = t->answers.find(text);
    return it != t->answers.end() ? it->second : t->answer;
}

void ExtractTest::make_installer(const std::vector<Archive>& archives) {
    std::vector<PayloadPackage> packages;
    for (std::size_t k = 0; k < archives.size(); ++k) {
        PayloadPackage p;
        p.description = "Package " + std::to_string(k);
        p.archive = archives[k].bytes;
        p.file_count = archives[k].entries;
        packages.push_back(std::move(p));
    }
    std::vector<unsigned char> out;
    std::string error;
    ASSERT_TRUE(build_payload(settings, packages, out, &error)) << error;
    fs::path file = payload_dir_.path() / "setup.exe";
    write_file(file, std::string(1000, 'x') + std::string(out.begin(), out.end()));
    if (own_file) std::fclose(own_file);
    own_file = std::fopen(file.c_str(), "rb");
    ASSERT_NE(own_file, nullptr);
    clear_installer_settings();
    ASSERT_TRUE(load_header());
}

void ExtractTest::begin_run(const char* destination) {
    std::strcpy(install_path, destination);
    InstallState = INSTALL_RUNNING;
    error_reported = false;
    ASSERT_TRUE(install_log_open());
    ASSERT_TRUE(journal_open_run());
    install_log_write("[Tool]\r\n<Version>,1.0\r\n<Start>\r\n");
}

std::string ExtractTest::run_records() const {
    std::string log = log_text();
    std::size_t at = log.rfind("<Start>\r\n");
    return at == std::string::npos ? log : log.substr(at + 9);
}

fs::path ExtractTest::host(char drive, const std::string& rest) const { return drives_.host(drive) / rest; }

void ExtractTest::put(char drive, const std::string& rest, const std::string& bytes) const {
    fs::create_directories(host(drive, rest).parent_path());
    write_file(host(drive, rest), bytes);
}

uint32_t ExtractTest::stamp_of(char drive, const std::string& rest) const {
    struct stat st {};
    if (::stat(host(drive, rest).c_str(), &st) != 0) return 0;
    std::tm lt{};
    localtime_r(&st.st_mtime, &lt);
    return dos_stamp(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec);
}

}  // namespace trellis_test
