/*
 * Tests both ends of the payload: the writer that lays settings and archives out behind a program,
 * and load_header, which finds the marker in own_file and splits the text after it into
 * installer_settings. Some tests send built payloads through both, others feed raw headers that
 * the writer would refuse, or files cut at each byte. own_file and installer_settings are globals
 * that last from one pass to the next, so most loops swap the file and clear the settings before
 * loading.
 */
#include "installer/install_state.h"
#include "installer/markers.h"
#include "installer/settings.h"
#include "tests/installer/payload_fixture.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace trellis_test;

namespace {

// Keeps a field that was never reached apart from one that is present but empty.
std::string str(const char* p) { return p ? p : "(absent)"; }

TEST(PayloadWriter, RefusesWhatTheHeaderCannotCarry) {
    struct Case { const char* what; void (*spoil)(PayloadSettings&, std::vector<PayloadPackage>&); const char* says; };
    // "-" separates fields and "~" ends the header, so neither can be carried inside a value. The
    // list with a NUL is built with an explicit length, because a plain literal would stop at the
    // NUL. The 32384 letters fill the whole limit by themselves, so the other fields push the
    // header over it, and the long path has 3 + 257 = 260 characters, one too many.
    const Case cases[] = {
        {"dash in version", [](PayloadSettings& s, auto&) { s.version = "1.0-beta"; }, "version contains \"-\""},
        {"tilde in title", [](PayloadSettings& s, auto&) { s.title = "A~B"; }, "title contains \"~\""},
        {"NUL in a list", [](PayloadSettings& s, auto&) { s.config_lines = std::string("1,A\0B", 5); }, "config_lines contains a NUL"},
        {"dash in a description", [](PayloadSettings&, auto& p) { p[1].description = "x-y"; }, "description of package 1"},
        {"CR in the title", [](PayloadSettings& s, auto&) { s.title = "A\rB"; }, "title contains a carriage return (CR), which the installer header cannot carry: \"A\\rB\""},
        {"LF in a desktop list", [](PayloadSettings& s, auto&) { s.desktop_programs = "1,T,T.EXE\n<FileInst>,X,,,,"; },
         "desktop_programs contains a line feed (LF)"},
        {"CR LF in a CONFIG.SYS list", [](PayloadSettings& s, auto&) { s.config_lines = "1,A\r\nDEVICE=X"; },
         "config_lines contains a carriage return (CR)"},
        {"LF in a path list", [](PayloadSettings& s, auto&) { s.config_path_entries = "1,LIBPATH,C:\\A\n"; },
         "config_path_entries contains a line feed (LF)"},
        {"LF in a description", [](PayloadSettings&, auto& p) { p[2].description = "two\nlines"; },
         "description of package 2 contains a line feed (LF)"},
        {"21 packages", [](PayloadSettings&, auto& p) { p = sample_packages(21); }, "at most 20 packages"},
        {"header too long", [](PayloadSettings& s, auto&) { s.config_lines.assign(32384, 'a'); }, "at most 32384 bytes"},
        {"default path too long", [](PayloadSettings& s, auto&) { s.default_path = "C:\\" + std::string(257, 'd'); },
         "at most 259"},
    };
    for (const auto& c : cases) {
        // Each case starts from settings that are valid, so the one spoiled value is the only
        // reason to refuse.
        PayloadSettings s = sample_settings();
        auto packages = sample_packages(3);
        c.spoil(s, packages);
        std::vector<unsigned char> out;
        std::string error;
        EXPECT_FALSE(build_payload(s, packages, out, &error)) << c.what;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
}

// Puts the bytes after the third byte, so the copy lies inside the archive and not at its start.
void bury(std::vector<unsigned char>& archive, const std::string& bytes) {
    archive.insert(archive.begin() + 3, bytes.begin(), bytes.end());
}

TEST(PayloadWriter, RefusesMarkersMetAheadOfTheirPlace) {
    // The installer takes each marker's first occurrence from the start of its file.
    struct Case { const char* what; void (*spoil)(std::vector<PayloadPackage>&); const char* says; };
    // A null "says" means the build must succeed. Twelve packages are needed so that the markers
    // of 10 and 11 exist. The marker of package 10 begins with that of package 1, but inside
    // package 1's archive it comes after the real marker 1, so only package 10 would be found in
    // the wrong place.
    const Case cases[] = {
        {"a description holding package 1's marker",
         [](auto& p) { p[0].description = "x" + archive_marker() + "1"; }, "package 1 occurs inside the header"},
        {"package 0's archive holding package 2's marker",
         [](auto& p) { bury(p[0].archive, archive_marker() + "2"); }, "package 2 occurs inside the archive of package 0"},
        {"package 1's archive holding package 10's marker",
         [](auto& p) { bury(p[1].archive, archive_marker() + "10"); }, "package 10 occurs inside the archive of package 1"},
        // Copies behind the real ones are never met: these are fine.
        {"an archive holding the header marker", [](auto& p) { bury(p[2].archive, header_marker()); }, nullptr},
        {"an archive holding earlier markers",
         [](auto& p) { bury(p[11].archive, archive_marker() + "1" + archive_marker() + "11"); }, nullptr},
    };
    for (const auto& c : cases) {
        auto packages = sample_packages(12);
        c.spoil(packages);
        std::vector<unsigned char> out;
        std::string error;
        EXPECT_EQ(build_payload(sample_settings(), packages, out, &error), c.says == nullptr) << c.what << ": " << error;
        if (c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        }
    }
    // The program the payload goes behind is checked too.
    ScratchDir dir;
    // "MZ program " is 11 bytes long, which is the offset the error has to name. A refused build
    // must not leave an output file either.
    for (std::string marker : {header_marker(), archive_marker() + "0"}) {
        auto stub = dir.path() / "stub.exe", out = dir.path() / "setup.exe";
        write_file(stub, "MZ program " + marker + " more code");
        std::string error;
        EXPECT_FALSE(write_installer(stub.string(), out.string(), sample_settings(), sample_packages(2), &error));
        EXPECT_NE(error.find("inside the installer program at byte 11"), std::string::npos) << error;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(PayloadWriter, LaysOutHeaderThenArchivesInOrder) {
    auto packages = sample_packages(2);
    std::string bytes = payload_bytes(sample_settings(), packages);
    // The eight dashes after the path enclose seven empty fields, which makes the package count
    // field 14, counting from 0. In " 1-21~" come the file count and the archive length. The blank
    // before them matters: without it, package 1 with 2 files would read as the marker of package
    // 12.
    std::string expected = header_marker() + "Tool-1.0-Tool Setup-C:\\APPS\\TOOL--------yes-yes-yes-2-Package 0-Package 1~" +
                           archive_marker() + "0" + " 1-21~archive of package 0;" +
                           archive_marker() + "1" + " 2-21~archive of package 1;";
    EXPECT_EQ(bytes, expected);
}

TEST(LoadHeader, FillsTheSettingsFromABuiltPayload) {
    ScratchDir dir;
    PayloadSettings s = sample_settings();
    s.desktop_programs = "1,Tool,%INSTALLPATH%\\TOOL.EXE,,<WP_DESKTOP>,<TOOL>,";
    s.config_lines = "1,DEVICE=X";
    use_payload(dir, 1000, s, sample_packages(3));
    ASSERT_TRUE(load_header());
    const InstallerSettings& h = installer_settings;
    EXPECT_EQ(str(h.application), "Tool");
    EXPECT_EQ(str(h.version), "1.0");
    EXPECT_EQ(str(h.title), "Tool Setup");
    EXPECT_EQ(str(h.default_path), "C:\\APPS\\TOOL");
    EXPECT_EQ(str(h.desktop_folders), "");  // empty, not absent
    EXPECT_EQ(str(h.desktop_programs), s.desktop_programs);
    EXPECT_EQ(str(h.config_lines), "1,DEVICE=X");
    EXPECT_EQ(str(h.ask_overwrite), "yes");
    EXPECT_EQ(h.package_count, 3);
    EXPECT_EQ(str(h.package_descriptions[0]), "Package 0");
    EXPECT_EQ(str(h.package_descriptions[2]), "Package 2");
    // The slot after the last description must be null, not an empty string.
    EXPECT_EQ(h.package_descriptions[3], nullptr);
}

// The lengths lie on and next to multiples of 256 and 4096, where a reader working in blocks could
// lose or repeat a byte. Checking the last description as well shows that the fields behind the
// long one are still split correctly.
TEST(LoadHeader, FieldsOfEveryLengthRoundTrip) {
    for (std::size_t length : {0u, 1u, 255u, 256u, 257u, 511u, 4095u, 4096u, 32000u}) {
        ScratchDir dir;
        // Without this, values from the previous pass could satisfy the checks.
        clear_installer_settings();
        PayloadSettings s = sample_settings();
        s.desktop_objects.assign(length, 'o');
        use_payload(dir, 300, s, sample_packages(2));
        ASSERT_TRUE(load_header()) << length;
        EXPECT_EQ(str(installer_settings.desktop_objects), s.desktop_objects) << length;
        EXPECT_EQ(str(installer_settings.package_descriptions[1]), "Package 1") << length;
    }
}

TEST(LoadHeader, SeparatorsInRawHeadersShiftFields) {
    // These headers skip the writer, which would refuse the dashes. In "App-1.0-beta-Title~" the
    // version ends at "1.0", "beta" becomes the title and "Title" moves on to the default path.
    // Without a "~" only fields closed by a dash are taken, so "Title" in "App-1.0-Title" stays
    // absent.
    struct Case { std::string header; bool complete; int index; std::string value; };
    // index: 1 version, 2 title, 14 the count (value as decimal), 15 first description.
    const Case cases[] = {
        {"App-1.0-beta-Title~", true, 2, "beta"},       // a dash in a version splits it
        {"App-1.0-beta-Title~", true, 3, "Title"},
        {"App--Title~", true, 1, ""},                   // two separators: empty setting
        {"App~", true, 1, "(absent)"},                  // too short: the rest stays absent
        {"App-1.0-Title", false, 1, "1.0"},             // no "~": incomplete, ended fields read
        {"App-1.0-Title", false, 2, "(absent)"},
        {"App-1.0-" + std::string(60, '-') + "no end", false, 1, "1.0"},  // more fields than room, no "~"
        {"a-b-c-d-e-f-g-h-i-j-k-l-m-n-  2x-P0-P1~", true, 14, "2"},
        {"a-b-c-d-e-f-g-h-i-j-k-l-m-n-2-P0-P1~rest", true, 16, "P1"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        clear_installer_settings();
        use_as_own_file(dir, "stub" + header_marker() + c.header);
        EXPECT_EQ(load_header(), c.complete) << c.header;
        std::string got;
        if (c.index == 14) got = std::to_string(installer_settings.package_count);
        else if (c.index >= 15) got = str(installer_settings.package_descriptions[c.index - 15]);
        else {
            // Only indexes 0 to 3 are mapped here, so a new case has to use one of those, 14 for
            // the count, or 15 and up for descriptions.
            char* fields[] = {installer_settings.application, installer_settings.version, installer_settings.title,
                              installer_settings.default_path};
            got = str(fields[c.index]);
        }
        EXPECT_EQ(got, c.value) << c.header << " field " << c.index;
    }
}

TEST(LoadHeader, TildeMustLieWithinTheBuffer) {
    // The header counts from the byte after the marker; its "~" may be byte 32384.
    for (auto [length, complete] : {std::pair{std::size_t{32384}, true}, std::pair{std::size_t{32385}, false}}) {
        ScratchDir dir;
        clear_installer_settings();
        // "App-" and "~" take 5 bytes and the letters fill the rest, so the "~" is exactly the
        // last byte of the given length.
        std::string header = "App-" + std::string(length - 5, 'v') + "~";
        ASSERT_EQ(header.size(), length);
        use_as_own_file(dir, header_marker() + header + "trailing");
        EXPECT_EQ(load_header(), complete) << length;
    }
}

// The marker has 13 bytes. With 243 bytes of filler it ends on byte 255, just inside the first
// step, and with 244 its last byte is the first of the next one. 499 and 500 do the same at 512.
TEST(LoadHeader, MarkerIsFoundAcrossEveryWindowBoundary) {
    // Offsets around the 256-byte steps of the search, the marker straddling each of them.
    for (std::size_t filler : {0u, 243u, 244u, 250u, 255u, 256u, 499u, 500u, 511u, 512u, 767u, 1020u}) {
        ScratchDir dir;
        clear_installer_settings();
        use_payload(dir, filler, sample_settings(), sample_packages(1));
        std::string m = header_marker();
        // The result is the offset of the marker's first byte. load_header then searches by
        // itself, so it must not matter where this search left the file.
        EXPECT_EQ(find_marker(m.data(), m.size()), static_cast<long>(filler)) << filler;
        EXPECT_TRUE(load_header()) << filler;
        EXPECT_EQ(str(installer_settings.title), "Tool Setup") << filler;
    }
}

TEST(LoadHeader, NearMissesBeforeTheMarkerAreSkipped) {
    // Filler made of the marker's own beginnings, so that every window holds partial matches.
    std::string m = header_marker();
    // The longest beginning is 12 bytes, all of the marker but its last byte. A search that
    // skipped too far after such a partial match would run past the real start.
    for (std::size_t prefix : {1u, 5u, 12u}) {
        std::string filler;
        while (filler.size() < 1500) filler += m.substr(0, prefix);
        ScratchDir dir;
        use_as_own_file(dir, filler + m + "App~");
        EXPECT_EQ(find_marker(m.data(), m.size()), static_cast<long>(filler.size())) << prefix;
    }
}

TEST(LoadHeader, FindsNothingOfAMarkerCutShort) {
    std::string m = header_marker();
    // Runs from no marker byte up to all but the last; each must give -1, as a partial match at
    // the end of the file is no match.
    for (std::size_t keep = 0; keep < m.size(); ++keep) {
        ScratchDir dir;
        use_as_own_file(dir, std::string(300, 'x') + m.substr(0, keep));
        EXPECT_EQ(find_marker(m.data(), m.size()), -1) << keep;
    }
}

TEST(LoadHeaderDeath, MissingMarkerEndsWithCode2) {
    ScratchDir dir;
    use_as_own_file(dir, std::string(2000, 'x'));
    // The call ends the process, so it runs in a child. The text can be matched because the
    // fixture's handler prints messages to stderr.
    EXPECT_EXIT(load_header(), testing::ExitedWithCode(2), "Could not find Selfinstaller header in executable.");
}

TEST(LoadHeaderDeath, PayloadCutShortAtEveryByteNeverCrashes) {
    std::string full = "stub" + payload_bytes(sample_settings(), sample_packages(1));
    std::size_t marker_end = 4 + HEADER_MARKER_LENGTH;
    std::size_t tilde = full.find('~');
    // cut is the number of bytes kept, and the marker ends after 4 + 13 = 17. Below that the
    // program exits with code 2, from 17 up to tilde the header is incomplete and load_header
    // returns false, and only tilde + 1 includes the "~" itself.
    for (std::size_t cut = 0; cut <= tilde + 1; ++cut) {
        ScratchDir dir;
        clear_installer_settings();
        use_as_own_file(dir, full.substr(0, cut));
        if (cut < marker_end)
            EXPECT_EXIT(load_header(), testing::ExitedWithCode(2), "Selfinstaller header") << cut;
        else
            EXPECT_EQ(load_header(), cut > tilde) << cut;
    }
}

TEST(LoadHeaderDeath, RefusesMoreThanTheRecordHolds) {
    // Fourteen fields, so that the next text is the package count.
    std::string fixed = "a-b-c-d-e-f-g-h-i-j-k-l-m-n-";
    std::string descriptions;
    for (int k = 0; k < 21; ++k) descriptions += "-P" + std::to_string(k);
    struct Case { std::string header; const char* says; };
    // Code 3 stands for a header that was found but does not fit, unlike code 2 for a missing
    // marker. The second case has a single description, so the count alone is enough to be
    // refused.
    const Case cases[] = {
        {fixed + "21" + descriptions + "~", "more than 20 packages"},
        {fixed + "25-P0~", "more than 20 packages"},
        {"a-b-c-C:\\" + std::string(257, 'd') + "-e~", "longer than 259 characters"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        use_as_own_file(dir, header_marker() + c.header);
        EXPECT_EXIT(load_header(), testing::ExitedWithCode(3), c.says);
    }
    // 20 descriptions and a 259-character path are still fine.
    ScratchDir dir;
    // Cuts off the last description, leaving P0 to P19. The path below has 3 + 256 = 259
    // characters, exactly the limit.
    std::string twenty = descriptions.substr(0, descriptions.rfind("-P20"));
    use_as_own_file(dir, header_marker() + "a-b-c-C:\\" + std::string(256, 'd') + "-e-f-g-h-i-j-k-l-m-n-20" + twenty + "~");
    EXPECT_TRUE(load_header());
    EXPECT_EQ(str(installer_settings.package_descriptions[19]), "P19");
}

TEST(PayloadWriter, PlainMarkersDoNotOccurInTheProgramAheadOfThePayload) {
    // This test program links the installer library, so it stands in for the installer stub.
    ScratchDir dir;
    auto out = dir.path() / "setup.exe";
    std::string error;
    ASSERT_TRUE(write_installer("/proc/self/exe", out.string(), sample_settings(), sample_packages(2), &error)) << error;
    std::string stub = read_file("/proc/self/exe");
    ASSERT_GT(stub.size(), 0u);
    if (own_file) std::fclose(own_file);
    ASSERT_TRUE(open_own_file(out.c_str()));
    std::string h = header_marker(), a = archive_marker() + "0";
    // The first match lies directly behind the program, which proves that the program holds no
    // plain copy of the header marker. The archive marker must come later still, as the header
    // lies in between.
    EXPECT_EQ(find_marker(h.data(), h.size()), static_cast<long>(stub.size()));
    EXPECT_GT(find_marker(a.data(), a.size()), static_cast<long>(stub.size()));
    ASSERT_TRUE(load_header());
    EXPECT_EQ(installer_settings.package_count, 2);
    // The written installer must be runnable by its owner, and no ".part" file may stay behind.
    EXPECT_NE(std::filesystem::status(out).permissions() & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
    EXPECT_FALSE(std::filesystem::exists(out.string() + ".part"));
}

TEST(OwnFile, FallsBackToTheRunningProgram) {
    if (own_file) std::fclose(own_file);
    own_file = nullptr;
    ScratchDir dir;
    // One name does not exist and the other is a folder, which fopen on Linux can open for
    // reading, so a successful open alone does not prove a usable file.
    for (std::string name : {std::string("no-such-program-in-this-folder"), dir.path().string()}) {
        ASSERT_TRUE(open_own_file(name.c_str())) << name;
        std::fseek(own_file, 0, SEEK_END);
        // The file size serves to recognize the running program.
        EXPECT_EQ(std::ftell(own_file), static_cast<long>(read_file("/proc/self/exe").size())) << name;
        std::fclose(own_file);
        // Other tests close own_file whenever it is not null, so a closed handle left here would
        // be closed twice.
        own_file = nullptr;
    }
}

}  // namespace
