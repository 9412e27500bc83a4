#include "installer/payload_writer.h"

#include "installer/header_fields.h"
#include "installer/markers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// The value as a message shows it: line breaks written out, so that it stays on one line.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

bool check_value(const char* what, const std::string& value, std::string* error) {
    std::string problem = payload_value_problem(value);
    return problem.empty() || fail(error, std::string(what) + " " + problem);
}

std::string decoded(const char* code) {
    std::unique_ptr<char, decltype(&std::free)> m(decode_marker(code), &std::free);
    return m ? std::string(m.get()) : std::string();
}

}  // namespace

// A value the header can carry: separators would split it, a NUL would cut it short, and a
// line break would reach the install log's records and CONFIG.SYS, where it starts a line
// of its own.
std::string payload_value_problem(const std::string& value) {
    for (char c : value) {
        const char* shown = c == '\0'   ? "a NUL byte"
                            : c == '\r' ? "a carriage return (CR)"
                            : c == '\n' ? "a line feed (LF)"
                                         : nullptr;
        if (shown || c == '-' || c == '~') {
            std::string named = shown ? shown : std::string("\"") + c + "\"";
            return "contains " + named + ", which the installer header cannot carry: " + quoted(value);
        }
    }
    return std::string();
}

bool build_payload_header(const PayloadSettings& s, const std::vector<PayloadPackage>& packages,
                          std::string& header, std::string* error) {
    if (packages.size() > PAYLOAD_MAX_PACKAGES)
        return fail(error, "An installer holds at most 20 packages (package 0 and 19 installable ones); " +
                               std::to_string(packages.size()) + " were given");
#define PAYLOAD_FIELD(name) {#name, &s.name},
    const std::pair<const char*, const std::string*> fields[] = {TRELLIS_HEADER_TEXT_FIELDS(PAYLOAD_FIELD)};
#undef PAYLOAD_FIELD
    // The installer refuses to start with a destination its 260-byte path cannot hold.
    if (s.default_path.size() > PAYLOAD_MAX_DEFAULT_PATH)
        return fail(error, "default_path is " + std::to_string(s.default_path.size()) +
                               " characters long; the installer takes at most 259");
    header.clear();
    for (const auto& [name, value] : fields) {
        if (!check_value(name, *value, error)) return false;
        header += *value;
        header += '-';
    }
    header += std::to_string(packages.size());
    for (std::size_t k = 0; k < packages.size(); ++k) {
        std::string what = "description of package " + std::to_string(k);
        if (!check_value(what.c_str(), packages[k].description, error)) return false;
        header += '-';
        header += packages[k].description;
    }
    header += '~';
    if (header.size() > PAYLOAD_MAX_HEADER)
        return fail(error, "The installer header is " + std::to_string(header.size()) +
                               " bytes long; it may be at most 32384 bytes");
    return true;
}

namespace {

// The payload's bytes, and where each archive's search text (marker and number) begins.
bool assemble(const PayloadSettings& settings, const std::vector<PayloadPackage>& packages, std::string& bytes,
              std::vector<std::size_t>& archive_at, std::string* error) {
    std::string header;
    if (!build_payload_header(settings, packages, header, error)) return false;
    std::string header_marker = decoded(HEADER_MARKER_CODE);
    std::string archive_marker = decoded(ARCHIVE_MARKER_CODE);
    if (header_marker.size() != HEADER_MARKER_LENGTH || archive_marker.size() != ARCHIVE_MARKER_LENGTH)
        return fail(error, "Out of memory");
    bytes = header_marker + header;
    archive_at.clear();
    // Ascending order matters: package 1's search text is a prefix of those of 10 to 19.
    for (std::size_t k = 0; k < packages.size(); ++k) {
        const auto& archive = packages[k].archive;
        archive_at.push_back(bytes.size());
        bytes += archive_marker + std::to_string(k);
        // The locator follows the number directly, so its digits would lengthen it: package 1
        // with 3 files would read as package 13 and be found in its place. A blank, which the
        // locator's number conversion skips, keeps the number whole.
        bytes += " " + std::to_string(packages[k].file_count) + "-" + std::to_string(archive.size()) + "~";
        bytes.append(reinterpret_cast<const char*>(archive.data()), archive.size());
    }
    return true;
}

// The installer takes the first occurrence of each marker from the start of its file, so a
// stray copy ahead of the real one (in the program, in a description, inside an earlier
// package's archive) would make it read the wrong bytes. Such a file is refused.
bool check_findable(const std::string& file, std::size_t payload_at, const std::vector<std::size_t>& archive_at,
                    std::string* error) {
    auto where = [&](std::size_t at) {
        if (at < payload_at) return std::string("inside the installer program");
        for (std::size_t j = archive_at.size(); j-- > 0;)
            if (at >= payload_at + archive_at[j]) return "inside the archive of package " + std::to_string(j);
        return std::string("inside the header");
    };
    std::string header_marker = decoded(HEADER_MARKER_CODE);
    std::size_t found = file.find(header_marker);
    if (found != payload_at)
        return fail(error, "The header marker occurs " + where(found) + " at byte " + std::to_string(found) +
                               ", ahead of the header; the installer would not find its settings");
    std::string archive_marker = decoded(ARCHIVE_MARKER_CODE);
    for (std::size_t k = 0; k < archive_at.size(); ++k) {
        found = file.find(archive_marker + std::to_string(k));
        if (found != payload_at + archive_at[k])
            return fail(error, "The archive marker of package " + std::to_string(k) + " occurs " + where(found) +
                                   " at byte " + std::to_string(found) +
                                   ", ahead of that package; the installer would read the wrong archive");
    }
    return true;
}

}  // namespace

bool build_payload(const PayloadSettings& settings, const std::vector<PayloadPackage>& packages,
                   std::vector<unsigned char>& out, std::string* error) {
    std::string bytes;
    std::vector<std::size_t> archive_at;
    if (!assemble(settings, packages, bytes, archive_at, error) || !check_findable(bytes, 0, archive_at, error))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool write_installer(const std::string& stub_path, const std::string& out_path, const PayloadSettings& settings,
                     const std::vector<PayloadPackage>& packages, std::string* error, bool* io_failure) {
    if (io_failure) *io_failure = false;
    auto io_fail = [&](std::string text) {
        if (io_failure) *io_failure = true;
        return fail(error, std::move(text));
    };
    std::string payload;
    std::vector<std::size_t> archive_at;
    if (!assemble(settings, packages, payload, archive_at, error)) return false;
    std::ifstream stub(stub_path, std::ios::binary);
    if (!stub) return io_fail("Cannot read the installer program \"" + stub_path + "\"");
    std::string file((std::istreambuf_iterator<char>(stub)), std::istreambuf_iterator<char>());
    if (stub.bad()) return io_fail("Cannot read the installer program \"" + stub_path + "\"");
    std::size_t payload_at = file.size();
    file += payload;
    if (!check_findable(file, payload_at, archive_at, error)) return false;
    std::string temp = out_path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return io_fail("Cannot create \"" + temp + "\"");
        out.write(file.data(), static_cast<std::streamsize>(file.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temp.c_str());
            return io_fail("Cannot write \"" + temp + "\"");
        }
    }
    ::chmod(temp.c_str(), 0755);
    if (std::rename(temp.c_str(), out_path.c_str()) != 0) {
        std::remove(temp.c_str());
        return io_fail("Cannot rename \"" + temp + "\" to \"" + out_path + "\"");
    }
    return true;
}
