// Builds payload files on a scratch folder and makes them the installer's own file.
#pragma once
#include "installer/payload_writer.h"
#include "tests/support/test_support.h"

#include <string>
#include <vector>

namespace trellis_test {

PayloadSettings sample_settings();
std::vector<PayloadPackage> sample_packages(int count);

// Raw bytes become the own file.
void use_as_own_file(const ScratchDir& dir, const std::string& bytes);
// filler bytes (no marker in them) then the payload built from the settings and packages.
void use_payload(const ScratchDir& dir, std::size_t filler, const PayloadSettings& s,
                 const std::vector<PayloadPackage>& packages);
std::string payload_bytes(const PayloadSettings& s, const std::vector<PayloadPackage>& packages);
std::string header_marker();

// Every installer message box of the test process, answered with `answer`; also
// printed to stderr so that death tests can match the text.
struct ShownMessage { std::string title; unsigned long flags; std::string text; };
std::vector<ShownMessage>& shown_messages();
void answer_messages_with(int answer);
std::string archive_marker();

}  // namespace trellis_test
