// The settings that the payload header carries, the run-time values kept beside them, and
// the operations that find the payload's parts inside the installer's own file.
#pragma once
#include "toolkit/platform/types.h"

#include <atomic>
#include <cstdio>

constexpr int MAX_PACKAGES = 20;           // package 0 (the installer's own) and 19 installable
constexpr int HEADER_FIXED_FIELDS = 15;
constexpr std::size_t HEADER_BUFFER = 32384;
constexpr std::size_t PATH_MAX_CHARS = 259;  // a 260-byte path buffer

// Filled once by load_header; a field the header did not reach stays null.
struct InstallerSettings {
    char* application;
    char* version;
    char* title;
    char* default_path;
    char* desktop_folders;
    char* desktop_programs;
    char* desktop_shadows;
    char* desktop_objects;
    char* config_set_entries;
    char* config_path_entries;
    char* config_lines;
    char* ask_desktop;
    char* ask_config;
    char* ask_overwrite;
    long package_count;
    char* package_descriptions[MAX_PACKAGES];
};
extern InstallerSettings installer_settings;

// The installer's own executable, opened once. The searches read it at absolute offsets
// and leave its position alone; locate_archive then positions it at the archive found.
extern std::FILE* own_file;

extern char install_path[260];
extern char user_path[261];
extern char boot_drive;
extern char config_sys_path[16];
extern char config_nst_path[16];
extern char install_log_path[32];
extern char chooser_dir[261];   // where the destination chooser starts
extern char temp_dir[260];
extern LONG prompt_x;
extern LONG prompt_y;
extern HPOINTER folder_icon;
extern HWND hidden_window;
// Named by a script on any thread, read by scripts, "exit" and the installation thread.
extern std::atomic<HWND> page_window;
extern HWND progress_bar;
extern HWND progress_text;
extern ULONG package_selected[MAX_PACKAGES - 1];  // package k is slot k - 1
extern char next_script[100];

// The archive that locate_archive found last.
extern long archive_start;
extern long archive_length;
extern long archive_file_count;
extern long files_done;

// Opens the own file: argv0 when it names a readable file, otherwise the running
// executable itself (a program started through PATH sees only its bare name).
bool open_own_file(const char* argv0);

// Offset of the first occurrence of the n bytes in the own file, or -1.
long find_marker(const char* bytes, std::size_t n);

// Fills installer_settings; true when the header's "~" was reached. Ends the process
// (exit code 2) when there is no header, and (exit code 3, after saying why) when a
// complete header carries more than the installer can hold: over 20 packages, or a default path
// longer than 259 characters.
bool load_header();

// Frees every field and leaves the record as before load_header, so that a header can be
// loaded anew (tools that read several installers do).
void clear_installer_settings();

// Positions the own file at package k's archive and sets the archive values above.
// Ends the process with exit code 2 when the package is not in the file.
void locate_archive(int package);

// Copies a path into install_path or user_path; false (nothing changed) when too long.
bool set_install_path(const char* path);
bool set_user_path(const char* path);

void setup_boot_drive_paths();
// 0, or ERROR_FILENAME_EXCED_RANGE when TMP or TEMP is too long for temp_dir; the boot
// drive's root is used then.
APIRET setup_temp_dir();
void set_current_dir(const char* path);

// Ends the installer with one of its exit codes once pending output has reached its files.
[[noreturn]] void installer_exit(int code);
