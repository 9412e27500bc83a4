// trellis-ace: list, test, extract, create, update and delete from ACE archives.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/trellis-ace/tool.h"

namespace {

// Goes to standard output for --help and to standard error after a usage error. The options and
// exit statuses are plain text here, so a change to the parsing in main has to be repeated by
// hand.
const char kUsage[] =
    "usage: trellis-ace COMMAND [options] ARCHIVE [NAME...]\n"
    "\n"
    "commands:\n"
    "  l ARCHIVE               list entries: date, attributes, sizes, ratio, method, CRC, name; totals\n"
    "  t ARCHIVE [NAME...]     decode the entries (all, or those named) and check their CRCs\n"
    "  x ARCHIVE [NAME...] [-d DIR] [-o|-n|-y]\n"
    "                          extract below DIR (default: the current folder), with folders and times;\n"
    "                          names that are absolute, carry a drive or ':', climb with .. or hold\n"
    "                          control characters are refused. Each file is written beside its place\n"
    "                          and renamed into it only once its CRC is right, so a damaged entry or an\n"
    "                          interruption never harms a file already there. An existing file is\n"
    "                          replaced only after a question (yes, no, all, never, quit) on the\n"
    "                          terminal; -o replaces all, -n never replaces, -y answers yes to all.\n"
    "                          Without a terminal and without -o/-n/-y existing files are kept.\n"
    "  a ARCHIVE [-m0|-m1] [-s|-s-] [-f] PATH...\n"
    "                          add files and folders (recursively) to ARCHIVE, creating it if needed;\n"
    "                          entries of the same name are replaced, the others kept; -f (freshen)\n"
    "                          only replaces entries the archive has, with files that are newer.\n"
    "                          -m0 stores, -m1 packs (default); -s solid (default), -s- not solid\n"
    "  d ARCHIVE NAME...       delete the named entries\n"
    "NAME may hold the wildcards * ? [...]; it matches without regard to case, \\ and / alike, and a\n"
    "name without a folder also matches that name in any folder. A folder's name selects what it holds.\n"
    "options:\n"
    "  -q                      quiet: errors only\n"
    "  --help                  this text\n"
    "\n"
    "exit status:\n"
    "  0 success    1 warning (a name refused, a file kept or left out)    2 fatal error (not an\n"
    "  archive, damaged, unsupported)    3 CRC or data error    5 write error or disk full\n"
    "  6 a file cannot be opened or read    7 usage error    8 out of memory\n"
    "  9 a file or folder cannot be created    10 no entry matched    255 interrupted or quit\n";

// Returns the exit status, so that main can report the problem and leave in one return statement.
int usage_error(const std::string& why) {
    fprintf(stderr, "trellis-ace: %s\n%s", why.c_str(), kUsage);
    return EXIT_USAGE;
}

}  // namespace

// Parses and checks the whole command line before it calls a command, so a usage error never
// leaves a half-done archive or extraction behind.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Looked for ahead of the command check, so --help works alone as well as after a command.
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return EXIT_ALL_OK;
        }
    if (args.empty()) return usage_error("no command given");
    const std::string cmd = args[0];
    // The command has to be known before the options are read, because most options are accepted
    // for one command only.
    if (cmd != "l" && cmd != "t" && cmd != "x" && cmd != "a" && cmd != "d")
        return usage_error("unknown command " + cmd);
    ToolOptions o;
    std::vector<std::string> operands;
    int overwrite_flags = 0;
    // Options and operands may be mixed: "x -q a.ace -d out b.txt" gives the operands a.ace and
    // b.txt.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // Takes everything after "--" as operands, so that names beginning with a dash can be
            // given.
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (a == "-q") {
            o.quiet = true;
        } else if (a == "-d" && cmd == "x") {
            // Without this check the next step would read past the end of args.
            if (i + 1 >= args.size()) return usage_error("-d needs a folder");
            // Moves i past the folder, so the loop does not take it for an operand.
            o.dest = args[++i];
        } else if ((a == "-o" || a == "-y") && cmd == "x") {
            // Both options lead to the same setting, since answering yes to every question
            // replaces every file.
            o.overwrite = Overwrite::all;
            ++overwrite_flags;
        } else if (a == "-n" && cmd == "x") {
            o.overwrite = Overwrite::never;
            ++overwrite_flags;
        } else if ((a == "-m0" || a == "-m1") && cmd == "a") {
            // The condition admits just -m0 and -m1, so the digit gives 0 or 1.
            o.method = a[2] - '0';
        } else if (a == "-s" && cmd == "a") {
            o.solid = true;
        } else if (a == "-s-" && cmd == "a") {
            o.solid = false;
        } else if (a == "-f" && cmd == "a") {
            o.freshen = true;
        } else if (a.size() > 1 && a[0] == '-') {
            // Also reached by an option that belongs to another command: "t -d" reports "unknown
            // option -d for t".
            return usage_error("unknown option " + a + " for " + cmd);
        } else {
            // A lone "-" ends up here as an operand, because the option test asks for more than
            // one character.
            operands.push_back(a);
        }
    }
    if (overwrite_flags > 1 && o.overwrite == Overwrite::never) return usage_error("-n cannot go with -o or -y");
    // Protects operands[0] and the operands.begin() + 1 below, which need at least one element.
    if (operands.empty()) return usage_error("no archive given");
    const std::string archive = operands[0];
    std::vector<std::string> names(operands.begin() + 1, operands.end());
    if (cmd == "a") {
        if (names.empty()) return usage_error("nothing to add");
        return create_archive(archive, names, o);
    }
    if (cmd == "d") {
        // An empty list is refused here, while for t and x it stands for all entries.
        if (names.empty()) return usage_error("name the entries to delete");
        return delete_entries(archive, names, o);
    }
    if (cmd == "l") {
        // The list takes no names, so a further operand is an error instead of being silently
        // ignored.
        if (!names.empty()) return usage_error("unexpected argument " + names[0]);
        return list_archive(archive, o);
    }
    if (cmd == "t") return test_archive(archive, names, o);
    // No test for "x" is needed: the check at the top let five commands through, and the other
    // four have returned.
    return extract_archive(archive, names, o);
}
