// Installers made from the real trellis-setup with the payload writer, run as programs of
// their own, headless, driven by a script of automation steps.
#pragma once
#include "tests/support/archive_files.h"
#include "installer/payload_writer.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace trellis_test {

using Scripts = NamedTexts;

PayloadSettings setup_settings();

struct SetupRun {
    int exit_code;
    std::string out;
    std::string err;
};

class SetupInstaller {
public:
    SetupInstaller();
    const std::filesystem::path& folder() const { return dir_.path(); }
    const std::filesystem::path& exe() const { return exe_; }

    // setup.exe: trellis-setup with a payload whose archive 0 holds the scripts.
    void build(const Scripts& scripts, const PayloadSettings& settings = setup_settings());
    // setup.exe: trellis-setup followed by these bytes.
    void build_raw(const std::string& payload);
    // The payload bytes build() would append (for tests that alter them).
    static std::string payload(const Scripts& scripts, const PayloadSettings& settings = setup_settings());

    // Runs setup.exe with the driver steps (none: no driver) until it ends.
    SetupRun run(const std::vector<std::string>& steps, const std::vector<std::string>& env = {},
                 const std::vector<std::string>& args = {}, int seconds = 60);
    // Starts it and leaves it running; the caller waits for it.
    pid_t start(const std::vector<std::string>& steps, const std::vector<std::string>& env = {},
                const std::vector<std::string>& args = {});
    std::string out() const;
    std::string err() const;
    std::vector<std::string> environment(const std::vector<std::string>& extra) const;

private:
    ScratchDir dir_;
    std::filesystem::path exe_;
};

// True while the started program has not ended; stop_program ends it.
bool still_running(pid_t pid);
void stop_program(pid_t pid);

}  // namespace trellis_test
