// The trellis-ace command as a user runs it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/ace/md5.h"
#include "tests/ace/tool_fixture.h"

namespace fs = std::filesystem;
using namespace ace_test;

namespace {

Bytes file_bytes(const fs::path& p) {
    std::string s = trellis_test::read_file(p);
    return Bytes(s.begin(), s.end());
}

}  // namespace

// One chosen file from each archive is checked by digest after x, and the same archive then goes
// through t, so a good archive must satisfy both commands. Without the corpus the test is skipped
// instead of failing.
TEST_F(Tool, ExtractsTheRealArchivesToTheirSums) {
    if (!have_corpus()) GTEST_SKIP() << "the real archives (../shared/ace-corpus) are absent";
    struct Case {
        const char* archive;
        const char* file;
        const char* md5;
    } cases[] = {{"Patch.ace", "Patch.exe", "e84ddc0bac77a0ce3d7b9dd3bbdec971"},
                 {"ALCHT.ACE", "slots.crd", "6afcc1d678cf2fe095abc5590e3677ff"},
                 {"onefile.ace", "CHANGES.LOG", "ba6fdcc7376a3d91074b2b798142546c"},
                 {"ace_nested2.ace", "derp/b00/ace.txt", "088e0d46b57d5cc47b6f0384ae75bfb2"}};
    for (const Case& c : cases) {
        // Each archive unpacks into a folder bearing its own name, so Patch.ace gives
        // Patch.ace/Patch.exe. The directory and time checks after the loop look in these same
        // folders and depend on the extractions made here.
        const fs::path dest = scratch.path() / c.archive;
        fs::create_directories(dest);
        ToolRun r = run({"x", corpus(c.archive).string(), "-d", dest.string(), "-q"});
        EXPECT_EQ(r.code, 0) << c.archive << ": " << r.err;
        EXPECT_EQ(md5_hex(file_bytes(dest / c.file)), c.md5) << c.archive;
        EXPECT_EQ(run({"t", corpus(c.archive).string(), "-q"}).code, 0) << c.archive;
    }
    // Directories and file times come along.
    EXPECT_TRUE(fs::is_directory(scratch.path() / "ace_nested2.ace" / "derp" / "b00"));
    struct stat st;
    ASSERT_EQ(stat((scratch.path() / "Patch.ace" / "Patch.exe").c_str(), &st), 0);
    // DOS times carry no zone, so the date is compared in local time. tm_year counts from 1900 and
    // tm_mon from zero: 13 January 2001 arrives as 101, 0 and 13.
    struct tm tm;
    time_t t = st.st_mtime;
    localtime_r(&t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, 2001);
    EXPECT_EQ(tm.tm_mon + 1, 1);
    EXPECT_EQ(tm.tm_mday, 13);
}

// A password or an entry that overruns the archive is a data error, while a refused name ends in a
// mere warning. The message is looked for as a substring of stderr, so the text around it may
// change.
TEST_F(Tool, RefusesBadArchivesAndLeavesNothing) {
    if (!have_corpus()) GTEST_SKIP() << "the real archives (../shared/ace-corpus) are absent";
    struct Case {
        const char* archive;
        const char* message;
        int code;
    } cases[] = {{"passwd.ace", "Found passworded file. Decryption not supported.", EXIT_DATA_ERROR},
                 {"out_of_bounds.ace", "runs past the end of the archive", EXIT_DATA_ERROR},
                 {"dirtraversal1.ace", "refused", EXIT_WARNED}};
    for (const Case& c : cases) {
        // Deep enough that the climbing name would land inside the scratch folder if followed.
        const fs::path dest = scratch.path() / c.archive / "1/2/3/4/5/6/7/8";
        fs::create_directories(dest);
        ToolRun r = run({"x", corpus(c.archive).string(), "-d", dest.string()});
        EXPECT_EQ(r.code, c.code) << c.archive;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.archive << ": " << r.err;
        // count_files counts folders too, but not the one it starts from. The eight nested folders
        // made above are therefore the whole expected count, and a single extracted file or folder
        // would make it nine.
        EXPECT_EQ(count_files(scratch.path() / c.archive), 8u) << c.archive << " left files behind";
    }
    EXPECT_EQ(run({"t", corpus("passwd.ace").string()}).code, EXIT_DATA_ERROR);
}

// Seven unsafe names come first and one good name last, so the good file can only appear if the
// command carries on after every refusal. The names mix both slash styles, drive letters with and
// without a root, and climbs hidden behind a leading folder.
TEST_F(Tool, RefusesEachUnsafeNameAndStillExtractsTheRest) {
    const char* unsafe[] = {"..\\up.txt", "a\\..\\..\\up2.txt", "C:\\drive.txt", "c:rel.txt",
                            "\\root.txt", "/abs.txt", "a/../../up3.txt"};
    // In a solid archive entries share decoder history, so passing over a refused entry must not
    // upset the ones behind it. Both kinds are built to cover that.
    for (bool solid : {false, true}) {
        Bytes a = main_header(solid ? 0x8000 : 0);
        for (const char* name : unsafe) {
            Bytes e = stored_entry(name, to_bytes("evil"));
            a.insert(a.end(), e.begin(), e.end());
        }
        Bytes good = stored_entry("safe\\kept.txt", to_bytes("kept"));
        a.insert(a.end(), good.begin(), good.end());
        const fs::path root = scratch.path() / (solid ? "solid" : "plain");
        const fs::path dest = root / "in" / "deeper";
        fs::create_directories(dest);
        const fs::path archive = root / "unsafe.ace";
        trellis_test::write_file(archive, std::string(a.begin(), a.end()));
        ToolRun r = run({"x", archive.string(), "-d", dest.string()});
        EXPECT_EQ(r.code, EXIT_WARNED);
        for (const char* name : unsafe) EXPECT_NE(r.err.find(std::string(name) + ": refused"), std::string::npos) << name;
        EXPECT_EQ(trellis_test::read_file(dest / "safe" / "kept.txt"), "kept");
        // Only the archive, the two folders, the safe folder and its file exist.
        EXPECT_EQ(count_files(root), 5u);
    }
}

TEST_F(Tool, UsageErrorsHaveTheirOwnExitCode) {
    // In order: no command, an unknown command, no archive, -d without its folder, nothing to add,
    // an option that t does not take, and one argument too many. The test makes no a.ace, so
    // getting the usage code and not the open error shows that arguments are judged before the
    // archive is opened.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"z", "a.ace"}, {"l"}, {"x", "a.ace", "-d"}, {"a", "a.ace"}, {"t", "a.ace", "-m0"}, {"l", "a", "b"}};
    for (const auto& args : cases) {
        ToolRun r = run(args);
        // args[0] must not be touched for the first case, whose list is empty.
        EXPECT_EQ(r.code, EXIT_USAGE_ERROR) << (args.empty() ? "" : args[0]);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
    // Help that was asked for is a success and goes to stdout, whereas the usage text after a
    // mistake goes to stderr.
    ToolRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("trellis-ace"), std::string::npos);
    EXPECT_EQ(run({"t", (scratch.path() / "missing.ace").string()}).code, EXIT_OPEN_ERROR);
}

// One source tree is packed under several option sets, and every archive must pass t, extract to
// the same contents and list its names.
TEST_F(Tool, CreatedArchivesComeBackThroughTestAndExtract) {
    const fs::path src = scratch.path() / "src";
    fs::create_directories(src / "sub" / "deeper");
    fs::create_directories(src / "empty-dir");
    fs::create_directories(src / "many");
    // The fixed seed makes the noise and the text the same on every run, so a failure can be
    // repeated.
    std::mt19937 rng(17);
    // Both this and the text below are larger than 1 << 20 bytes, so packing them runs past one
    // window. One hardly compresses and the other compresses well.
    std::string noise(1500000, 0);
    for (auto& c : noise) c = static_cast<char>(rng());
    std::string text;
    while (text.size() < 1300000) text += "A line of text number " + std::to_string(rng() % 5000) + "\n";
    trellis_test::write_file(src / "noise.bin", noise);
    trellis_test::write_file(src / "sub" / "text.txt", text);
    trellis_test::write_file(src / "sub" / "deeper" / "one", "1");
    trellis_test::write_file(src / "empty", "");
    // Real binary data over a window long, and many small files.
    fs::copy_file(tool, src / "tool.bin");
    // Sizes run from 0 for f0 to 1043 for f149, and the fill letter cycles through the alphabet,
    // so neighbouring files differ in both.
    for (int i = 0; i < 150; ++i)
        trellis_test::write_file(src / "many" / ("f" + std::to_string(i)), std::string(static_cast<size_t>(i * 7), char('a' + i % 26)));
    // An even second, as DOS times have two-second steps.
    const time_t when = 1700000000;
    struct timespec ts[2] = {{when, 0}, {when, 0}};
    utimensat(AT_FDCWD, (src / "sub" / "text.txt").c_str(), ts, 0);

    // The empty set takes the command's defaults; the others pair the -m and -s switches.
    const std::vector<std::vector<std::string>> options = {{}, {"-m0"}, {"-m1", "-s-"}, {"-m0", "-s-"}, {"-m1", "-s"}};
    int round = 0;
    for (const auto& opt : options) {
        const fs::path archive = scratch.path() / ("r" + std::to_string(round) + ".ace");
        // The increment belongs here, after the archive name has used the number, so r0.ace goes
        // with out0 and r1.ace with out1.
        const fs::path dest = scratch.path() / ("out" + std::to_string(round++));
        std::vector<std::string> args = {"a", archive.string(), "-q"};
        args.insert(args.end(), opt.begin(), opt.end());
        args.push_back(src.string());
        ToolRun a = run(args);
        // A fatal check, because everything after it in the round needs this archive.
        ASSERT_EQ(a.code, 0) << a.err;
        EXPECT_EQ(run({"t", archive.string(), "-q"}).code, 0);
        fs::create_directories(dest);
        ToolRun x = run({"x", archive.string(), "-d", dest.string(), "-q"});
        ASSERT_EQ(x.code, 0) << x.err;
        // Names are relative: the absolute source path keeps no root.
        const fs::path back = dest / src.relative_path();
        EXPECT_EQ(trellis_test::read_file(back / "noise.bin"), noise);
        EXPECT_EQ(trellis_test::read_file(back / "sub" / "text.txt"), text);
        EXPECT_EQ(trellis_test::read_file(back / "sub" / "deeper" / "one"), "1");
        EXPECT_TRUE(fs::exists(back / "empty"));
        EXPECT_EQ(trellis_test::read_file(back / "tool.bin"), trellis_test::read_file(tool));
        // Every seventh file is sampled, 22 in all from f0 to f147, and only its size is compared.
        for (int i = 0; i < 150; i += 7)
            EXPECT_EQ(trellis_test::read_file(back / "many" / ("f" + std::to_string(i))).size(), static_cast<size_t>(i * 7));
        EXPECT_TRUE(fs::is_directory(back / "empty-dir"));
        struct stat st;
        ASSERT_EQ(stat((back / "sub" / "text.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, when);
        ToolRun l = run({"l", archive.string()});
        EXPECT_EQ(l.code, 0);
        EXPECT_NE(l.out.find("sub\\text.txt"), std::string::npos);
    }
}

TEST_F(Tool, ArchiveAmongItsOwnInputsIsLeftOut) {
    const fs::path src = scratch.path() / "src";
    fs::create_directories(src);
    trellis_test::write_file(src / "a.txt", std::string(5000, 'a'));
    const fs::path archive = src / "self.ace";
    // The archive lies inside the folder being packed. In the second round it already exists when
    // the command starts, so a finished archive must be left out as well as one still being made.
    for (int round = 0; round < 2; ++round) ASSERT_EQ(run({"a", archive.string(), "-q", src.string()}).code, 0);
    ToolRun l = run({"l", archive.string(), "-q"});
    EXPECT_EQ(l.code, 0);
    EXPECT_NE(l.out.find("a.txt"), std::string::npos);
    // The whole listing is searched, so self.ace may not be mentioned anywhere in it.
    EXPECT_EQ(l.out.find("self.ace"), std::string::npos) << l.out;
}

// Both damaged versions are cut from the intact bytes held in memory, so the second does not
// inherit the damage of the first.
TEST_F(Tool, DamagedArchiveFailsTheTest) {
    const fs::path src = scratch.path() / "f.txt";
    std::string text;
    for (int i = 0; i < 3000; ++i) text += "entry text " + std::to_string(i) + "\n";
    trellis_test::write_file(src, text);
    const fs::path archive = scratch.path() / "f.ace";
    ASSERT_EQ(run({"a", archive.string(), "-q", src.string()}).code, 0);
    std::string bytes = trellis_test::read_file(archive);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {{"truncated", bytes.substr(0, bytes.size() - 100)},
                 {"flipped data bit", bytes.substr(0, bytes.size() / 2) + char(bytes[bytes.size() / 2] ^ 4) +
                                          bytes.substr(bytes.size() / 2 + 1)}};
    for (const Case& c : cases) {
        trellis_test::write_file(archive, c.bytes);
        EXPECT_EQ(run({"t", archive.string(), "-q"}).code, EXIT_DATA_ERROR) << c.what;
    }
}
