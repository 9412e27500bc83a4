// The demo installer (examples/demo-installer) as the end-to-end tests build it: with the real
// trellis-pack and the trellis-setup beside it, from the sources in the tree.
#pragma once
#include <filesystem>
#include <map>
#include <string>

namespace demo {

// examples/demo-installer in the source tree, and the folder of the built programs.
std::filesystem::path source_dir();
std::filesystem::path bin_dir();

// The package folders, in package order, relative to source_dir().
extern const char* const package_folders[3];

// Every file below a folder, by its path relative to it ("DOC/TALLY.TXT"), with its bytes.
std::map<std::string, std::string> files_below(const std::filesystem::path& folder);

// Packs `manifest` into `out` with trellis-pack's default stub; an empty text when it worked,
// else what the packer said.
std::string pack(const std::filesystem::path& manifest, const std::filesystem::path& out);

}  // namespace demo
