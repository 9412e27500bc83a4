// A boot drive C: with CONFIG.SYS and the install log's folder, and settings to fill.
#pragma once
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/settings.h"
#include "tests/support/test_support.h"
#include "toolkit/platform/dos/dos.h"

#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace trellis_test {

class InstallDrive : public ::testing::Test {
protected:
    InstallDrive() : drives_("CD") {
        std::filesystem::create_directories(drives_.host('C') / "OS2" / "INSTALL");
        installer_settings = {};
        for (auto& flag : package_selected) flag = 0;
        std::strcpy(install_path, "D:\\APPS\\TOOL");
        std::strcpy(user_path, "");
        boot_drive = 'C';
        set_installer_message_handler(&InstallDrive::take_message, this);
    }
    ~InstallDrive() override {
        install_log_close();
        set_installer_message_handler(nullptr, nullptr);
        for (char* p : owned_) std::free(p);
    }
    std::filesystem::path c(const std::string& rest) const { return drives_.host('C') / rest; }
    std::string log_text() const { return read_file(c("OS2/INSTALL/MVINST.LOG")); }
    void set(char*& field, const std::string& value) {
        field = strdup(value.c_str());
        owned_.push_back(field);
    }
    void select(std::initializer_list<int> packages) {
        for (int k : packages) package_selected[k - 1] = 1;
    }
    std::vector<std::string> messages;

private:
    static int take_message(const char*, ULONG, const char* text, void* self) {
        static_cast<InstallDrive*>(self)->messages.push_back(text);
        return 0;
    }
    TestDrives drives_;
    std::vector<char*> owned_;
};

// While it lives, no file of the process can grow past `bytes`: writes beyond fail as on a
// full disk (with the signal that would end the process ignored).
class DiskFullAt {
public:
    explicit DiskFullAt(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(bytes, saved_.rlim_max);
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~DiskFullAt() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;
private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

// Runs `work` in a child process that is killed at its step-th disk step (never when 0),
// as a power cut would stop it; returns the child's wait status.
inline int kill_at_step = 0, disk_steps_taken = 0;
inline APIRET kill_at_counted_step(const char*, const std::string&) {
    if (++disk_steps_taken == kill_at_step) ::kill(::getpid(), SIGKILL);
    return NO_ERROR;
}
template <typename Work>
int run_killed_at_step(int step, Work work) {
    pid_t child = ::fork();
    if (child == 0) {
        kill_at_step = step;
        dos_disk_step_hook = kill_at_counted_step;
        work();
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) ADD_FAILURE() << "the child process did not run";
    return status;
}

}  // namespace trellis_test
