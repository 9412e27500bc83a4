// The packer's manifest: what an installer holds, read from a TOML file and checked against
// what the installer header can carry, every complaint pointing at its line and column.
#pragma once
#include <string>
#include <vector>

#include "installer/payload_writer.h"

struct SourcePlace {
    std::string file;
    int line = 1;
    int column = 1;
    std::string text() const { return file + ":" + std::to_string(line) + ":" + std::to_string(column); }
};

struct PackageSpec {
    std::string description;
    std::string folder;        // host folder packed as the package's archive
    SourcePlace place;         // the [[package]] table
    SourcePlace folder_place;  // its `files` key
    bool uninstaller = false;  // carries the uninstaller as mvuninst.exe
    SourcePlace uninstaller_place;
};

struct Manifest {
    PayloadSettings settings;      // header fields, the desktop and CONFIG.SYS lists already joined
    std::string scripts_folder;    // host folder packed as archive 0
    std::string scripts_description = "Installer scripts";  // archive 0's, carried but never shown
    SourcePlace scripts_place;
    std::vector<PackageSpec> packages;  // packages 1, 2, ...
};

// Reads and checks the manifest. False with one line per problem in `errors`, each
// starting "FILE:LINE:COLUMN: ".
bool read_manifest(const std::string& path, Manifest& manifest, std::vector<std::string>& errors);

// The manifest's keys as the help text lists them.
std::string manifest_reference();
