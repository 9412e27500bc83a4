// trellis-ace: list, test, extract and create ACE archives.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool.h"

namespace {

const char kUsage[] =
    "usage: trellis-ace COMMAND [options] ARCHIVE [PATH...]\n"
    "\n"
    "commands:\n"
    "  l ARCHIVE               list entries: date, attributes, sizes, ratio, method, CRC, name\n"
    "  t ARCHIVE               decode every entry and check its CRC\n"
    "  x ARCHIVE [-d DIR]      extract below DIR (default: the current folder), with folders and times;\n"
    "                          names that are absolute, carry a drive or climb with .. are refused\n"
    "  a ARCHIVE [-m0|-m1] [-s|-s-] PATH...\n"
    "                          create ARCHIVE from files and folders (recursively);\n"
    "                          -m0 stores, -m1 packs (default); -s solid (default), -s- not solid\n"
    "options:\n"
    "  -q                      quiet: errors only\n"
    "  --help                  this text\n"
    "\n"
    "exit status: 0 all entries succeeded, 1 an entry or the archive failed, 2 usage error\n";

int usage_error(const char* why) {
    fprintf(stderr, "trellis-ace: %s\n%s", why, kUsage);
    return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args)
        if (a == "--help" || a == "-h") {
            fputs(kUsage, stdout);
            return EXIT_ALL_OK;
        }
    if (args.empty()) return usage_error("no command given");
    const std::string cmd = args[0];
    if (cmd != "l" && cmd != "t" && cmd != "x" && cmd != "a") return usage_error(("unknown command " + cmd).c_str());
    ToolOptions o;
    std::vector<std::string> operands;
    bool dest_given = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (a == "-q") {
            o.quiet = true;
        } else if (a == "-d" && cmd == "x") {
            if (i + 1 >= args.size()) return usage_error("-d needs a folder");
            o.dest = args[++i];
            dest_given = true;
        } else if ((a == "-m0" || a == "-m1") && cmd == "a") {
            o.method = a[2] - '0';
        } else if (a == "-s" && cmd == "a") {
            o.solid = true;
        } else if (a == "-s-" && cmd == "a") {
            o.solid = false;
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error(("unknown option " + a + " for " + cmd).c_str());
        } else {
            operands.push_back(a);
        }
    }
    if (operands.empty()) return usage_error("no archive given");
    const std::string archive = operands[0];
    std::vector<std::string> paths(operands.begin() + 1, operands.end());
    if (cmd == "a") {
        if (paths.empty()) return usage_error("nothing to add");
        return create_archive(archive, paths, o);
    }
    if (!paths.empty()) return usage_error(("unexpected argument " + paths[0]).c_str());
    (void)dest_given;
    if (cmd == "l") return list_archive(archive, o);
    if (cmd == "t") return test_archive(archive, o);
    return extract_archive(archive, o);
}
