/*
 * Supplies the installer tests with sample payloads and stands in for the person answering message
 * boxes. use_payload builds the payload bytes, puts filler ahead of them and passes them to
 * use_as_own_file, which writes the file and leaves it open in own_file for the installer code to
 * search. Messages go to a handler that is installed before any test runs.
 */
#include "tests/installer/payload_fixture.h"

#include "installer/markers.h"
#include "installer/settings.h"

#include "installer/install_state.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace trellis_test {

// Stays in force across tests until answer_messages_with changes it.
static int answer = 0;

std::vector<ShownMessage>& shown_messages() {
    // Created on first use, so it is ready no matter in which order the static objects of the
    // program are set up.
    static std::vector<ShownMessage> all;
    return all;
}

void answer_messages_with(int a) { answer = a; }

static int take_message(const char* title, ULONG flags, const char* text, void*) {
    shown_messages().push_back({title, flags, text});
    std::fprintf(stderr, "[%s] %s\n", title, text);
    return answer;
}

// The variable exists only for its initializer, which runs during static initialization.
[[maybe_unused]] static const bool message_handler_installed = [] {
    set_installer_message_handler(take_message, nullptr);
    return true;
}();

PayloadSettings sample_settings() {
    PayloadSettings s;
    s.application = "Tool";
    s.version = "1.0";
    s.title = "Tool Setup";
    s.default_path = "C:\\APPS\\TOOL";
    s.ask_desktop = "yes";
    s.ask_config = "yes";
    s.ask_overwrite = "yes";
    return s;
}

// Package k has k + 1 files, so a mixed-up package shows in its count, and its archive text is 21
// bytes long while k has one digit.
std::vector<PayloadPackage> sample_packages(int count) {
    std::vector<PayloadPackage> packages;
    for (int k = 0; k < count; ++k) {
        PayloadPackage p;
        p.description = "Package " + std::to_string(k);
        p.file_count = static_cast<std::uint32_t>(k + 1);
        std::string body = "archive of package " + std::to_string(k) + ";";
        p.archive.assign(body.begin(), body.end());
        packages.push_back(std::move(p));
    }
    return packages;
}

void use_as_own_file(const ScratchDir& dir, const std::string& bytes) {
    // Each call writes the same file name, so a handle from an earlier call is closed first.
    if (own_file) std::fclose(own_file);
    auto path = dir.path() / "installer.exe";
    write_file(path, bytes);
    own_file = std::fopen(path.c_str(), "rb");
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_NE(own_file, nullptr);
}

std::string payload_bytes(const PayloadSettings& s, const std::vector<PayloadPackage>& packages) {
    std::vector<unsigned char> out;
    std::string error;
    EXPECT_TRUE(build_payload(s, packages, out, &error)) << error;
    return std::string(out.begin(), out.end());
}

void use_payload(const ScratchDir& dir, std::size_t filler, const PayloadSettings& s,
                 const std::vector<PayloadPackage>& packages) {
    use_as_own_file(dir, std::string(filler, 'x') + payload_bytes(s, packages));
}

// The markers are decoded at run time so that their plain bytes are not literals in the test
// program. The copy stops at the first NUL, so a marker holding one would come out short.
static std::string decoded(const char* code) {
    char* m = decode_marker(code);
    std::string r(m);
    std::free(m);
    return r;
}

std::string header_marker() { return decoded(HEADER_MARKER_CODE); }
std::string archive_marker() { return decoded(ARCHIVE_MARKER_CODE); }

}  // namespace trellis_test
