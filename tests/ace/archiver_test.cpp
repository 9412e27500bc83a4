// trellis-ace as people use an archiver: existing files, questions, updates, names,
// messages and exit codes.
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "ace/writer.h"
#include "tests/ace/tool_fixture.h"

using namespace ace_test;

namespace {

// Built from the range, so zero bytes inside an archive survive.
std::string bytes_text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// An archive of stored entries made by hand, so that names and flags the writer would
// refuse can be tried.
std::string hand_archive(const std::vector<std::pair<std::string, std::string>>& entries, uint16_t main_flags = 0) {
    // Passes the flags explicitly: the default here is 0, not the 0x8000 that main_header uses by
    // itself.
    Bytes a = main_header(main_flags);
    for (const auto& [name, data] : entries) {
        Bytes e = stored_entry(name, to_bytes(data));
        a.insert(a.end(), e.begin(), e.end());
    }
    return bytes_text(a);
}

// The archive with one bit of its last entry's data flipped: that entry fails its CRC.
std::string damaged_last(const std::string& archive) {
    std::string d = archive;
    // Changes the third byte from the end, so the last entry needs at least three bytes of data.
    // "new contents" becomes "new conte~ts". The headers stay intact, and only the data's CRC
    // fails.
    d[d.size() - 3] ^= 0x10;
    return d;
}

// Counts the files directly in `dir` whose name contains ".trellis", the mark by which these tests
// recognise temporary files. Subfolders are not searched.
size_t leftovers(const fs::path& dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".trellis") != std::string::npos) ++n;
    return n;
}

}  // namespace

// With -o the tool may replace files without asking, so keep.txt can survive only if the new data
// is checked before it takes the old file's place. The good entry in front shows that a bad one
// does not undo the others.
TEST_F(Tool, ADamagedEntryNeverHarmsTheFileAlreadyThere) {
    const fs::path dest = scratch.path() / "out";
    fs::create_directories(dest);
    trellis_test::write_file(dest / "keep.txt", "the user's own file");
    const fs::path archive = scratch.path() / "d.ace";
    trellis_test::write_file(archive, damaged_last(hand_archive({{"fine.txt", "fine"}, {"keep.txt", "new contents"}})));
    ToolRun r = run({"x", archive.string(), "-d", dest.string(), "-o"});
    EXPECT_EQ(r.code, EXIT_DATA_ERROR) << r.err;
    EXPECT_NE(r.err.find("keep.txt: CRC error"), std::string::npos) << r.err;
    EXPECT_EQ(trellis_test::read_file(dest / "keep.txt"), "the user's own file");
    EXPECT_EQ(trellis_test::read_file(dest / "fine.txt"), "fine");
    // The rejected data must not stay behind under a temporary name either.
    EXPECT_EQ(leftovers(dest), 0u);
}

TEST_F(Tool, AnInterruptedExtractionLeavesNoTornFile) {
    // One stored entry of 200 MB: decoding it takes long enough to be interrupted mid-write.
    const fs::path big = scratch.path() / "big.bin";
    {
        std::FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_TRUE(f);
        // One MiB, written 200 times: 209,715,200 bytes.
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 200; ++i) std::fwrite(block.data(), 1, block.size(), f);
        std::fclose(f);
    }
    AceWriterEntry e;
    e.name = "big.bin";
    e.host_path = big.string();
    AceWriterOptions o;
    o.method = 0;
    const fs::path archive = scratch.path() / "big.ace";
    ASSERT_EQ(ace_write_archive_file(archive.c_str(), {e}, o), ACE_WRITE_OK);
    // The archive holds the data now; removing the source frees the space for the extractions.
    fs::remove(big);
    const fs::path dest = scratch.path() / "out";
    fs::create_directories(dest);
    // Written once for both rounds: the second signal meets the same earlier file only if the
    // first round left it alone.
    trellis_test::write_file(dest / "big.bin", "earlier version");
    for (int sig : {SIGINT, SIGTERM}) {
        // Close-on-exec keeps the watch out of the tool started below, so it stays with the test
        // alone.
        int in = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(in, 0);
        // The watch is set before the fork, so the creation cannot slip by unseen. IN_CREATE
        // reports new names only; writing straight into the existing big.bin would not trigger it.
        inotify_add_watch(in, dest.c_str(), IN_CREATE);
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execl(tool.c_str(), tool.c_str(), "x", archive.c_str(), "-d", dest.c_str(), "-o", nullptr);
            // Reached only if execl fails. _exit ends the child at once, without running the test
            // program's exit handlers a second time.
            _exit(127);
        }
        char ev[4096];
        ASSERT_GT(read(in, ev, sizeof ev), 0);  // the temporary file appeared: the write is under way
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(in);
        // The tool has to die of the signal itself, not tidy up and exit with an ordinary code, so
        // that a calling shell can tell it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
        // The old contents show that the target is replaced only once the new data is complete.
        EXPECT_EQ(trellis_test::read_file(dest / "big.bin"), "earlier version") << "signal " << sig;
        EXPECT_EQ(leftovers(dest), 0u) << "signal " << sig;
    }
}

TEST_F(Tool, ExistingFilesAreReplacedOnlyWhenTheUserSaysSo) {
    const fs::path archive = scratch.path() / "q.ace";
    trellis_test::write_file(archive, hand_archive({{"a.txt", "A2"}, {"b.txt", "B2"}, {"c.txt", "C2"}}));
    // Gives each case its own folder with the same three old files, so no answer carries over into
    // the next case.
    auto fresh = [&](const char* name) {
        const fs::path dest = scratch.path() / name;
        fs::create_directories(dest);
        for (const char* f : {"a.txt", "b.txt", "c.txt"}) trellis_test::write_file(dest / f, "old");
        return dest;
    };
    // Each row lists the keys typed, the number of questions expected and the final contents of
    // the three files. In "never", n keeps a.txt and e keeps b.txt and ends the asking, so c.txt
    // brings no third prompt. In "quit", y replaces a.txt and q stops at b.txt with a code of its
    // own.
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> answers;
        int prompts;
        std::string a, b, c;
        int code;
    } cases[] = {
        {"yes no yes", {}, {"y", "n", "y"}, 3, "A2", "old", "C2", EXIT_WARNED},
        {"all", {}, {"a"}, 1, "A2", "B2", "C2", 0},
        {"never", {}, {"n", "e"}, 2, "old", "old", "old", EXIT_WARNED},
        {"quit", {}, {"y", "q"}, 2, "A2", "old", "old", EXIT_BROKEN_OFF},
        {"-o", {"-o"}, {}, 0, "A2", "B2", "C2", 0},
        {"-y", {"-y"}, {}, 0, "A2", "B2", "C2", 0},
        {"-n", {"-n"}, {}, 0, "old", "old", "old", EXIT_WARNED},
    };
    int round = 0;
    for (const Case& c : cases) {
        const fs::path dest = fresh(("t" + std::to_string(round++)).c_str());
        std::vector<std::string> args = {"x", archive.string(), "-d", dest.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The answers need a terminal; the check after the loop uses plain run() to see what
        // happens without one.
        TerminalRun r = run_on_terminal(args, c.answers);
        // The count matters as much as the files: it shows that "all" and "never" really stop the
        // questions, and that the options prevent them from the start.
        EXPECT_EQ(r.prompts, c.prompts) << c.what << "\n" << r.out;
        EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out;
        EXPECT_EQ(trellis_test::read_file(dest / "a.txt"), c.a) << c.what;
        EXPECT_EQ(trellis_test::read_file(dest / "b.txt"), c.b) << c.what;
        EXPECT_EQ(trellis_test::read_file(dest / "c.txt"), c.c) << c.what;
        EXPECT_EQ(leftovers(dest), 0u) << c.what;
    }
    // No terminal to ask and no option: existing files are kept, and it says so.
    const fs::path dest = fresh("plain");
    ToolRun r = run({"x", archive.string(), "-d", dest.string()});
    // Keeping a file counts as a warning, the same code that -n gives, so a calling script notices
    // that not everything was extracted.
    EXPECT_EQ(r.code, EXIT_WARNED);
    EXPECT_NE(r.err.find("a.txt: exists, kept"), std::string::npos) << r.err;
    EXPECT_EQ(trellis_test::read_file(dest / "a.txt"), "old");
}

TEST_F(Tool, NeverWritesOntoTheArchiveBeingRead) {
    const fs::path dir = scratch.path() / "self";
    fs::create_directories(dir);
    // One entry bears the archive's own name and is extracted into the archive's own folder, so
    // its target is the very file being read.
    const std::string bytes = hand_archive({{"self.ace", "not the archive"}, {"other.txt", "x"}});
    trellis_test::write_file(dir / "self.ace", bytes);
    // -o gives permission to overwrite, so nothing but the tool's own check for this case can
    // protect the archive.
    ToolRun r = run({"x", (dir / "self.ace").string(), "-d", dir.string(), "-o"});
    EXPECT_EQ(r.code, EXIT_WARNED) << r.err;
    EXPECT_NE(r.err.find("would overwrite the archive being read"), std::string::npos) << r.err;
    EXPECT_EQ(trellis_test::read_file(dir / "self.ace"), bytes);
    // Only the clashing entry is passed over; the one after it is still extracted.
    EXPECT_EQ(trellis_test::read_file(dir / "other.txt"), "x");
}

TEST_F(Tool, AddAddsAndReplacesFreshenAndDeleteKeepTheRest) {
    const fs::path src = scratch.path() / "src";
    fs::create_directories(src);
    auto put = [&](const char* name, const std::string& text, time_t when) {
        trellis_test::write_file(src / name, text);
        // Access and modification time are both set to fixed values, since -f compares times and
        // the test must not depend on the clock.
        struct timespec ts[2] = {{when, 0}, {when, 0}};
        utimensat(AT_FDCWD, (src / name).c_str(), ts, 0);
    };
    // Reads an archive back by extracting it with the tool into a new folder and mapping relative
    // paths to contents. The exit code must be 0 each time, including for the emptied archive at
    // the end.
    auto contents = [&](const fs::path& archive) {
        const fs::path out = scratch.path() / ("x" + std::to_string(rand()));
        fs::create_directories(out);
        EXPECT_EQ(run({"x", archive.string(), "-d", out.string(), "-q"}).code, 0);
        std::map<std::string, std::string> m;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file()) m[fs::relative(e.path(), out).string()] = trellis_test::read_file(e.path());
        return m;
    };
    put("one.txt", "one v1", 1600000000);
    put("two.txt", "two v1", 1600000000);
    const fs::path archive = scratch.path() / "u.ace";
    const std::string cwd = fs::current_path().string();
    // Files are named relative to the source folder, so the entries are called "one.txt" and not
    // by a full path. The working directory belongs to the whole process and is put back further
    // down.
    fs::current_path(src);
    ASSERT_EQ(run({"a", archive.string(), "-q", "one.txt", "two.txt"}).code, 0);
    // a: a new entry added, one replaced, the other kept.
    put("one.txt", "one v2", 1600000100);
    put("three.txt", "three v1", 1600000000);
    ASSERT_EQ(run({"a", archive.string(), "-q", "one.txt", "three.txt"}).code, 0);
    using M = std::map<std::string, std::string>;
    // The parentheses around M{...} are needed: the macro would otherwise take the commas inside
    // the braces as separators between its arguments.
    EXPECT_EQ(contents(archive), (M{{"one.txt", "one v2"}, {"two.txt", "two v1"}, {"three.txt", "three v1"}}));
    // -f: only entries the archive has, and only with newer files.
    put("two.txt", "two v0", 1500000000);
    // Newer than the stored entry (1600000200 against 1600000000), so it is taken. two.txt has
    // just been made older than its entry and must be passed over, and four.txt has no entry to
    // freshen.
    put("three.txt", "three v2", 1600000200);
    put("four.txt", "four", 1600000000);
    ASSERT_EQ(run({"a", archive.string(), "-q", "-f", "two.txt", "three.txt", "four.txt"}).code, 0);
    EXPECT_EQ(contents(archive), (M{{"one.txt", "one v2"}, {"two.txt", "two v1"}, {"three.txt", "three v2"}}));
    fs::current_path(cwd);
    // d: by name and wildcard, without regard to case; nothing matched leaves it alone.
    ASSERT_EQ(run({"d", archive.string(), "-q", "ONE.TXT"}).code, 0);
    EXPECT_EQ(contents(archive), (M{{"two.txt", "two v1"}, {"three.txt", "three v2"}}));
    // The whole archive is compared byte by byte, which also catches a rewrite that would leave
    // the same entries.
    const std::string before = trellis_test::read_file(archive);
    EXPECT_EQ(run({"d", archive.string(), "nothing*"}).code, EXIT_NOTHING_MATCHED);
    EXPECT_EQ(trellis_test::read_file(archive), before);
    // Matches both remaining names. An archive without entries must still be valid, which
    // contents() confirms by extracting it.
    ASSERT_EQ(run({"d", archive.string(), "-q", "t*"}).code, 0);
    EXPECT_TRUE(contents(archive).empty());
    // Looks beside the archive for ".tmp-" names, which would be left over from rewriting it.
    for (const auto& e : fs::directory_iterator(scratch.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

TEST_F(Tool, AddStoresNothingThatExtractWouldRefuse) {
    const fs::path src = scratch.path() / "src";
    // A legal folder name on this host that reads like a drive letter in an archive path.
    fs::create_directories(src / "c:");
    trellis_test::write_file(src / "a:b", "colon");
    trellis_test::write_file(src / "c:" / "in.txt", "under a drive-like folder");
    // The \t is a tab inside the name; the expected message below shows it as \x09.
    trellis_test::write_file(src / "tab\there", "control");
    trellis_test::write_file(src / "good.txt", "good");
    const fs::path archive = scratch.path() / "n.ace";
    const std::string cwd = fs::current_path().string();
    fs::current_path(src);
    ToolRun r = run({"a", archive.string(), "-q", "a:b", "c:", "tab\there", "good.txt"});
    fs::current_path(cwd);
    EXPECT_EQ(r.code, EXIT_WARNED) << r.err;
    EXPECT_NE(r.err.find("a:b: left out"), std::string::npos) << r.err;
    // The folder's name is "c:", and the message adds its own colon. The file inside must not be
    // stored either, as the count of one entry in the listing shows.
    EXPECT_NE(r.err.find("c:: left out"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("tab\\x09here: left out"), std::string::npos) << r.err;
    ToolRun l = run({"l", archive.string()});
    EXPECT_NE(l.out.find("good.txt"), std::string::npos);
    EXPECT_NE(l.out.find("1 entry,"), std::string::npos) << l.out;
    // What was stored extracts without a refusal.
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    EXPECT_EQ(run({"x", archive.string(), "-d", out.string(), "-q"}).code, 0);
}

TEST_F(Tool, ControlCharactersInNamesAreShownEscaped) {
    const fs::path archive = scratch.path() / "c.ace";
    // The first name holds an escape sequence that sets the title of many terminals: ESC ]0; up to
    // BEL. Printed raw, it would act on the user's terminal instead of being shown.
    trellis_test::write_file(archive, hand_archive({{"evil\x1b]0;title\x07.txt", "x"}, {"fine.txt", "y"}}));
    ToolRun l = run({"l", archive.string()});
    EXPECT_EQ(l.out.find('\x1b'), std::string::npos);
    EXPECT_NE(l.out.find("evil\\x1B]0;title\\x07.txt"), std::string::npos) << l.out;
    // Two stored entries of one byte each: 2 packed bytes for 2 plain ones give 100%.
    EXPECT_NE(l.out.find("2 entries, 2 bytes, 2 packed, ratio 100%"), std::string::npos) << l.out;
    const fs::path out = scratch.path() / "out";
    fs::create_directories(out);
    ToolRun x = run({"x", archive.string(), "-d", out.string()});
    // Listing such a name is allowed, extracting it is not. The refusal is a warning, so the run
    // continues.
    EXPECT_EQ(x.code, EXIT_WARNED);
    EXPECT_EQ(x.err.find('\x1b'), std::string::npos);
    EXPECT_NE(x.err.find("evil\\x1B]0;title\\x07.txt: refused: the name holds a control character"), std::string::npos)
        << x.err;
}

TEST_F(Tool, MessagesNameTheFileAndTheReason) {
    trellis_test::write_file(scratch.path() / "empty.ace", "");
    // Long enough not to count as empty or cut short, but with no archive header anywhere in it.
    trellis_test::write_file(scratch.path() / "text.ace", std::string(3000, 't'));
    fs::create_directories(scratch.path() / "folder.ace");
    struct Case {
        const char* file;
        const char* message;
        int code;
    } cases[] = {{"empty.ace", "empty.ace is empty, not an archive", EXIT_FATAL_ERROR},
                 {"text.ace", "text.ace is not an ACE archive", EXIT_FATAL_ERROR},
                 {"folder.ace", "folder.ace is a directory, not an archive", EXIT_OPEN_ERROR},
                 {"missing.ace", "cannot open", EXIT_OPEN_ERROR}};
    // Listing, testing and extracting must agree on message and code for each bad file.
    for (const Case& c : cases)
        for (const char* cmd : {"l", "t", "x"}) {
            ToolRun r = run({cmd, (scratch.path() / c.file).string(), "-q"});
            EXPECT_EQ(r.code, c.code) << cmd << " " << c.file;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << cmd << " " << c.file << ": " << r.err;
            // This general text must not appear along with, or in place of, the message that names
            // the file.
            EXPECT_EQ(r.err.find("Invalid embedded archive file."), std::string::npos) << r.err;
        }
    // An unreadable input names itself and the reason, and nothing is written.
    ToolRun a = run({"a", (scratch.path() / "new.ace").string(), (scratch.path() / "no-such-file").string()});
    EXPECT_EQ(a.code, EXIT_OPEN_ERROR);
    EXPECT_NE(a.err.find("no-such-file: No such file or directory"), std::string::npos) << a.err;
    // A failed input must not leave an archive behind, not even an empty one.
    EXPECT_FALSE(fs::exists(scratch.path() / "new.ace"));
    // An input over 4 GiB is refused before anything is packed (a sparse file costs nothing).
    const fs::path huge = scratch.path() / "huge.bin";
    { std::FILE* f = std::fopen(huge.c_str(), "wb"); std::fclose(f); }
    // 4294967296 + 5 = 4294967301. An entry's size field has 32 bits and ends at 4294967295, so
    // this file cannot be described.
    fs::resize_file(huge, (uint64_t{1} << 32) + 5);
    ToolRun h = run({"a", (scratch.path() / "h.ace").string(), huge.string()});
    // Leaving a file out is a warning, even when it was the only input.
    EXPECT_EQ(h.code, EXIT_WARNED);
    EXPECT_NE(h.err.find("huge.bin: left out: 4294967301 bytes, more than an entry can hold"), std::string::npos)
        << h.err;
}

// A file where the folder should go fails every entry below it, as a read-only target
// does (and root, who ignores permissions, meets it too).
TEST_F(Tool, AFolderThatCannotBeMadeIsReportedOnce) {
    std::vector<std::pair<std::string, std::string>> entries;
    // The backslash separates folders in the archive, so all thirty entries need the folder
    // "blocked".
    for (int i = 0; i < 30; ++i) entries.push_back({"blocked\\f" + std::to_string(i) + ".txt", "x"});
    entries.push_back({"free.txt", "free"});
    const fs::path archive = scratch.path() / "r.ace";
    trellis_test::write_file(archive, hand_archive(entries));
    const fs::path dest = scratch.path() / "out";
    fs::create_directories(dest);
    trellis_test::write_file(dest / "blocked", "a file where the folder should be");
    ToolRun r = run({"x", archive.string(), "-d", dest.string()});
    EXPECT_EQ(r.code, EXIT_CREATE_ERROR);
    // Counts every occurrence of the message, moving one character past each hit, as a plain find
    // could not tell one report from thirty.
    size_t count = 0;
    for (size_t at = r.err.find("could not create directory"); at != std::string::npos;
         at = r.err.find("could not create directory", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << r.err;
    // All 31 entries are accounted for: the thirty below the blocked folder are skipped although
    // only one message appears, and free.txt is still extracted.
    EXPECT_NE(r.out.find("1 entry extracted, 30 skipped"), std::string::npos) << r.out;
    EXPECT_EQ(trellis_test::read_file(dest / "free.txt"), "free");
}

TEST_F(Tool, AFullDiskStopsWithItsReasonAndCountsWhatWasNotTried) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system in a private namespace";
    std::vector<std::pair<std::string, std::string>> entries;
    // Forty files of 100,000 bytes make 4,000,000 bytes against 1,048,576 on the small disk. About
    // ten fit, so many entries remain for the "not tried" count.
    for (int i = 0; i < 40; ++i) entries.push_back({"f" + std::to_string(i) + ".bin", std::string(100000, 'z')});
    const fs::path archive = scratch.path() / "full.ace";
    trellis_test::write_file(archive, hand_archive(entries));
    const fs::path dest = scratch.path() / "small";
    fs::create_directories(dest);
    // The mount lives only in the child's own namespace: nothing outside sees it.
    const std::string script = "mount -t tmpfs -o size=1m tmpfs " + quote(dest.string()) + " && " +
                               quote(tool.string()) + " x " + quote(archive.string()) + " -d " +
                               quote(dest.string()) + " >" + quote((scratch.path() / "o").string()) + " 2>" +
                               quote((scratch.path() / "e").string()) + "; echo $? >" +
                               quote((scratch.path() / "rc").string());
    // The shell's last command is echo, so its status says only whether the script ran; the tool's
    // own code is read from "rc". The three output files lie outside the mount and so outlast it.
    int status = std::system(("unshare -m sh -c " + quote(script)).c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(scratch.path() / "rc"))
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(std::stoi(trellis_test::read_file(scratch.path() / "rc")), EXIT_WRITE_ERROR);
    const std::string err = trellis_test::read_file(scratch.path() / "e");
    EXPECT_NE(err.find("write error: No space left on device"), std::string::npos) << err;
    const std::string out = trellis_test::read_file(scratch.path() / "o");
    // After a full disk the tool gives up rather than failing on each further entry, and says that
    // some were left.
    EXPECT_NE(out.find("not tried"), std::string::npos) << out;
}

TEST_F(Tool, AnEntryContinuedInTheNextVolumeSaysSo) {
    Bytes a = main_header(0x8000 | 0x0800);
    FileFields f;
    f.flags = 0x0001 | 0x2000;
    f.name = "split.bin";
    // Fifteen bytes are present while the header announces 1000. The entry is put together by hand
    // because stored_entry would set both sizes equal.
    const Bytes data = to_bytes("first part only");
    f.packed = static_cast<uint32_t>(data.size());
    f.unpacked = 1000;
    Bytes h = file_header(f);
    a.insert(a.end(), h.begin(), h.end());
    a.insert(a.end(), data.begin(), data.end());
    const fs::path archive = scratch.path() / "v.ace";
    trellis_test::write_file(archive, bytes_text(a));
    for (const char* cmd : {"t", "x"}) {
        const fs::path out = scratch.path() / cmd;
        fs::create_directories(out);
        ToolRun r = run({cmd, archive.string(), "-d", out.string()});
        // Testing needs no destination, so for "t" the run that is judged is this second one,
        // without -d.
        if (std::string(cmd) == "t") r = run({cmd, archive.string()});
        EXPECT_EQ(r.code, EXIT_FATAL_ERROR) << cmd;
        EXPECT_NE(r.err.find("split.bin: continues in the next volume; multi-volume archives are not supported"),
                  std::string::npos)
            << cmd << ": " << r.err;
        // The header's CRC is just the default and does not fit the data. Decoding the part anyway
        // would end in a CRC complaint that hides the real reason.
        EXPECT_EQ(r.err.find("CRC error"), std::string::npos) << r.err;
    }
}

TEST_F(Tool, ExtractAndTestTakeNamesAndWildcards) {
    const fs::path archive = scratch.path() / "w.ace";
    trellis_test::write_file(archive, hand_archive({{"docs\\Read.Me", "r"}, {"docs\\guide.txt", "g"},
                                                    {"bin\\tool.exe", "t"}, {"notes.txt", "n"}}));
    // The cases cover a wildcard that ignores case and reaches into folders, a folder name that
    // selects all below it, a bare name found inside a folder, and ? for a single character. Names
    // may be typed with either slash, while the expected paths use the host's.
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> present;
    } cases[] = {{{"*.TXT"}, {"docs/guide.txt", "notes.txt"}},
                 {{"docs"}, {"docs/Read.Me", "docs/guide.txt"}},
                 {{"bin/tool.exe", "read.me"}, {"bin/tool.exe", "docs/Read.Me"}},
                 {{"docs\\g?ide.txt"}, {"docs/guide.txt"}}};
    int round = 0;
    for (const Case& c : cases) {
        const fs::path out = scratch.path() / ("o" + std::to_string(round++));
        fs::create_directories(out);
        std::vector<std::string> args = {"x", archive.string(), "-d", out.string(), "-q"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        EXPECT_EQ(run(args).code, 0) << c.names[0];
        std::vector<std::string> got;
        for (const auto& e : fs::recursive_directory_iterator(out))
            if (e.is_regular_file()) got.push_back(fs::relative(e.path(), out).string());
        // Directory iteration has no fixed order, so both lists are sorted before they are
        // compared.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.present;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.names[0];
    }
    ToolRun t = run({"t", archive.string(), "*.exe"});
    EXPECT_EQ(t.code, 0);
    // One of the four entries matches; the summary counts only those selected.
    EXPECT_NE(t.out.find("1 entry tested"), std::string::npos) << t.out;
    // A pattern that matches nothing has its own exit code, so a mistyped name is not taken for a
    // successful test.
    EXPECT_EQ(run({"t", archive.string(), "*.dll"}).code, EXIT_NOTHING_MATCHED);
}
