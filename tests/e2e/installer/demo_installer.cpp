/*
 * Finds the demo's sources and the built programs through two environment variables, runs the
 * packer as a separate process, and reads folder contents into memory for comparison.
 */
#include "tests/e2e/installer/demo_installer.h"

#include <cstdlib>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace demo {

fs::path source_dir() { return fs::path(std::getenv("TRELLIS_SOURCE_DIR")) / "examples" / "demo-installer"; }
fs::path bin_dir() { return fs::path(std::getenv("TRELLIS_BIN_DIR")); }

const char* const package_folders[3] = {"files/core", "files/docs", "files/samples"};

// Keys are sorted, so two folders' name lists compare directly; directories add no entry, so an
// empty one goes unnoticed.
std::map<std::string, std::string> files_below(const fs::path& folder) {
    std::map<std::string, std::string> out;
    // Without an error_code argument, a missing folder throws here rather than giving an empty
    // map.
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        if (it->is_regular_file()) out[fs::relative(it->path(), folder).string()] = trellis_test::read_file(it->path());
    return out;
}

std::string pack(const fs::path& manifest, const fs::path& out) {
    // No --stub: the packer's own default, the installer program beside it.
    auto r = trellis_test::run_program({(bin_dir() / "trellis-pack").string(), manifest.string(), "-o", out.string()});
    // Only the exit code decides: anything the packer prints while ending with 0 is dropped.
    return r.code == 0 ? std::string() : "trellis-pack ended with " + std::to_string(r.code) + ": " + r.err;
}

}  // namespace demo
