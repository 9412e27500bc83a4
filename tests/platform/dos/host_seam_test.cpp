// The control program's calls that keep host calls out of the rest of the system: calls on
// resolved host paths, file times through a handle, handle types, the own program, reads at
// an offset and the environment.
#include "tests/platform/dos/dos_fixture.h"

#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace trellis_test;

namespace {

// Tests the calls that work on host paths, open handles and streams by pairing them with the OS/2
// calls. A typical test turns an OS/2 path into a host path with resolved(), passes it to a
// dos_resolved_ call, and checks the outcome through the drive or directly on the host. The disk
// step hook is global and can make a change fail before it happens, so a test that sets it must
// clear it before its own setup and checks. Files that must stay out of the drives' reach live in
// a separate scratch folder.
class HostSeam : public DosTest {
public:
    // A failed ASSERT leaves the test early, possibly with the hook still set. Clearing it here
    // keeps it from refusing the changes of later tests.
    ~HostSeam() override { dos_disk_step_hook = nullptr; }
    // The host path of an OS/2 path, as a caller gets it.
    std::string resolved(const char* os2) {
        std::string host;
        EXPECT_EQ(dos_resolve_path(os2, host, true), NO_ERROR) << os2;
        return host;
    }
    FILESTATUS3 status(const char* os2) {
        FILESTATUS3 fs{};
        EXPECT_EQ(DosQueryPathInfo(os2, FIL_STANDARD, &fs, sizeof fs), NO_ERROR) << os2;
        return fs;
    }
    // Stands for the host outside the drives: it holds link targets and paths the calls must
    // refuse.
    ScratchDir outside_;
};

// The year is kept as an offset from 1980, so 2001 becomes 21. Nothing is range-checked, which
// lets a test build a stamp with month 0.
FDATE date(int y, int m, int d) {
    FDATE v{};
    v.year = static_cast<USHORT>(y - 1980);
    v.month = static_cast<USHORT>(m);
    v.day = static_cast<USHORT>(d);
    return v;
}
// Seconds are halved to fit the two-second unit: 6 becomes 3, and 7 would too. An hour of 24
// passes through unchanged for the test of bad stamps.
FTIME time_of(int h, int m, int s) {
    FTIME v{};
    v.hours = static_cast<USHORT>(h);
    v.minutes = static_cast<USHORT>(m);
    v.twosecs = static_cast<USHORT>(s / 2);
    return v;
}

TEST_F(HostSeam, AFolderAndAFileMadeByHostPathAreTheDrivesOwn) {
    std::string folder = resolved("C:\\Made");
    ASSERT_EQ(dos_resolved_create_dir(folder), NO_ERROR);
    EXPECT_EQ(dos_resolved_create_dir(folder), ERROR_ACCESS_DENIED);
    HFILE file = 0;
    // Created through the host path but opened below as C:\MADE\NEW.TXT, so the file must be found
    // by drive rules, whatever the case of its name.
    ASSERT_EQ(dos_resolved_create_file(folder + "/New.txt", &file), NO_ERROR);
    ULONG written = 0;
    ASSERT_EQ(DosWrite(file, "payload", 7, &written), NO_ERROR);
    // Set after the write, because writing would move the last-write stamp. The check after the
    // close shows that closing keeps the stamp.
    ASSERT_EQ(dos_set_file_times(file, date(2001, 2, 3), time_of(4, 5, 6)), NO_ERROR);
    // The handle denies writers, as the open of an extraction does.
    HFILE other = 0;
    ULONG action = 0;
    EXPECT_EQ(DosOpen("C:\\MADE\\NEW.TXT", &other, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_WRITEONLY | OPEN_SHARE_DENYNONE, nullptr),
              ERROR_SHARING_VIOLATION);
    ASSERT_EQ(DosClose(file), NO_ERROR);

    // Before any read, which may move the access stamp.
    FILESTATUS3 fs = status("C:\\MADE\\NEW.TXT");
    EXPECT_EQ(dos_fdate_to_ushort(fs.fdateLastWrite), dos_fdate_to_ushort(date(2001, 2, 3)));
    EXPECT_EQ(dos_ftime_to_ushort(fs.ftimeLastWrite), dos_ftime_to_ushort(time_of(4, 5, 6)));
    // The one call sets the access date as well as the write date.
    EXPECT_EQ(dos_fdate_to_ushort(fs.fdateLastAccess), dos_fdate_to_ushort(date(2001, 2, 3)));
    EXPECT_EQ(fs.attrFile & FILE_READONLY, 0u);
    APIRET rc;
    EXPECT_EQ(read_all("C:\\MADE\\NEW.TXT", rc), "payload");
}

// Creation must fail for any name already taken, including a link whose target does not exist.
// Following such a link would create a file outside the drive.
TEST_F(HostSeam, ANewFileIsNeverMadeThroughWhatIsAlreadyThere) {
    std::string victim = (outside_.path() / "victim").string();
    // Each case brings a function that puts its obstacle at the given path; only the link case
    // uses the victim path.
    struct Case { const char* what; void (*plant)(const std::string& at, const std::string& victim); };
    const Case cases[] = {
        {"a file", [](const std::string& at, const std::string&) { write_file(at, "old"); }},
        {"a dangling link out of the drive", [](const std::string& at, const std::string& v) {
             std::filesystem::create_symlink(v, at);
         }},
        {"a folder", [](const std::string& at, const std::string&) { std::filesystem::create_directory(at); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, planted0 to planted2, so that one obstacle does not stand in
        // the way of the next.
        std::string at = resolved("C:\\") + "/planted" + std::to_string(n++);
        c.plant(at, victim);
        HFILE file = 0;
        EXPECT_EQ(dos_resolved_create_file(at, &file), ERROR_OPEN_FAILED);
        EXPECT_EQ(file, 0u);
        // The victim is never created by the test, so if it exists, the call has written through
        // the link.
        EXPECT_FALSE(std::filesystem::exists(victim));
    }
}

TEST_F(HostSeam, HostPathsOffTheDrivesAreRefused) {
    std::string outside = (outside_.path() / "x").string();
    // The second path begins with the drive's own folder but climbs out of it, so comparing
    // prefixes is not enough. The third stays inside and is refused too: dot components are not
    // accepted even where they are harmless.
    const std::string paths[] = {outside, resolved("C:\\") + "/../escape", resolved("C:\\") + "/./x", "relative/x", ""};
    for (const auto& p : paths) {
        SCOPED_TRACE(p);
        HFILE file = 0;
        EXPECT_EQ(dos_resolved_create_dir(p), ERROR_ACCESS_DENIED);
        EXPECT_EQ(dos_resolved_create_file(p, &file), ERROR_ACCESS_DENIED);
        // The bad path is tried as source and then as target. The file "to" does not exist, yet
        // the answer is ERROR_ACCESS_DENIED, so the path check comes before any search for the
        // source.
        EXPECT_EQ(dos_resolved_move(p, resolved("C:\\") + "/to", true), ERROR_ACCESS_DENIED);
        EXPECT_EQ(dos_resolved_move(resolved("C:\\") + "/to", p, true), ERROR_ACCESS_DENIED);
        EXPECT_EQ(dos_resolved_remove(p), ERROR_ACCESS_DENIED);
        // These two return a plain bool, so a refused path looks the same as a missing one.
        EXPECT_FALSE(dos_resolved_exists(p));
        EXPECT_FALSE(dos_resolved_folder_is_empty(p));
    }
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(outside_.path().parent_path() / "escape"));
}

TEST_F(HostSeam, MovesReplaceOnlyWhenAsked) {
    ASSERT_EQ(make_file("C:\\A.TXT", "a"), NO_ERROR);
    ASSERT_EQ(make_file("C:\\B.TXT", "b"), NO_ERROR);
    std::string a = resolved("C:\\A.TXT"), b = resolved("C:\\B.TXT");
    // Without the replace flag both files must stay as they were, which the two reads confirm.
    EXPECT_EQ(dos_resolved_move(a, b, false), ERROR_ALREADY_EXISTS);
    APIRET rc;
    EXPECT_EQ(read_all("C:\\A.TXT", rc), "a");
    EXPECT_EQ(read_all("C:\\B.TXT", rc), "b");
    // A dangling link counts as a name that is there.
    std::string link = resolved("C:\\") + "/LINK";
    std::filesystem::create_symlink(resolved("C:\\") + "/nowhere", link);
    // The question is whether the name is taken, not whether the link leads anywhere. Otherwise
    // the next move would replace the link without being asked to.
    EXPECT_TRUE(dos_resolved_exists(link));
    EXPECT_EQ(dos_resolved_move(a, link, false), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(dos_resolved_move(a, b, true), NO_ERROR);
    EXPECT_FALSE(dos_resolved_exists(a));
    EXPECT_EQ(read_all("C:\\B.TXT", rc), "a");
    // The source has gone with the previous move. The code here is ERROR_PATH_NOT_FOUND, whereas
    // DosMove reports a missing source file as ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(dos_resolved_move(a, b, true), ERROR_PATH_NOT_FOUND);
}

TEST_F(HostSeam, RemovalTakesFilesLinksAndEmptyFoldersOnly) {
    std::string root = resolved("C:\\");
    ASSERT_EQ(make_file("C:\\TARGET.TXT", "kept"), NO_ERROR);
    std::filesystem::create_symlink(root + "/TARGET.TXT", root + "/LINK");
    // Removes the link itself; the file it points to must still have its content.
    EXPECT_EQ(dos_resolved_remove(root + "/LINK"), NO_ERROR);
    APIRET rc;
    EXPECT_EQ(read_all("C:\\TARGET.TXT", rc), "kept");
    EXPECT_EQ(dos_resolved_remove(root + "/TARGET.TXT"), NO_ERROR);
    EXPECT_FALSE(dos_resolved_exists(root + "/TARGET.TXT"));

    ASSERT_EQ(DosCreateDir("C:\\FULL", nullptr), NO_ERROR);
    ASSERT_EQ(DosCreateDir("C:\\EMPTY", nullptr), NO_ERROR);
    // A name with a leading dot still counts as content, so the folder is neither empty nor
    // removable.
    ASSERT_EQ(make_file("C:\\FULL\\.hidden", ""), NO_ERROR);
    EXPECT_TRUE(dos_resolved_folder_is_empty(root + "/EMPTY"));
    EXPECT_FALSE(dos_resolved_folder_is_empty(root + "/FULL"));
    // Asked about a file, the call answers false, so false alone does not prove a folder with
    // something in it.
    EXPECT_FALSE(dos_resolved_folder_is_empty(root + "/FULL/.hidden"));
    EXPECT_EQ(dos_resolved_remove(root + "/FULL"), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(dos_resolved_exists(root + "/FULL/.hidden"));
    EXPECT_EQ(dos_resolved_remove(root + "/EMPTY"), NO_ERROR);
    // A second removal reports ERROR_FILE_NOT_FOUND even for what was a folder, unlike
    // DosDeleteDir, which gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(dos_resolved_remove(root + "/EMPTY"), ERROR_FILE_NOT_FOUND);
}

TEST_F(HostSeam, EveryChangePassesTheDiskStepHookFirst) {
    // Static so that the lambda can reach it without a capture. It outlives the test body, so a
    // repeated run has to clear it first.
    static std::vector<std::string> seen;
    seen.clear();
    dos_disk_step_hook = [](const char* call, const std::string&) -> APIRET {
        seen.push_back(call);
        // The hook's error becomes the result of the call, and the change itself must not take
        // place.
        return ERROR_WRITE_FAULT;
    };
    std::string root = resolved("C:\\");
    HFILE file = 0;
    EXPECT_EQ(dos_resolved_create_dir(root + "/D"), ERROR_WRITE_FAULT);
    EXPECT_EQ(dos_resolved_create_file(root + "/F", &file), ERROR_WRITE_FAULT);
    // Taken off while the file and handle for the second half are made; otherwise those calls
    // would be refused and recorded as well.
    dos_disk_step_hook = nullptr;
    ASSERT_EQ(make_file("C:\\OLD.TXT", "old"), NO_ERROR);
    HFILE open = 0;
    ASSERT_EQ(dos_resolved_create_file(root + "/T", &open), NO_ERROR);
    dos_disk_step_hook = [](const char* call, const std::string&) -> APIRET {
        seen.push_back(call);
        return ERROR_WRITE_FAULT;
    };
    EXPECT_EQ(dos_resolved_move(root + "/OLD.TXT", root + "/NEW.TXT", false), ERROR_WRITE_FAULT);
    EXPECT_EQ(dos_resolved_remove(root + "/OLD.TXT"), ERROR_WRITE_FAULT);
    EXPECT_EQ(dos_set_file_times(open, date(2001, 2, 3), time_of(4, 5, 6)), ERROR_WRITE_FAULT);
    dos_disk_step_hook = nullptr;
    DosClose(open);
    // The hook sees the names of the OS/2 calls, not of the dos_resolved_ functions, and setting
    // times appears as DosSetFileInfo. Five calls give five entries, so each passes the hook
    // exactly once.
    EXPECT_EQ(seen, (std::vector<std::string>{"DosCreateDir", "DosOpen", "DosMove", "DosDelete", "DosSetFileInfo"}));
    // Nothing changed.
    EXPECT_FALSE(std::filesystem::exists(root + "/D"));
    EXPECT_FALSE(std::filesystem::exists(root + "/F"));
    EXPECT_FALSE(std::filesystem::exists(root + "/NEW.TXT"));
    APIRET rc;
    EXPECT_EQ(read_all("C:\\OLD.TXT", rc), "old");
}

TEST_F(HostSeam, StreamsOpenedToWritePassTheDiskStepHook) {
    ASSERT_EQ(make_file("C:\\KEPT.TXT", "kept"), NO_ERROR);
    static std::vector<std::string> seen;
    seen.clear();
    dos_disk_step_hook = [](const char* call, const std::string&) -> APIRET {
        seen.push_back(call);
        return ERROR_WRITE_FAULT;
    };
    for (const char* mode : {"wb", "ab", "r+b"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(dos_fopen("C:\\KEPT.TXT", mode), nullptr);
        // Mode "r+b" cannot create a file, so "wb" takes its place here. Each of the three rounds
        // thus makes two refused opens, which gives the six entries expected below.
        EXPECT_EQ(dos_fopen("C:\\NEW.TXT", mode[0] == 'r' ? "wb" : mode), nullptr);
    }
    // Opened while the hook is still set: reading must neither be refused nor add an entry.
    std::FILE* reader = dos_fopen("C:\\KEPT.TXT", "rb");
    dos_disk_step_hook = nullptr;
    ASSERT_NE(reader, nullptr);
    std::fclose(reader);
    EXPECT_EQ(seen, std::vector<std::string>(6, "dos_fopen"));
    APIRET rc;
    // "wb" would have emptied the file, so unchanged content shows that the hook ran before the
    // host open.
    EXPECT_EQ(read_all("C:\\KEPT.TXT", rc), "kept");
    EXPECT_FALSE(std::filesystem::exists(resolved("C:\\") + "/NEW.TXT"));
}

TEST_F(HostSeam, FileTimesNeedAWritableHandleAndAStampThatIsADate) {
    ASSERT_EQ(make_file("C:\\T.TXT", "t"), NO_ERROR);
    HFILE file = 0;
    ULONG action = 0;
    ASSERT_EQ(DosOpen("C:\\T.TXT", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    // The stamp is valid here, so the refusal is due to the read-only handle alone.
    EXPECT_EQ(dos_set_file_times(file, date(2001, 2, 3), time_of(4, 5, 6)), ERROR_ACCESS_DENIED);
    DosClose(file);
    ASSERT_EQ(DosOpen("C:\\T.TXT", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READWRITE | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    // Month 0 and hour 24 fit their bit fields but are no real date or time; they must be refused,
    // not carried over into a neighbouring value.
    EXPECT_EQ(dos_set_file_times(file, date(2001, 0, 3), time_of(4, 5, 6)), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(dos_set_file_times(file, date(2001, 2, 3), time_of(24, 5, 6)), ERROR_INVALID_PARAMETER);
    DosClose(file);
    // The same valid stamp on the closed handle is now refused because of the handle.
    EXPECT_EQ(dos_set_file_times(file, date(2001, 2, 3), time_of(4, 5, 6)), ERROR_INVALID_HANDLE);
}

TEST_F(HostSeam, HandleTypesTellFilesDevicesAndPipesApart) {
    ASSERT_EQ(make_file("C:\\H.TXT", "h"), NO_ERROR);
    HFILE file = 0;
    // 99 is not an expected type, so a call that succeeds without filling in the type is caught.
    ULONG action = 0, type = 99, attr = 99;
    ASSERT_EQ(DosOpen("C:\\H.TXT", &file, &action, 0, FILE_NORMAL, OPEN_ACTION_OPEN_IF_EXISTS,
                      OPEN_ACCESS_READONLY | OPEN_SHARE_DENYNONE, nullptr),
              NO_ERROR);
    EXPECT_EQ(DosQueryHType(file, &type, &attr), NO_ERROR);
    EXPECT_EQ(type, HANDTYPE_FILE);
    DosClose(file);
    EXPECT_EQ(DosQueryHType(file, &type, &attr), ERROR_INVALID_HANDLE);

    // Standard input as a pipe, a character device and a file, then back as it was.
    int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    struct Case { const char* what; int fd; ULONG type; };
    int null_device = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    int plain = ::open(resolved("C:\\H.TXT").c_str(), O_RDONLY | O_CLOEXEC);
    const Case cases[] = {{"a pipe", pipe_ends[0], HANDTYPE_PIPE},
                          {"a character device", null_device, HANDTYPE_DEVICE},
                          {"a file", plain, HANDTYPE_FILE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes descriptor 0 refer to the case's object while c.fd stays open, which is why all
        // five descriptors are closed at the end.
        ASSERT_GE(::dup2(c.fd, 0), 0);
        type = 99;
        // Handle 0 is accepted as standard input without a DosOpen, and its type follows whatever
        // descriptor 0 currently refers to.
        EXPECT_EQ(DosQueryHType(0, &type, &attr), NO_ERROR);
        EXPECT_EQ(type, c.type);
    }
    ::dup2(saved, 0);
    for (int fd : {saved, pipe_ends[0], pipe_ends[1], null_device, plain}) ::close(fd);
}

TEST_F(HostSeam, ReadsAtAnOffsetLeaveTheStreamWhereItWas) {
    std::string path = (outside_.path() / "own").string();
    write_file(path, "0123456789");
    std::FILE* f = dos_open_own_program(path.c_str());
    ASSERT_NE(f, nullptr);
    // Moves the stream off its start, so that a read which rewound it to 0 would be noticed as
    // well.
    ASSERT_EQ(std::fseek(f, 2, SEEK_SET), 0);
    char buf[8] = {};
    EXPECT_EQ(dos_read_at(f, 5, buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "567");
    // Only offsets 8 and 9 are left, so two of the eight bytes come back. Offsets past the end or
    // below zero give a count of 0.
    EXPECT_EQ(dos_read_at(f, 8, buf, 8), 2u);
    EXPECT_EQ(dos_read_at(f, 20, buf, 8), 0u);
    EXPECT_EQ(dos_read_at(f, -1, buf, 8), 0u);
    // The character at offset 2, so none of the reads above moved the stream.
    EXPECT_EQ(std::fgetc(f), '2');
    std::fclose(f);
}

// A null, empty or unknown name and the name of a folder must all lead to the program that is
// running, here the test binary itself.
TEST_F(HostSeam, TheOwnProgramIsTheRunningExecutableWhenArgv0NamesNoFile) {
    std::string folder = outside_.path().string();
    const char* names[] = {nullptr, "", "trellis-not-a-file", folder.c_str()};
    for (const char* n : names) {
        SCOPED_TRACE(n ? n : "(null)");
        std::FILE* f = dos_open_own_program(n);
        ASSERT_NE(f, nullptr);
        char magic[4] = {};
        EXPECT_EQ(dos_read_at(f, 0, magic, 4), 4u);
        // The literal is split because a hex escape takes every hex digit that follows, and the E
        // would become part of it. The length is given because the four bytes have no terminator.
        EXPECT_EQ(std::string(magic, 4), "\x7f" "ELF");
        std::fclose(f);
    }
}

TEST_F(HostSeam, EnvironmentVariablesAreSetAndRemoved) {
    PCSZ value = nullptr;
    ASSERT_EQ(dos_set_env("TRELLIS_SEAM_TEST", "one"), NO_ERROR);
    ASSERT_EQ(DosScanEnv("TRELLIS_SEAM_TEST", &value), NO_ERROR);
    EXPECT_STREQ(value, "one");
    ASSERT_EQ(dos_set_env("TRELLIS_SEAM_TEST", "two"), NO_ERROR);
    // Scanned again after each change, so the test does not rely on a pointer from before the
    // variable was set anew.
    ASSERT_EQ(DosScanEnv("TRELLIS_SEAM_TEST", &value), NO_ERROR);
    EXPECT_STREQ(value, "two");
    // A null value removes the variable, so a later scan reports it as not found instead of
    // returning an empty text.
    ASSERT_EQ(dos_set_env("TRELLIS_SEAM_TEST", nullptr), NO_ERROR);
    EXPECT_EQ(DosScanEnv("TRELLIS_SEAM_TEST", &value), ERROR_ENVVAR_NOT_FOUND);
    // An equals sign separates name from value in the environment, so it cannot be part of a name.
    // The cast gives all the list's elements one type, which a bare nullptr would prevent.
    for (PCSZ bad : {static_cast<PCSZ>(nullptr), "", "A=B"}) EXPECT_EQ(dos_set_env(bad, "x"), ERROR_INVALID_PARAMETER);
}

}  // namespace
