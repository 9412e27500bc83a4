// Builds the payload that an installer executable carries behind its program: the header
// marker and the settings header, then per package the archive marker, the package number,
// the locator and the archive. Used by the packer and by tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The header's text fields, in header order. None may contain "-" or "~" (they end a
// field), a NUL byte, or a CR or LF (a line break would split the install log's records);
// the list fields separate their items with commas.
struct PayloadSettings {
    std::string application;
    std::string version;
    std::string title;
    std::string default_path;
    std::string desktop_folders;
    std::string desktop_programs;
    std::string desktop_shadows;
    std::string desktop_objects;
    std::string config_set_entries;
    std::string config_path_entries;
    std::string config_lines;
    std::string ask_desktop;
    std::string ask_config;
    std::string ask_overwrite;
};

struct PayloadPackage {
    std::string description;
    std::uint32_t file_count = 0;           // entries in the archive, for the progress bar
    std::vector<unsigned char> archive;     // the whole ACE archive
};

constexpr std::size_t PAYLOAD_MAX_PACKAGES = 20;      // package 0 and 19 installable ones
constexpr std::size_t PAYLOAD_MAX_HEADER = 32384;     // header text including its "~"
constexpr std::size_t PAYLOAD_MAX_DEFAULT_PATH = 259;  // the installer's 260-byte path buffer

// Why the header cannot carry this one value (it holds "-", "~", a NUL byte or a line
// break), or an empty text when it can. Tools that read settings from their own files use it
// to point at the offending line themselves.
std::string payload_value_problem(const std::string& value);

// The header text alone (fields, package count, descriptions, ended by "~").
// Returns false and says why in *error when a value cannot be carried.
bool build_payload_header(const PayloadSettings& settings, const std::vector<PayloadPackage>& packages,
                          std::string& header, std::string* error);

// The bytes to append behind an executable: packages[k] becomes package number k, its
// locator written " files-length~" (the blank ends the package number). Refused
// when a marker would be met ahead of its own place (a description or an earlier archive
// holding a later package's marker), since the installer takes the first occurrence.
bool build_payload(const PayloadSettings& settings, const std::vector<PayloadPackage>& packages,
                   std::vector<unsigned char>& out, std::string* error);

// Writes a copy of the executable at stub_path with the payload appended to out_path and
// makes it executable; refused as above, and when the program itself holds a marker. The
// output is written beside its final name and renamed into place, so a failed run never
// leaves a half-written installer under that name. *io_failure (when given) tells a file
// that could not be read or written apart from contents that were refused.
bool write_installer(const std::string& stub_path, const std::string& out_path, const PayloadSettings& settings,
                     const std::vector<PayloadPackage>& packages, std::string* error,
                     bool* io_failure = nullptr);
