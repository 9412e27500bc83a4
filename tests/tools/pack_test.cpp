// trellis-pack as a packager runs it: manifests it refuses and where it says the fault is,
// folders it cannot pack, the same bytes for the same inputs, and an installer whose payload
// the installer's own readers find and decode back into the packed files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ace/ace.h"
#include "ace/writer.h"
#include "installer/settings.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::run_program;
using trellis_test::write_file;

namespace {

// TRELLIS_BIN_DIR lets the tests run the packer of another build. If it is unset, or the folder
// holds no trellis-pack, the path fixed at compile time is used, because an empty path does not
// exist either.
std::string pack_tool() {
    const char* bin = std::getenv("TRELLIS_BIN_DIR");
    fs::path p = bin ? fs::path(bin) / "trellis-pack" : fs::path();
    return fs::exists(p) ? p.string() : std::string(TRELLIS_PACK_TOOL);
}

// Plain text is enough, since the packer copies the program in front of the payload and the tests
// do not start the result.
const char kStub[] = "#!/bin/sh\necho this stands in for the installer program\n";

// Holds all seven record kinds spread over two packages, and leaves some optional fields out. The
// settings strings expected in TheInstallerFindsItsSettingsAndDecodesEveryPackage are derived from
// it, so a change here has to be made there too. Single-quoted TOML strings keep their backslashes
// as they are.
const char kManifest[] = R"([installer]
application   = "Tool"
version       = "1.0"
title         = "Tool 1.0 Setup"
default_path  = 'C:\APPS\TOOL'
scripts       = "pages"
ask_config    = false

[[package]]
description = "Program files"
files       = "core"

  [[package.folder]]
  title     = "Tool"
  location  = "<WP_DESKTOP>"
  object_id = "<TOOL_FOLDER>"

  [[package.program]]
  title     = "Tool"
  program   = '%INSTALLPATH%\TOOL.EXE'
  location  = "<TOOL_FOLDER>"
  object_id = "<TOOL_PROGRAM>"
  setup     = "STARTUPDIR=%INSTALLPATH%"

  [[package.config_line]]
  line = 'DEVICE=%INSTALLPATH%\TOOL.SYS'

  [[package.config_set]]
  name  = "TOOLDIR"
  value = "%INSTALLPATH%"
  mode  = 1

[[package]]
description = "Documentation"
files       = "docs"

  [[package.shadow]]
  title    = "Tool manual"
  target   = '%INSTALLPATH%\DOCS\MANUAL.TXT'
  location = "<TOOL_FOLDER>"

  [[package.object]]
  title    = "Tool web site"
  class    = "WPUrl"
  location = "<TOOL_FOLDER>"

  [[package.config_path]]
  name  = "HELP"
  value = '%INSTALLPATH%\DOCS'
)";

void set_mtime(const fs::path& p, std::int64_t t) {
    // lutimes sets the time of a link itself and not of its target. Both entries, access and
    // modification, get whole seconds.
    struct timeval tv[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(lutimes(p.c_str(), tv), 0) << p;
}

class Pack : public ::testing::Test {
protected:
    void SetUp() override {
        root = scratch.path();
        fs::create_directories(root / "pages");
        fs::create_directories(root / "core" / "bin");
        // A folder without files has to become an entry too, so the archive cannot be built from
        // file names alone.
        fs::create_directories(root / "core" / "empty");
        fs::create_directories(root / "docs");
        write_file(root / "pages" / "page1.cmd", "/* welcome */\r\nsay 'hi'\r\n");
        write_file(root / "pages" / "LICENSE.TXT", "Use it well.\r\n");
        // A long run of one character, next to helper.dll with bytes that hardly repeat, gives the
        // packer both easy and hard data.
        write_file(root / "core" / "TOOL.EXE", std::string(70000, 'x') + "tool program");
        write_file(root / "core" / "bin" / "helper.dll", binary_bytes(5000));
        write_file(root / "core" / "README", "");
        write_file(root / "docs" / "MANUAL.TXT", "How to use the tool.\n");
        // Without the owner's write permission the file is packed with the read-only attribute,
        // bit 0x01.
        fs::permissions(root / "core" / "README", fs::perms::owner_read | fs::perms::group_read);
        write_file(root / "stub", kStub);
        write_file(root / "tool.toml", kManifest);
        // Fixed, even times (DOS times count in two-second steps), one per file.
        std::int64_t t = 1700000000;
        // Runs after all files are written, because creating a file changes the time of its
        // folder. The files get different times, 3600 seconds apart, so an entry carrying another
        // file's time is noticed.
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
            set_mtime(it->path(), t += 3600);
    }

    // A fixed seed gives the same bytes in each run, which the comparisons of whole installers
    // need. The unsigned product wraps around by definition, and the top byte is taken because the
    // low bits of such a generator repeat quickly.
    static std::string binary_bytes(std::size_t n) {
        std::string s(n, '\0');
        std::uint32_t x = 12345;
        for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
        return s;
    }

    // The manifest is named relative to root and comes before the other arguments. Entries of
    // `env` have the form NAME=value.
    trellis_test::ProgramRun pack(const std::vector<std::string>& extra, const std::vector<std::string>& env = {},
                                  const std::string& manifest = "tool.toml") {
        std::vector<std::string> argv{pack_tool(), (root / manifest).string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run_program(argv, env);
    }
    // Names the stub explicitly, so the result does not depend on an installer program lying
    // beside the packer.
    trellis_test::ProgramRun pack_to(const fs::path& out, const std::vector<std::string>& env = {}) {
        return pack({"-o", out.string(), "--stub", (root / "stub").string()}, env);
    }

    trellis_test::ScratchDir scratch;
    fs::path root;
};

// ---------------------------------------------------------------- manifests it refuses

struct ManifestCase {
    // Becomes part of the test name, so it has to be unique and made of letters and digits.
    const char* name;
    std::string manifest;
    const char* place;     // "LINE:COLUMN" the message must start with
    const char* fragment;  // and a piece of what it must say
};

const char kHead[] = "[installer]\napplication = \"Tool\"\nversion = \"1.0\"\ntitle = \"Tool Setup\"\n"
                     "default_path = 'C:\\TOOL'\nscripts = \"pages\"\n";
const char kPackage[] = "[[package]]\ndescription = \"Core\"\nfiles = \"core\"\n";

// `from` has to occur in kHead, or replace throws. The first match is replaced, and replacing a
// whole line with nothing moves the later lines up by one.
std::string head_with(const std::string& from, const std::string& to) {
    std::string s = kHead;
    s.replace(s.find(from), from.size(), to);
    return s;
}

std::string many_lines_header() {
    // 33 lines of 1000 characters pass the 32384-byte limit with the 33rd.
    std::string s = std::string(kHead) + kPackage;
    for (int i = 0; i < 33; ++i) s += "[[package.config_line]]\nline = \"" + std::string(1000, 'A' + i % 26) + "\"\n";
    return s;
}

std::string twenty_packages() {
    std::string s = kHead;
    for (int i = 0; i < 20; ++i) s += kPackage;
    return s;
}

const std::vector<ManifestCase>& manifest_cases() {
    // A bad value is reported at its key and a missing one at the table it belongs in. For the
    // syntax error, "version = " fills ten columns, so the absent value is at 7:11. In
    // "[[package.shortcut]]" the unknown name starts behind ten characters, at 10:11. The long
    // path has 3 + 257 = 260 characters, one above the limit of 259.
    static const std::vector<ManifestCase> cases = {
        {"TomlSyntax", std::string(kHead) + "version = \n", "7:11", "7:11"},
        {"UnknownInstallerKey", std::string(kHead) + "titel = \"x\"\n" + kPackage, "7:1", "unknown key \"titel\""},
        {"UnknownPackageKey", std::string(kHead) + kPackage + "descripton = \"x\"\n", "10:1",
         "unknown key \"descripton\" in [[package]]"},
        {"UnknownRecordKey", std::string(kHead) + kPackage + "[[package.program]]\ntitle = \"T\"\nprogram = \"T.EXE\"\n"
                                                             "location = \"<WP_DESKTOP>\"\nicon_file = \"T.ICO\"\n",
         "14:1", "unknown key \"icon_file\" in [[package.program]]"},
        {"UnknownRecordKind", std::string(kHead) + kPackage + "[[package.shortcut]]\ntitle = \"T\"\n", "10:11",
         "unknown key \"shortcut\""},
        {"UnknownTable", std::string(kHead) + kPackage + "[options]\nx = 1\n", "10:2", "unknown table \"options\""},
        {"MissingRequired", head_with("title = \"Tool Setup\"\n", "") + kPackage, "1:1", "needs title"},
        {"MissingRecordField", std::string(kHead) + kPackage + "[[package.shadow]]\ntitle = \"T\"\nlocation = \"<X>\"\n",
         "10:1", "needs target"},
        {"NoPackage", kHead, "1:1", "no [[package]]"},
        {"WrongType", head_with("version = \"1.0\"", "version = 1.0") + kPackage, "3:1", "must be a text"},
        {"FlagNotBoolean", std::string(kHead) + "ask_desktop = \"no\"\n" + kPackage, "7:1", "true or false"},
        {"DashInVersion", head_with("\"1.0\"", "\"1.0-beta\"") + kPackage, "3:1", "\"-\""},
        {"TildeInDescription", std::string(kHead) + "[[package]]\ndescription = \"Core ~ files\"\nfiles = \"core\"\n",
         "8:1", "\"~\""},
        {"CommaInRecord", std::string(kHead) + kPackage + "[[package.config_line]]\nline = \"DEVICE=A.SYS,B\"\n",
         "11:1", "\",\""},
        {"LineBreak", head_with("\"Tool Setup\"", "\"Tool\\nSetup\"") + kPackage, "4:1", "a line feed (LF)"},
        {"QuoteInTitle", head_with("\"Tool Setup\"", "'Tool \"1\" Setup'") + kPackage, "4:1", "double quote"},
        {"NoDriveInPath", head_with("'C:\\TOOL'", "'\\TOOL'") + kPackage, "5:1", "drive letter"},
        {"PathTooLong", head_with("'C:\\TOOL'", "'C:\\" + std::string(257, 'T') + "'") + kPackage, "5:1", "259"},
        {"ModeNotADigit", std::string(kHead) + kPackage + "[[package.config_set]]\nname = \"A\"\nvalue = \"B\"\nmode = 12\n",
         "13:1", "digit"},
        {"ScriptsWithoutPage1", head_with("\"pages\"", "\"docs\"") + kPackage, "6:1", "page1.cmd"},
        {"MissingFolder", std::string(kHead) + "[[package]]\ndescription = \"Core\"\nfiles = \"nowhere\"\n", "9:1",
         "no folder"},
        {"TwentyPackages", twenty_packages(), "64:1", "at most 19 packages"},
        {"HeaderTooLong", many_lines_header(), "75:1", "32384"},
        {"RecordsNotTables", std::string(kHead) + "[[package]]\ndescription = \"C\"\nfiles = \"core\"\nfolder = \"x\"\n",
         "10:1", "[[package.folder]]"},
    };
    return cases;
}

// Found by GoogleTest when it prints the parameter. A failure then shows the case name and not a
// manifest that may be 33000 characters long.
void PrintTo(const ManifestCase& c, std::ostream* os) { *os << c.name; }

class ManifestErrors : public Pack, public ::testing::WithParamInterface<ManifestCase> {};

TEST_P(ManifestErrors, AreRefusedWithTheirLineAndColumn) {
    const ManifestCase& c = GetParam();
    // Written beside the usual folders, so "pages" and "core" are found and the mistake under test
    // is the one reported.
    write_file(root / "bad.toml", c.manifest);
    fs::path out = root / "out.exe";
    auto r = pack({"-o", out.string(), "--stub", (root / "stub").string()}, {}, "bad.toml");
    EXPECT_EQ(r.code, 1) << r.err;
    const std::string at = (root / "bad.toml").string() + ":" + c.place + ": ";
    // rfind from position 0 matches at the start alone, so the message must begin with the place
    // and have nothing in front of it.
    EXPECT_EQ(r.err.rfind(at, 0), 0u) << "expected at " << at << "\n" << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
    // A refused manifest may not leave a half-written output behind either.
    EXPECT_FALSE(fs::exists(root / "out.exe.part"));
}

INSTANTIATE_TEST_SUITE_P(Pack, ManifestErrors, ::testing::ValuesIn(manifest_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pack, ReportsEveryProblemOfAManifestInFileOrder) {
    write_file(root / "bad.toml", head_with("\"1.0\"", "\"1-0\"") + "ask_config = 1\n" + kPackage + "colour = 2\n");
    auto r = pack({"-o", (root / "o").string(), "--stub", (root / "stub").string()}, {}, "bad.toml");
    EXPECT_EQ(r.code, 1);
    std::size_t version = r.err.find(":3:1: version"), flag = r.err.find(":7:1: ask_config"),
                colour = r.err.find(":11:1: unknown key \"colour\"");
    ASSERT_NE(version, std::string::npos) << r.err;
    ASSERT_NE(flag, std::string::npos) << r.err;
    ASSERT_NE(colour, std::string::npos) << r.err;
    EXPECT_LT(version, flag);
    EXPECT_LT(flag, colour);
}

// Describes both a decoded entry and the one expected from the host folder, so expect_same can
// compare them field by field. The time is in DOS form, and a folder has empty data.
struct Entry {
    std::string data;
    std::uint32_t time;
    std::uint32_t attributes;
};
// Declared ahead because the link test needs it before the reading functions are defined.
std::map<std::string, Entry> decode_archive(int package);

// ---------------------------------------------------------------- folders it cannot pack

TEST_F(Pack, RefusesNamesTheInstalledFilesCouldNotHave) {
    // These names are legal on the host, where a colon, a backslash and a question mark are
    // ordinary characters, but could not be created on the target system.
    struct Case {
        const char* name;
        int code;
        const char* fragment;
    };
    const Case cases[] = {
        {"C:AUTOEXEC.BAT", 1, "a colon"},
        {"dir\\file.txt", 1, "a backslash"},
        {"what?.txt", 1, "* ? \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(root / "core" / c.name, "x");
        auto r = pack_to(root / "out.exe");
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(root / "out.exe"));
        // Removed again, so the next run meets one bad name and the message can be matched to it.
        fs::remove(root / "core" / c.name);
    }
}

TEST_F(Pack, RefusesNamesThatDifferOnlyInLetterCase) {
    // Needs a host file system that tells letter case apart; otherwise this would overwrite
    // TOOL.EXE and no clash would exist.
    write_file(root / "core" / "tool.exe", "another");
    auto r = pack_to(root / "out.exe");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("\"TOOL.EXE\" and \"tool.exe\" differ only in letter case"), std::string::npos) << r.err;
}

TEST_F(Pack, RefusesALinkLoopAndADanglingLink) {
    // The target is relative to the link's folder, so "up" leads from core/bin back to core. A
    // walk that followed it unchecked would go through bin/up/bin/up without end.
    fs::create_directory_symlink("..", root / "core" / "bin" / "up");
    auto r = pack_to(root / "out.exe");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("symbolic link loop"), std::string::npos) << r.err;
    // Taken away first, so the second message can come from the dangling link alone.
    fs::remove(root / "core" / "bin" / "up");
    fs::create_symlink(root / "gone", root / "core" / "dangling");
    r = pack_to(root / "out.exe");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("symbolic link to nothing"), std::string::npos) << r.err;
}

TEST_F(Pack, FilesBehindLinksArePackedAsFiles) {
    fs::create_symlink(root / "docs" / "MANUAL.TXT", root / "core" / "MANUAL.TXT");
    auto r = pack_to(root / "out.exe");
    ASSERT_EQ(r.code, 0) << r.err;
    // The readers keep the opened file and the settings in globals. The file has to be opened and
    // its header loaded before decode_archive can locate a package.
    ASSERT_TRUE(open_own_file((root / "out.exe").c_str()));
    ASSERT_TRUE(load_header());
    // Package 1 is the first in the manifest, here core. Number 0 belongs to the scripts folder.
    auto core = decode_archive(1);
    // Checked before the lookups below, because operator[] would quietly add an empty entry for a
    // missing name.
    ASSERT_TRUE(core.count("MANUAL.TXT"));
    EXPECT_EQ(core["MANUAL.TXT"].data, read_file(root / "docs" / "MANUAL.TXT"));
    EXPECT_EQ(core["MANUAL.TXT"].attributes, 0x20u);
}

// ---------------------------------------------------------------- command line and I/O

TEST_F(Pack, CommandLineMistakesAreBadInput) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                                 // nothing at all
        {"tool.toml"},                                      // no output
        {"tool.toml", "-o"},                                // output without its path
        {"tool.toml", "second.toml", "-o", "x"},            // two manifests
        {"tool.toml", "-o", "x", "--compress=9"},           // unknown option
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{pack_tool()};
        // The known manifest alone becomes a full path. second.toml does not exist, and exit code
        // 1 rather than 2 shows that the arguments are refused before files are read.
        for (const auto& a : args) argv.push_back(a == "tool.toml" ? (root / a).string() : a);
        auto r = run_program(argv);
        EXPECT_EQ(r.code, 1) << testing::PrintToString(args) << r.err;
        EXPECT_NE(r.err.find("usage: trellis-pack"), std::string::npos) << r.err;
    }
}

TEST_F(Pack, ReadAndWriteFailuresAreIoErrors) {
    // Exit code 2 is for files that cannot be read or written, and 1 for input that is wrong in
    // itself.
    auto r = pack_to(root / "no" / "such" / "folder" / "out.exe");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("Cannot create"), std::string::npos) << r.err;
    r = pack({"-o", (root / "out.exe").string(), "--stub", (root / "nostub").string()});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("no installer program"), std::string::npos) << r.err;
    r = pack({"-o", (root / "out.exe").string(), "--stub", (root / "stub").string()}, {}, "missing.toml");
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_FALSE(fs::exists(root / "out.exe"));
}

TEST_F(Pack, TheDefaultStubIsTheInstallerBesideThePacker) {
    fs::create_directories(root / "bin");
    // The packer looks beside its own program file, so it has to be copied next to a marked
    // trellis-setup. The original's folder may hold a real installer.
    fs::copy_file(pack_tool(), root / "bin" / "trellis-pack");
    fs::permissions(root / "bin" / "trellis-pack", fs::perms::owner_all);
    write_file(root / "bin" / "trellis-setup", "beside the packer\n");
    auto r = run_program({(root / "bin" / "trellis-pack").string(), (root / "tool.toml").string(), "-o",
                          (root / "out.exe").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_file(root / "out.exe").rfind("beside the packer\n", 0), 0u);
    // The whole mode is compared, 755, since the installer has to be executable for everyone but
    // writable by its owner alone.
    EXPECT_TRUE(fs::status(root / "out.exe").permissions() == (fs::perms::owner_all | fs::perms::group_read |
                                                                fs::perms::group_exec | fs::perms::others_read |
                                                                fs::perms::others_exec));
}

TEST_F(Pack, SaysWhatItWroteUnlessQuiet) {
    auto r = pack_to(root / "out.exe");
    ASSERT_EQ(r.code, 0) << r.err;
    // Files: page1.cmd, LICENSE.TXT, TOOL.EXE, helper.dll, README, MANUAL.TXT.
    std::uintmax_t in = 0;
    // Adds up the packed folders alone. The stub and the manifest also lie in root but are not
    // part of the input size.
    for (const char* d : {"pages", "core", "docs"})
        for (auto it = fs::recursive_directory_iterator(root / d); it != fs::recursive_directory_iterator(); ++it)
            if (it->is_regular_file()) in += it->file_size();
    // 25 + 14 + 70012 + 5000 + 0 + 21 bytes. This guards the number written out in the message
    // below, so a changed test file fails here first.
    EXPECT_EQ(in, 75072u);
    // Compared up to the opening bracket, which leaves the text behind it free. 75072 bytes are
    // about 0.07 MB and appear rounded as 0.1.
    EXPECT_EQ(r.out.rfind("trellis-pack: " + (root / "out.exe").string() + ": 2 packages, 6 files, 75072 bytes in (0.1 MB), " +
                              std::to_string(fs::file_size(root / "out.exe")) + " bytes out (",
                          0),
              0u)
        << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_EQ(r.err, "");  // no terminal, no progress line
    r = pack({"-q", "-o", (root / "quiet.exe").string(), "--stub", (root / "stub").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(Pack, HelpDocumentsEveryKeyAndTheExitCodes) {
    auto r = run_program({pack_tool(), "--help"});
    ASSERT_EQ(r.code, 0);
    // A key or option added to the packer belongs in this list too, or its absence from the help
    // goes unnoticed.
    for (const char* text :
         {"[installer]", "application", "version", "title", "default_path", "scripts", "ask_overwrite", "ask_desktop",
          "ask_config", "[[package]]", "description", "files", "[[package.folder]]", "[[package.program]]",
          "[[package.shadow]]", "[[package.object]]", "[[package.config_line]]", "[[package.config_set]]",
          "[[package.config_path]]", "icon", "location", "object_id", "setup", "program", "target", "class", "line",
          "name", "value", "mode", "SOURCE_DATE_EPOCH", "--stub", "-q", "exit status", "32384", "19 packages"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

// ---------------------------------------------------------------- the same bytes

std::int64_t mtime_of(const fs::path& p) {
    struct stat st;
    // lstat matches lutimes in set_mtime: both work on the link itself. A path that cannot be read
    // gives -1.
    return lstat(p.c_str(), &st) == 0 ? st.st_mtime : -1;
}

TEST_F(Pack, TheSameInputsGiveTheSameBytes) {
    ASSERT_EQ(pack_to(root / "one.exe").code, 0);
    // A second tree with the same files, written in the opposite order and at another moment,
    // so that only their contents and times are the same.
    fs::path copy = root / "copy";
    std::vector<fs::path> paths;
    for (const char* d : {"pages", "core", "docs"})
        for (auto it = fs::recursive_directory_iterator(root / d); it != fs::recursive_directory_iterator(); ++it)
            paths.push_back(fs::relative(it->path(), root));
    // Sorting through reverse iterators puts the names in descending order, so files come before
    // the folder that holds them.
    std::sort(paths.rbegin(), paths.rend());
    for (const fs::path& p : paths) {
        // Needed because of that order: the parent does not exist yet when its first file is
        // copied.
        fs::create_directories((copy / p).parent_path());
        if (fs::is_directory(root / p)) fs::create_directories(copy / p);
        else fs::copy_file(root / p, copy / p);
        // Permissions end up in the attributes, so README has to be read-only in the copy as well.
        fs::permissions(copy / p, fs::status(root / p).permissions());
    }
    // A separate pass once everything is in place, because each file copied into a folder would
    // change the folder's time again.
    for (const fs::path& p : paths) set_mtime(copy / p, mtime_of(root / p));
    // The manifest gets a new time and lies at another path. Neither may show up in the output.
    write_file(copy / "tool.toml", kManifest);
    auto r = run_program({pack_tool(), (copy / "tool.toml").string(), "-o", (root / "two.exe").string(), "--stub",
                          (root / "stub").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
    EXPECT_TRUE(read_file(root / "one.exe") == read_file(root / "two.exe"));
    // The run itself changes nothing either.
    ASSERT_EQ(pack_to(root / "three.exe").code, 0);
    EXPECT_TRUE(read_file(root / "one.exe") == read_file(root / "three.exe"));
}

TEST_F(Pack, ChangedTimesChangeTheOutputUnlessClampedBySourceDateEpoch) {
    // Earlier than all file times, which start at 1700003600, so each of them is clamped to this
    // one value.
    const std::string epoch = "SOURCE_DATE_EPOCH=1600000000";
    ASSERT_EQ(pack_to(root / "plain1.exe").code, 0);
    ASSERT_EQ(pack_to(root / "clamped1.exe", {epoch}).code, 0);
    // A file and a folder both get later times. They still lie after the epoch, so the clamped
    // output must not change while the plain one does.
    set_mtime(root / "core" / "TOOL.EXE", 1800000000);
    set_mtime(root / "core" / "bin", 1800000002);
    ASSERT_EQ(pack_to(root / "plain2.exe").code, 0);
    ASSERT_EQ(pack_to(root / "clamped2.exe", {epoch}).code, 0);
    EXPECT_NE(read_file(root / "plain1.exe"), read_file(root / "plain2.exe"));
    EXPECT_EQ(read_file(root / "clamped1.exe"), read_file(root / "clamped2.exe"));
    auto r = pack_to(root / "bad.exe", {"SOURCE_DATE_EPOCH=yesterday"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH"), std::string::npos);
}

TEST_F(Pack, AnInstallerWrittenIntoItsOwnFolderIsNotPackedAgain) {
    ASSERT_EQ(pack_to(root / "core" / "setup.exe").code, 0);
    // Read before the second run replaces the file. That run finds setup.exe in core and would
    // otherwise pack it, giving a larger installer each time.
    std::string first = read_file(root / "core" / "setup.exe");
    ASSERT_EQ(pack_to(root / "core" / "setup.exe").code, 0);
    EXPECT_EQ(read_file(root / "core" / "setup.exe"), first);
}

// ---------------------------------------------------------------- read back by the installer

std::map<std::string, Entry> decode_archive(int package) {
    // Comes first because it sets archive_start, archive_length and archive_file_count, which are
    // used below.
    locate_archive(package);
    std::map<std::string, Entry> entries;
    ace_select_archive(own_file, archive_start, archive_length);
    // Clears an error left by an earlier archive, so each package is judged by itself.
    extract_error = 0;
    EXPECT_TRUE(ace_engine_start());
    EXPECT_TRUE(archive_open());
    std::vector<std::string> order;
    while (read_next_header()) {
        // Other kinds of header hold no file, so they are neither listed nor counted.
        if (ace_header.header_type != ACE_FILE_HEADER) continue;
        Entry e{std::string(), ace_header.file_time, ace_header.attributes};
        std::string name = ace_header.entry_name;
        // Bit 0x10 marks a folder, which has no data to decode and no checksum to compare.
        if (!(ace_header.attributes & 0x10)) {
            start_entry();
            // A block length of 0 ends the entry. An empty file such as README ends at the first
            // call and keeps empty data.
            for (std::size_t n; (n = decode_block(ace_buffers.output, ACE_OUTPUT_BLOCK)) > 0;)
                e.data.append(reinterpret_cast<char*>(ace_buffers.output), n);
            // Meaningful after the last block, when the checksum covers the whole file.
            EXPECT_EQ(ace_entry_crc(), ace_header.file_crc) << name;
        }
        // The map would merge two entries of the same name. The list keeps both, so the count
        // below notices a duplicate.
        order.push_back(name);
        entries[name] = e;
    }
    ace_engine_end();
    ace_stream_close();
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << testing::PrintToString(order);
    EXPECT_EQ(static_cast<long>(order.size()), archive_file_count);
    return entries;
}

// What the archive must hold for a host folder: every file and folder under it.
std::map<std::string, Entry> expected_entries(const fs::path& folder) {
    std::map<std::string, Entry> out;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string name = fs::relative(it->path(), folder).string();
        // Names in the archive use backslashes: core/bin/helper.dll is expected as bin\helper.dll.
        std::replace(name.begin(), name.end(), '/', '\\');
        struct stat st;
        stat(it->path().c_str(), &st);
        std::uint32_t a = it->is_directory() ? 0x10u : 0x20u;
        // README, without the owner's write permission, becomes 0x20 + 0x01 = 0x21, and an
        // ordinary folder is 0x10.
        if (!(st.st_mode & S_IWUSR)) a |= 0x01u;
        out[name] = Entry{it->is_directory() ? std::string() : read_file(it->path()),
                          ace_dos_time_from_unix(st.st_mtime), a};
    }
    return out;
}

void expect_same(const std::map<std::string, Entry>& got, const std::map<std::string, Entry>& want) {
    std::vector<std::string> got_names, want_names;
    for (const auto& [n, e] : got) got_names.push_back(n);
    for (const auto& [n, e] : want) want_names.push_back(n);
    // Stops here if the names differ, because at() would throw for a missing one. ASSERT leaves
    // this function but not the calling test.
    ASSERT_EQ(got_names, want_names);
    for (const auto& [n, e] : want) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(got.at(n).data == e.data);
        EXPECT_EQ(got.at(n).time, e.time);
        EXPECT_EQ(got.at(n).attributes, e.attributes);
    }
}

// A field that was not found is null, which a std::string cannot be built from. The placeholder
// makes the comparison fail with a readable message.
std::string text(const char* field) { return field ? field : "(absent)"; }

TEST_F(Pack, TheInstallerFindsItsSettingsAndDecodesEveryPackage) {
    auto r = pack_to(root / "out.exe");
    ASSERT_EQ(r.code, 0) << r.err;
    std::string file = read_file(root / "out.exe");
    ASSERT_EQ(file.rfind(kStub, 0), 0u);  // the program comes first, unchanged
    ASSERT_TRUE(open_own_file((root / "out.exe").c_str()));
    ASSERT_TRUE(load_header());
    const InstallerSettings& s = installer_settings;
    EXPECT_EQ(text(s.application), "Tool");
    EXPECT_EQ(text(s.version), "1.0");
    EXPECT_EQ(text(s.title), "Tool 1.0 Setup");
    EXPECT_EQ(text(s.default_path), "C:\\APPS\\TOOL");
    // Each record starts with its package number, and fields left out of the manifest keep their
    // commas. That is why two commas stand behind the title here and one at the end.
    EXPECT_EQ(text(s.desktop_folders), "1,Tool,,<WP_DESKTOP>,<TOOL_FOLDER>,");
    EXPECT_EQ(text(s.desktop_programs),
              "1,Tool,%INSTALLPATH%\\TOOL.EXE,,<TOOL_FOLDER>,<TOOL_PROGRAM>,STARTUPDIR=%INSTALLPATH%");
    EXPECT_EQ(text(s.desktop_shadows), "2,Tool manual,%INSTALLPATH%\\DOCS\\MANUAL.TXT,<TOOL_FOLDER>,");
    EXPECT_EQ(text(s.desktop_objects), "2,Tool web site,WPUrl,<TOOL_FOLDER>,,");
    EXPECT_EQ(text(s.config_set_entries), "1,TOOLDIR,%INSTALLPATH%,1");
    EXPECT_EQ(text(s.config_path_entries), "2,HELP,%INSTALLPATH%\\DOCS");
    EXPECT_EQ(text(s.config_lines), "1,DEVICE=%INSTALLPATH%\\TOOL.SYS");
    // Not set in the manifest, so this is the default. ask_config is the one flag switched off
    // there.
    EXPECT_EQ(text(s.ask_desktop), "yes");
    EXPECT_EQ(text(s.ask_config), "no");
    EXPECT_EQ(text(s.ask_overwrite), "yes");
    // Counts the scripts folder as package 0, ahead of the two from the manifest.
    EXPECT_EQ(s.package_count, 3);
    EXPECT_EQ(text(s.package_descriptions[1]), "Program files");
    EXPECT_EQ(text(s.package_descriptions[2]), "Documentation");
    const char* folders[] = {"pages", "core", "docs"};
    // Reads the packages out of order to show that finding one does not depend on having read
    // those before it.
    for (int k : {2, 0, 1}) {
        SCOPED_TRACE(k);
        expect_same(decode_archive(k), expected_entries(root / folders[k]));
    }
}

TEST_F(Pack, NineteenPackagesAreEachFoundInTheirPlace) {
    std::string m = kHead;
    for (int k = 1; k <= 19; ++k) {
        fs::create_directories(root / ("p" + std::to_string(k)));
        // File counts whose digits would lengthen the package number if the locator let them.
        for (int f = 0; f < k % 4 + 1; ++f)
            write_file(root / ("p" + std::to_string(k)) / ("f" + std::to_string(f)), "package " + std::to_string(k));
        m += "[[package]]\ndescription = \"Package " + std::to_string(k) + "\"\nfiles = \"p" + std::to_string(k) + "\"\n";
    }
    write_file(root / "many.toml", m);
    auto r = pack({"-o", (root / "many.exe").string(), "--stub", (root / "stub").string()}, {}, "many.toml");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(open_own_file((root / "many.exe").c_str()));
    ASSERT_TRUE(load_header());
    // The nineteen packages of the manifest and the scripts folder as number 0.
    EXPECT_EQ(installer_settings.package_count, 20);
    // Mixes one and two digits, out of order. Package 1 must not be confused with 10, 13 or 19,
    // which start with the same digit.
    for (int k : {1, 19, 13, 10, 3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(text(installer_settings.package_descriptions[k]), "Package " + std::to_string(k));
        expect_same(decode_archive(k), expected_entries(root / ("p" + std::to_string(k))));
    }
}

}  // namespace
