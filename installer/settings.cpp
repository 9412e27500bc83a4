/*
 * Finds the payload inside the running program's own file and turns its header into
 * installer_settings. open_own_file must succeed first; load_header then fills the settings, and
 * locate_archive can be called for a package to set the shared archive variables and place the
 * file at its data. Both look for their marker with find_marker, which reads at absolute offsets.
 * A missing marker or a refused header shows a message and ends the process, while a header
 * without its closing "~" is left to the caller as a false result.
 */
#include "installer/settings.h"

#include "installer/header_fields.h"
#include "installer/install_state.h"
#include "installer/markers.h"
#include "toolkit/platform/dos/dos.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

InstallerSettings installer_settings = {};
std::FILE* own_file = nullptr;

char install_path[260] = "";
char user_path[261] = "";
char boot_drive = 'C';
char config_sys_path[16] = "C:\\CONFIG.SYS";
char config_nst_path[16] = "C:\\CONFIG.NST";
char install_log_path[32] = "C:\\OS2\\INSTALL\\MVINST.LOG";
char chooser_dir[261] = "C:\\";
char temp_dir[260] = "";
LONG prompt_x = 0;
LONG prompt_y = 0;
HPOINTER folder_icon = 0;
HWND hidden_window = 0;
std::atomic<HWND> page_window{0};
HWND progress_bar = 0;
HWND progress_text = 0;
ULONG package_selected[MAX_PACKAGES - 1] = {};
char next_script[100] = "";

// These four describe the package last passed to locate_archive, and each call overwrites them.
// archive_start is an offset from the beginning of own_file.
long archive_start = 0;
long archive_length = 0;
long archive_file_count = 0;
long files_done = 0;

namespace {

using Owned = std::unique_ptr<char, decltype(&std::free)>;

Owned owned(char* p) { return Owned(p, &std::free); }

// Takes a length because header fields end at a separator, not at a NUL. Returns null when memory
// runs out.
char* copy_text(const char* begin, std::size_t n) {
    char* p = static_cast<char*>(std::malloc(n + 1));
    if (!p) return nullptr;
    std::memcpy(p, begin, n);
    p[n] = '\0';
    return p;
}

// Maps a field's position in the header to its slot: 0 to 13 are the fixed texts and 15 is the
// description of package 0. Position 14, the package count, has no text slot, so callers must skip
// it.
char** text_field(int index) {
#define SETTINGS_FIELD(name) &installer_settings.name,
    char** fixed[] = {TRELLIS_HEADER_TEXT_FIELDS(SETTINGS_FIELD)};
#undef SETTINGS_FIELD
    static_assert(sizeof fixed / sizeof fixed[0] == HEADER_FIXED_FIELDS - 1, "the header's text fields");
    if (index < HEADER_FIXED_FIELDS - 1) return fixed[index];
    return &installer_settings.package_descriptions[index - HEADER_FIXED_FIELDS];
}

[[noreturn]] void header_refused(const char* why) {
    show_message("The installer header cannot be used: %s.", why);
    installer_exit(3);
}

// Reads at an absolute offset without moving the shared file position, so a search never
// disturbs a reader of the archive stream on another thread.
std::size_t read_own_file(long offset, void* buffer, std::size_t n) { return dos_read_at(own_file, offset, buffer, n); }

// A path that does not fit with its NUL leaves dest unchanged and gives false, so a 260-byte
// buffer takes at most 259 characters.
bool copy_path(char* dest, std::size_t size, const char* path) {
    std::size_t n = std::strlen(path);
    if (n >= size) return false;
    std::memcpy(dest, path, n + 1);
    return true;
}

}  // namespace

bool open_own_file(const char* argv0) {
    own_file = dos_open_own_program(argv0);
    return own_file != nullptr;
}

// Returns the file offset of the first match, or -1. The search slides a 512-byte window forward
// by half its size, so a marker lying across two reads is still met whole in one window.
long find_marker(const char* bytes, std::size_t n) {
    constexpr std::size_t kWindow = 512, kHalf = 256;
    // Overlapping windows only find what fits in their overlap.
    if (!own_file || n == 0 || n > kHalf) return -1;
    unsigned char window[kWindow];
    long window_offset = 0;
    std::size_t have = read_own_file(0, window, kWindow);
    // Positions the previous window held whole were searched there already.
    std::size_t from = 0;
    for (;;) {
        for (std::size_t i = from; i + n <= have;) {
            // The length covers just the positions from which n bytes still fit, so the comparison
            // below stays inside the bytes read.
            auto* hit = static_cast<unsigned char*>(std::memchr(window + i, bytes[0], have - n + 1 - i));
            if (!hit) break;
            i = static_cast<std::size_t>(hit - window);
            if (std::memcmp(hit, bytes, n) == 0) return window_offset + static_cast<long>(i);
            ++i;
        }
        // A window that could not be filled means the end of the file was reached, and it has just
        // been searched.
        if (have < kWindow) return -1;
        std::memmove(window, window + kHalf, kHalf);
        // The read uses the old window_offset and so must come before the offset moves on.
        have = kHalf + read_own_file(window_offset + kWindow, window + kHalf, kHalf);
        window_offset += kHalf;
        // For 13 bytes this is 244: the previous window covered starts up to 499, which are now
        // positions up to 243.
        from = kHalf - n + 1;
    }
}

// Works in two passes over one buffer: the first measures the fields, the second stores them.
// False means that no "~" was found in the bytes read; fields before that point may already be
// stored.
bool load_header() {
    Owned marker = owned(decode_marker(HEADER_MARKER_CODE));
    long offset = marker ? find_marker(marker.get(), std::strlen(marker.get())) : -1;
    if (offset < 0) {
        show_message("Could not find Selfinstaller header in executable.");
        installer_exit(2);
    }
    std::unique_ptr<char[]> buffer(new char[HEADER_BUFFER]);
    std::size_t have = read_own_file(offset + static_cast<long>(HEADER_MARKER_LENGTH), buffer.get(), HEADER_BUFFER);

    // Check what the record cannot hold before storing anything.
    int fields = 0;
    std::size_t default_path_length = 0, start = 0;
    bool complete = false;
    for (std::size_t i = 0; i < have && !complete; ++i) {
        char c = buffer[i];
        if (c != '-' && c != '~') continue;
        // Field 3, counted from 0, is default_path, whose length is checked below.
        if (fields == 3) default_path_length = i - start;
        ++fields;
        start = i + 1;
        complete = c == '~';
    }
    // A header without its "~" is incomplete, whatever it holds: the caller says so.
    if (complete && fields > HEADER_FIXED_FIELDS + MAX_PACKAGES)
        header_refused("it describes more than 20 packages");
    if (complete && default_path_length > PATH_MAX_CHARS)
        header_refused("its default directory is longer than 259 characters");

    int index = 0;
    start = 0;
    for (std::size_t i = 0; i < have; ++i) {
        char c = buffer[i];
        if (c != '-' && c != '~') continue;
        if (index >= HEADER_FIXED_FIELDS + MAX_PACKAGES) break;  // only a header without "~" gets here
        const char* field = buffer.get() + start;
        std::size_t length = i - start;
        if (index == 14) {
            long count = parse_decimal(field, length);
            if (count > MAX_PACKAGES) header_refused("it counts more than 20 packages");
            installer_settings.package_count = count < 0 ? 0 : count;
        } else {
            char** slot = text_field(index);
            // Frees the text of an earlier load, so the header can be loaded again without
            // leaking.
            std::free(*slot);
            *slot = copy_text(field, length);
        }
        ++index;
        start = i + 1;
        if (c == '~') return true;
    }
    return false;
}

void clear_installer_settings() {
    for (int i = 0; i < HEADER_FIXED_FIELDS + MAX_PACKAGES; ++i)
        if (i != 14) std::free(*text_field(i));
    // Resetting the freed pointers to null makes a second clear or a later load harmless.
    installer_settings = {};
}

// After the marker and number comes the locator. For " 3-1200~" the entry count becomes 3 and the
// length 1200, and the archive starts 8 bytes after the number.
void locate_archive(int package) {
    Owned marker = owned(decode_marker(ARCHIVE_MARKER_CODE));
    std::string search = marker ? std::string(marker.get()) + std::to_string(package) : std::string();
    long offset = search.empty() ? -1 : find_marker(search.data(), search.size());
    if (offset < 0) {
        show_message("Could not find ACE header in executable.");
        installer_exit(2);
    }
    long after = offset + static_cast<long>(search.size());
    char locator[100];
    std::size_t have = read_own_file(after, locator, sizeof locator);
    // A locator without its fields must not leave the previous archive's values behind.
    files_done = 0;
    archive_file_count = 0;
    archive_length = 0;
    // Stays 0 if no "~" turns up within the locator buffer, which puts archive_start directly
    // behind the package number.
    long locator_length = 0;
    int field = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < have; ++i) {
        char c = locator[i];
        if (c != '-' && c != '~') continue;
        long value = parse_decimal(locator + start, i - start);
        if (field == 0) {
            archive_file_count = value;
        } else if (field == 1) {
            archive_length = value;
        }
        ++field;
        start = i + 1;
        if (c == '~') {
            locator_length = static_cast<long>(i) + 1;
            break;
        }
    }
    archive_start = after + locator_length;
    // Unlike the searches, this moves the shared file position, so that sequential reading begins
    // at the archive.
    std::fseek(own_file, archive_start, SEEK_SET);
}

bool set_install_path(const char* path) { return copy_path(install_path, sizeof install_path, path); }
bool set_user_path(const char* path) { return copy_path(user_path, sizeof user_path, path); }

void installer_exit(int code) {
    // _Exit runs no exit handlers or static destructors and need not flush streams, so pending
    // output is written here.
    std::fflush(nullptr);
    std::_Exit(code);
}
