// Installs a real payload the way the install thread does (log and journal open, every entry
// of a package written to a drive) so run.sh can time it against tar on the same files.
//
//   extract_bench pack LIST INSTALLER     LIST: host files, one a line, relative to /
//   extract_bench install INSTALLER DIR   DIR becomes drive D: (drive C: beside it)
#include "ace/extract.h"
#include "ace/writer.h"
#include "install/install_journal.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/payload_writer.h"
#include "installer/settings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds the installer that install() later reads: two packages, each an archive made in memory,
// joined by build_payload and written out in one go. All file data is held in memory, so the list
// must fit there. Returns 0 on success and 1 on failure, which main passes on as the exit code.
int pack(const char* list, const char* out_path) {
    std::ifstream in(list);
    std::vector<AceWriterEntry> entries;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        AceWriterEntry e;
        e.name = line;
        // The archive name gets backslashes while the host path keeps its slashes: the line
        // usr/bin/env is stored as usr\bin\env and read from /usr/bin/env.
        for (char& c : e.name)
            if (c == '/') c = '\\';
        e.host_path = "/" + line;
        struct stat st {};
        // A listed file that can't be queried is left out without a message, so the entry count
        // printed at the end can be lower than the number of lines in LIST.
        if (::stat(e.host_path.c_str(), &st) != 0) continue;
        e.dos_time = ace_dos_time_from_unix(st.st_mtime);
        entries.push_back(std::move(e));
    }
    std::vector<unsigned char> scripts;
    AceWriterEntry page;
    page.name = "page1.cmd";
    page.bytes = {'s', 'a', 'y', ' ', '1'};
    if (ace_write_archive_memory(scripts, {page}, AceWriterOptions{}) != ACE_WRITE_OK) return 1;
    std::vector<unsigned char> archive;
    int rc = ace_write_archive_memory(archive, entries, AceWriterOptions{});
    if (rc != ACE_WRITE_OK) {
        std::fprintf(stderr, "archive: %s\n", ace_write_result_text(rc));
        return 1;
    }
    PayloadSettings s;
    s.application = "Bench";
    s.version = "1.0";
    s.title = "Bench";
    s.default_path = "D:\\BENCH";
    s.ask_overwrite = "no";
    // The order matters: index 0 holds the small script archive and index 1 the listed files, and
    // install() extracts index 1 by number.
    std::vector<PayloadPackage> packages(2);
    packages[0].description = "scripts";
    packages[0].archive = scripts;
    packages[0].file_count = 1;
    packages[1].description = "files";
    packages[1].archive = std::move(archive);
    // The entries were passed to the archive writer without being moved from, so their count still
    // holds here and matches what was archived.
    packages[1].file_count = static_cast<std::uint32_t>(entries.size());
    std::vector<unsigned char> payload;
    std::string error;
    if (!build_payload(s, packages, payload, &error)) {
        std::fprintf(stderr, "payload: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(out_path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    std::printf("%zu entries, payload %zu bytes\n", entries.size(), payload.size());
    return out ? 0 : 1;
}

// Extracts package 1 into a directory that stands in for a drive. For DIR /tmp/out the drive map
// becomes C=/tmp/out-c;D=/tmp/out, so the log lands beside the extracted files and not among them.
int install(const char* installer, const char* dir) {
    fs::path d = fs::absolute(dir);
    fs::path c = d.string() + "-c";
    fs::create_directories(d);
    fs::create_directories(c / "OS2" / "INSTALL");
    std::string map = "C=" + c.string() + ";D=" + d.string();
    setenv("TRELLIS_DRIVES", map.c_str(), 1);
    setenv("TRELLIS_BOOT_DRIVE", "C", 1);
    // Messages go to stderr and are answered with 0 at once, so the run doesn't wait for a user.
    set_installer_message_handler(
        [](const char*, ULONG, const char* text, void*) {
            std::fprintf(stderr, "message: %s\n", text);
            return 0;
        },
        nullptr);
    if (!open_own_file(installer) || !load_header()) return 1;
    // Set after the header is loaded, and to the root of D:, not to the D:\BENCH that pack()
    // stores as the default path.
    std::strcpy(install_path, "D:\\");
    std::strcpy(install_log_path, "C:\\OS2\\INSTALL\\MVINST.LOG");
    InstallState = INSTALL_RUNNING;
    if (!install_log_open() || !journal_open_run()) return 1;
    auto start = std::chrono::steady_clock::now();
    int rc = extract_package(1);
    // Discarding the journal comes before the clock is read, so its cost is part of the reported
    // time; opening the log and journal is not.
    journal_discard();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage ru {};
    // The peak covers the whole process since it started, including loading the header, not just
    // the extraction.
    getrusage(RUSAGE_SELF, &ru);
    std::printf("%ld files, %.2f s, peak %ld KiB, extract_error %d, state %d\n", files_done, seconds, ru.ru_maxrss, rc,
                InstallState.load());
    // A zero return code alone isn't enough: the run also counts as failed if the state moved away
    // from INSTALL_RUNNING during extraction.
    return rc == 0 && InstallState.load() == INSTALL_RUNNING ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "pack") == 0) return pack(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "install") == 0) return install(argv[2], argv[3]);
    std::fprintf(stderr, "usage: extract_bench pack LIST INSTALLER | install INSTALLER DIR\n");
    return 2;
}
