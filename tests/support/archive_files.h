// Small ACE archives and REXX texts for tests (link trellis_ace where it is used).
#pragma once
#include "ace/writer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace trellis_test {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

// An archive of (name, text) entries, written with the default options.
inline std::vector<unsigned char> ace_archive_of(const NamedTexts& files) {
    std::vector<AceWriterEntry> entries;
    for (const auto& [name, text] : files) {
        AceWriterEntry e;
        e.name = name;
        e.bytes.assign(text.begin(), text.end());
        entries.push_back(std::move(e));
    }
    std::vector<unsigned char> out;
    EXPECT_EQ(ace_write_archive_memory(out, entries, AceWriterOptions{}), ACE_WRITE_OK);
    return out;
}

// Lines each ended by CR LF, as the installer's scripts are written.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace trellis_test
