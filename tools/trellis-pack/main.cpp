// trellis-pack: builds an installer executable from a manifest, its page scripts and the
// folders of its packages.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tools/trellis-pack/compress.h"
#include "tools/trellis-pack/folder_scan.h"
#include "installer/payload_writer.h"
#include "tools/trellis-pack/manifest.h"

namespace {

// These values are the process's exit status, as the help text documents them. run translates
// scan, compression and write results into them explicitly, so other result enums may change
// without altering what scripts see.
enum { EXIT_DONE = 0, EXIT_BAD_INPUT = 1, EXIT_IO_ERROR = 2 };

// Ends in a line break because usage_error prints its hint directly after it.
const char kUsage[] = "usage: trellis-pack MANIFEST.toml -o OUTPUT [--stub PATH] [--uninstaller PATH] [-q]\n";

// The key reference in the middle comes from manifest_reference, which builds it from the tables
// the manifest is checked against. The limits quoted further down are plain text, so they must be
// edited by hand when the payload limits change.
std::string help_text() {
    return std::string(kUsage) +
           "\n"
           "Builds a self-extracting installer: a copy of the installer program with the\n"
           "payload appended (the settings header, the page scripts as archive 0, and each\n"
           "package's folder as its own ACE archive, packed in parallel on all cores).\n"
           "\n"
           "options:\n"
           "  -o, --output PATH   the installer to write (written beside it, then renamed into place)\n"
           "  --stub PATH         the installer program to copy (default: trellis-setup beside\n"
           "                      trellis-pack)\n"
           "  --uninstaller PATH  the uninstaller a package with `uninstaller = true` carries as\n"
           "                      mvuninst.exe (default: trellis-uninstall beside trellis-pack)\n"
           "  -q, --quiet         no progress line and no summary; errors only\n"
           "  -h, --help          this text\n"
           "  --version           the version\n"
           "\n"
           "The manifest is TOML. Paths are relative to the manifest's folder. Every key is\n"
           "required unless marked optional; unknown keys are errors.\n"
           "\n" +
           manifest_reference() +
           "\n"
           "Example:\n"
           "  [installer]\n"
           "  application  = \"Tool\"\n"
           "  version      = \"1.0\"\n"
           "  title        = \"Tool 1.0 Setup\"\n"
           "  default_path = 'C:\\APPS\\TOOL'\n"
           "  scripts      = \"pages\"\n"
           "\n"
           "  [[package]]\n"
           "  description = \"Program files\"\n"
           "  files       = \"dist/core\"\n"
           "\n"
           "    [[package.program]]\n"
           "    title    = \"Tool\"\n"
           "    program  = '%INSTALLPATH%\\TOOL.EXE'\n"
           "    location = \"<WP_DESKTOP>\"\n"
           "\n"
           "What the installer header cannot carry is refused, pointing at the key: \"-\" and \"~\"\n"
           "in any value (they end the header's fields), \",\" in the fields of desktop and\n"
           "CONFIG.SYS records (it separates them), line breaks, a double quote in application,\n"
           "version, title or default_path (the page scripts receive them in quotes), more than\n"
           "19 packages, and a header over 32384 bytes. The placeholders %INSTALLPATH%,\n"
           "%BOOTDRIVE% and %USERPATH% are written as they are and replaced by the installer\n"
           "(%VERSION% and %ANYSTRING% it removes).\n"
           "\n"
           "Files keep their modification times (in local time, as the installer's drives\n"
           "keep them) and entries are sorted, so the same inputs give the same bytes. With\n"
           "SOURCE_DATE_EPOCH set (seconds since 1970), later times are clamped to it.\n"
           "File and folder names may not hold \\ : * ? \" < > | or control characters, and\n"
           "two names of one folder may not differ only in letter case.\n"
           "\n"
           "exit status: 0 written, 1 bad input (manifest, command line, files that cannot be\n"
           "packed), 2 a file could not be read or written\n";
}

// Returns the exit code so that a caller can report and leave in one statement.
int usage_error(const std::string& why) {
    std::fprintf(stderr, "trellis-pack: %s\n%sTry 'trellis-pack --help' for more.\n", why.c_str(), kUsage);
    return EXIT_BAD_INPUT;
}

// For a program at /opt/t/bin/trellis-pack and the name trellis-setup this gives
// /opt/t/bin/trellis-setup. If the link cannot be read, the bare name is returned, which then
// refers to the current directory.
std::string beside_this_program(const char* name) {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return name;
    std::string self(buf, static_cast<std::size_t>(n));
    std::size_t slash = self.rfind('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/" + name;
}

// Paths stand as typed on the command line. An empty stub or uninstaller means "not given" until
// parse_arguments puts in the default.
struct Options {
    std::string manifest;
    std::string output;
    std::string stub;
    std::string uninstaller;
    bool quiet = false;
};

// 0 to go on, otherwise the exit code; `done` is set when the run ends here successfully.
int parse_arguments(int argc, char** argv, Options& o, bool& done) {
    done = false;
    std::vector<std::string> operands;
    bool options_end = false;
    // The lambda's result only says whether the flag matched, so a missing value is passed out
    // through this string and reported by the caller.
    std::string missing;  // an option given without its value
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Accepts both "--stub=PATH" and "--stub PATH". For "--stub=a/b" the flag is 6 characters
        // long, so the value starts at index 7. The second form advances the loop's own i, so the
        // value is not looked at again as an argument, even if it begins with a dash.
        auto value = [&](const std::string& flag, std::string& into) {
            if (a.size() > flag.size() && a.compare(0, flag.size() + 1, flag + "=") == 0) {
                into = a.substr(flag.size() + 1);
                return true;
            }
            if (a != flag) return false;
            if (i + 1 >= argc) missing = flag;
            else into = argv[++i];
            return true;
        };
        // A lone "-" and an empty argument count as operands, and after "--" so does everything
        // else.
        if (options_end || a.empty() || a[0] != '-' || a == "-") {
            operands.push_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "-h" || a == "--help") {
            // Help and version end the parse at once, so they work without a manifest or output; a
            // mistake earlier on the command line is still reported first.
            std::fputs(help_text().c_str(), stdout);
            done = true;
            return 0;
        } else if (a == "--version") {
            std::printf("trellis-pack %s\n", TRELLIS_VERSION);
            done = true;
            return 0;
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a.size() > 2 && a.compare(0, 2, "-o") == 0 && a[2] != '-') {
            // The joined short form: "-oout.exe" gives "out.exe". A plain "-o" is only two
            // characters long and falls through to the next branch.
            o.output = a.substr(2);
        } else if (value("-o", o.output) || value("--output", o.output) || value("--stub", o.stub) ||
                   value("--uninstaller", o.uninstaller)) {
            if (!missing.empty()) return usage_error(missing + " needs a path");
        } else {
            return usage_error("unknown option " + a);
        }
    }
    // Completeness is checked only after the loop, since options and the manifest may come in any
    // order.
    if (operands.empty()) return usage_error("no manifest given");
    if (operands.size() > 1) return usage_error("one manifest at a time; unexpected " + operands[1]);
    if (o.output.empty()) return usage_error("no output given (-o OUTPUT)");
    o.manifest = operands[0];
    // An empty path, as left by "--stub=", gets the default just like an option that was not
    // given.
    if (o.stub.empty()) o.stub = beside_this_program("trellis-setup");
    if (o.uninstaller.empty()) o.uninstaller = beside_this_program("trellis-uninstall");
    return 0;
}

// SOURCE_DATE_EPOCH as reproducible-build tools read it: whole seconds since 1970.
bool source_date_epoch(std::optional<std::int64_t>& out) {
    // Unset and empty both succeed and leave `out` without a value, which means no clamping. A
    // value of "0" is different: it clamps to the start of 1970.
    const char* v = std::getenv("SOURCE_DATE_EPOCH");
    if (!v || !*v) return true;
    char* end = nullptr;
    // strtoll reports overflow through errno but does not reset it on success, so a stale error
    // would otherwise reject a good value. Text left after the digits, as in "12x", is caught by
    // *end.
    errno = 0;
    long long t = std::strtoll(v, &end, 10);
    if (errno || *end || t < 0) return false;
    out = t;
    return true;
}

// Decimal megabytes: 2,560,000 bytes are shown as "2.6 MB".
std::string megabytes(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return buf;
}

// Works in stages, each of which must succeed before the next: inputs are checked, folders
// scanned, archives compressed in memory, and write_installer is called last. A failure before
// that call therefore leaves an existing output as it was.
int run(const Options& o) {
    ScanOptions scan;
    if (!source_date_epoch(scan.latest_time)) {
        std::fprintf(stderr, "trellis-pack: SOURCE_DATE_EPOCH must be a whole number of seconds, not \"%s\"\n",
                     std::getenv("SOURCE_DATE_EPOCH"));
        return EXIT_BAD_INPUT;
    }
    struct stat st;
    // Checked ahead of read_manifest so that a missing manifest exits with 2; what read_manifest
    // itself reports exits with 1.
    if (stat(o.manifest.c_str(), &st) != 0) {
        std::fprintf(stderr, "trellis-pack: cannot read the manifest %s: %s\n", o.manifest.c_str(), std::strerror(errno));
        return EXIT_IO_ERROR;
    }
    Manifest m;
    std::vector<std::string> errors;
    if (!read_manifest(o.manifest, m, errors)) {
        // These messages already begin with the manifest's path and position, so they get no
        // program prefix.
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return EXIT_BAD_INPUT;
    }
    // Tested before the scan so that a missing stub is reported before the slow work starts.
    if (stat(o.stub.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(o.stub.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "trellis-pack: no installer program at %s (build trellis-setup, or name one with --stub)\n",
                     o.stub.c_str());
        return EXIT_IO_ERROR;
    }
    // An installer written into one of its own folders must not end up packed by the next run.
    for (const std::string& p : {o.output, o.output + ".part"})
        if (stat(p.c_str(), &st) == 0) scan.leave_out.emplace_back(st.st_dev, st.st_ino);

    // Sets the numbering used from here on: index 0 is the scripts folder and index k is package k
    // - 1 of the manifest. folders, jobs and packages all share it.
    std::vector<std::string> folders{m.scripts_folder};
    for (const PackageSpec& p : m.packages) folders.push_back(p.folder);
    std::vector<ArchiveJob> jobs(folders.size());
    int worst = SCAN_OK;
    std::uint64_t files = 0, bytes_in = 0;
    for (std::size_t k = 0; k < folders.size(); ++k) {
        ScannedFolder f;
        // The SCAN_ values rise with severity, so the maximum keeps the worst one. The loop
        // carries on after a failure so that problems in all folders are printed together.
        worst = std::max(worst, scan_folder(folders[k], scan, f, errors));
        files += f.files;
        bytes_in += f.bytes;
        jobs[k].bytes_in = f.bytes;
        // The archive's own time follows its contents, so it too is the same for the same inputs.
        jobs[k].creation_time = scan.latest_time ? ace_dos_time_from_unix(*scan.latest_time)
                                                 : f.newest ? f.newest : ace_dos_time_from_unix(0);
        // The entries are moved out last, after the totals and the newest time have been taken
        // from f.
        jobs[k].entries = std::move(f.entries);
    }
    if (worst != SCAN_OK) {
        for (const std::string& e : errors) std::fprintf(stderr, "trellis-pack: %s\n", e.c_str());
        return worst == SCAN_IO_ERROR ? EXIT_IO_ERROR : EXIT_BAD_INPUT;
    }
    // The "Remove Programs" object starts install_path\mvuninst.exe: a package can carry it.
    for (std::size_t k = 1; k < jobs.size(); ++k) {
        // The loop starts at 1 because archive 0 holds the page scripts and has no package behind
        // it.
        const PackageSpec& p = m.packages[k - 1];
        if (!p.uninstaller) continue;
        // Letter case is ignored, in line with the rule that two names in one folder may not
        // differ only in case.
        for (const AceWriterEntry& e : jobs[k].entries)
            if (strcasecmp(e.name.c_str(), "mvuninst.exe") == 0) {
                std::fprintf(stderr, "%s: the package's folder holds an mvuninst.exe of its own; leave out "
                                     "uninstaller = true or the file\n",
                             p.uninstaller_place.text().c_str());
                return EXIT_BAD_INPUT;
            }
        // Only a package that asks for the uninstaller makes its absence an error. The call also
        // refills st, whose time and size are used for the entry below.
        if (stat(o.uninstaller.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(o.uninstaller.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "trellis-pack: no uninstaller at %s (build trellis-uninstall, or name one with "
                                 "--uninstaller)\n",
                         o.uninstaller.c_str());
            return EXIT_IO_ERROR;
        }
        AceWriterEntry e;
        e.name = "mvuninst.exe";
        e.host_path = o.uninstaller;
        // This entry bypasses scan_folder, so the clamp to SOURCE_DATE_EPOCH is repeated here:
        // with a limit of 1000, a file time of 5000 becomes 1000.
        std::int64_t when = st.st_mtime;
        if (scan.latest_time && when > *scan.latest_time) when = *scan.latest_time;
        e.dos_time = ace_dos_time_from_unix(when);
        e.attributes = 0x20;
        // Added after the sorted entries without sorting again; its place at the end is fixed, so
        // equal inputs still give equal bytes.
        jobs[k].entries.push_back(e);
        jobs[k].bytes_in += static_cast<std::uint64_t>(st.st_size);
        files += 1;
        bytes_in += static_cast<std::uint64_t>(st.st_size);
    }
    // A negative result means every job succeeded. Otherwise it is the index of a failed job,
    // which also finds its folder.
    int failed = compress_archives(jobs, !o.quiet);
    if (failed >= 0) {
        int r = jobs[failed].result;
        std::fprintf(stderr, "trellis-pack: %s: %s\n", folders[failed].c_str(), ace_write_result_text(r));
        // Failures to read or write exit with 2; any other result means the input cannot be packed
        // and exits with 1.
        return r == ACE_WRITE_READ_ERROR || r == ACE_WRITE_WRITE_ERROR ? EXIT_IO_ERROR : EXIT_BAD_INPUT;
    }
    std::vector<PayloadPackage> packages(jobs.size());
    for (std::size_t k = 0; k < jobs.size(); ++k) {
        packages[k].description = k == 0 ? m.scripts_description : m.packages[k - 1].description;
        // Counts every archive entry, folders and an added uninstaller included, so it can be
        // higher than the file count in the summary.
        packages[k].file_count = static_cast<std::uint32_t>(jobs[k].entries.size());
        // Moved rather than copied, as an archive can be large; jobs no longer holds the data
        // afterwards.
        packages[k].archive = std::move(jobs[k].archive);
    }
    std::string why;
    bool io_failure = false;
    if (!write_installer(o.stub, o.output, m.settings, packages, &why, &io_failure)) {
        std::fprintf(stderr, "trellis-pack: %s\n", why.c_str());
        return io_failure ? EXIT_IO_ERROR : EXIT_BAD_INPUT;
    }
    if (!o.quiet) {
        // The installer is already written at this point, so a failing stat only makes the summary
        // show 0 bytes and does not change the exit code.
        std::uint64_t bytes_out = stat(o.output.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
        // The package count leaves out the scripts archive, while the file and byte totals include
        // it.
        std::printf("trellis-pack: %s: %zu package%s, %llu files, %llu bytes in (%s), %llu bytes out (%s)\n",
                    o.output.c_str(), m.packages.size(), m.packages.size() == 1 ? "" : "s",
                    static_cast<unsigned long long>(files), static_cast<unsigned long long>(bytes_in),
                    megabytes(bytes_in).c_str(), static_cast<unsigned long long>(bytes_out),
                    megabytes(bytes_out).c_str());
    }
    return EXIT_DONE;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool done = false;
    // Code 0 alone is ambiguous: it is returned both for "go on" and after printing help or the
    // version, so `done` has to be tested as well.
    int code = parse_arguments(argc, argv, o, done);
    if (code != 0 || done) return code;
    return run(o);
}
