#include "dialogs/dir_chooser.h"

#include "dialogs/chooser_paths.h"
#include "dialogs/directory_listing.h"
#include "dialogs/main_thread.h"
#include "install/install_log.h"
#include "installer/install_state.h"
#include "installer/placeholders.h"
#include "installer/settings.h"
#include "toolkit/trellis.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// All of it is touched on the main thread only, so it needs no lock.
HWND chooser_container = 0;
HWND destination_entry = 0;
HWND drive_list = 0;
std::vector<unsigned long> drive_of_row;  // drive number of each row of drive_list, 0: none
bool first_fill = true;
bool selecting_drive = false;  // the chooser's own selection of the current drive's row
// The names shown; the container's row titles point into them until the next fill.
std::vector<std::string> shown_names;

bool is_separator(char c) { return c == '\\' || c == '/'; }

void show_destination() {
    if (destination_entry) tl_window_set_text(destination_entry, proposed_destination(chooser_dir).c_str());
}

bool by_name(const std::string& a, const std::string& b) {
    int order = strcasecmp(a.c_str(), b.c_str());
    return order != 0 ? order < 0 : a < b;
}

// The search reports each entry's attributes as the file system keeps them, so it answers
// "is it a directory" without a second query per entry (which, for names shown in another
// case than stored, costs a walk of the directory each).
std::vector<std::string> subdirectories(const char* directory) {
    std::vector<std::string> names;
    DirectoryListing* listing = open_directory(directory);
    if (!listing) return names;
    while (const DirectoryEntry* e = read_directory(listing))
        if (e->name != "." && (e->attributes & FILE_DIRECTORY)) names.push_back(e->name);
    close_directory(listing);
    std::sort(names.begin(), names.end(), by_name);
    return names;
}

int directory_opened(HWND, char* title, void*) {
    if (!title || !*title) return 0;
    // The title lives in the list that the fill below replaces.
    std::string name = title;
    std::string directory = chooser_dir;
    if (name == "..") {
        std::size_t cut = std::string::npos;
        for (std::size_t i = 1; i < directory.size(); ++i)
            if (is_separator(directory[i])) cut = i;
        if (cut != std::string::npos) {
            directory.resize(cut);
            if (directory.size() == 2 && directory[1] == ':') directory += '\\';
        }
    } else {
        if (directory.empty() || !is_separator(directory.back())) directory += '\\';
        directory += name;
        // A destination the installer could not take is never proposed.
        if (directory.size() > CHOOSER_PATH_MAX || proposed_destination(directory.c_str()).size() > CHOOSER_PATH_MAX) {
            show_message("The directory \"%s\" lies too deep: a destination can have at most %lu characters.",
                         name.c_str(), CHOOSER_PATH_MAX);
            return 1;
        }
    }
    std::snprintf(chooser_dir, sizeof chooser_dir, "%s", directory.c_str());
    fill_directory_container(chooser_container);
    show_destination();
    return 1;
}

int drive_selected(HWND, int index, void*) {
    if (selecting_drive || index < 0 || static_cast<std::size_t>(index) >= drive_of_row.size()) return 0;
    unsigned long drive = drive_of_row[static_cast<std::size_t>(index)];
    if (drive == 0) return 0;
    std::snprintf(chooser_dir, sizeof chooser_dir, "%c:\\", static_cast<char>(64 + drive));
    fill_directory_container(chooser_container);
    show_destination();
    return 1;
}

void list_drives() {
    int current = -1;
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(chooser_dir[0])));
    for (unsigned long d = 3; d <= 26; ++d) {
        double megabytes = drive_free_space(d) / 1048576.0;
        unsigned long whole = megabytes >= 4294967295.0 ? 4294967295ul : static_cast<unsigned long>(megabytes);
        if (whole == 0) continue;
        char row[64];
        std::snprintf(row, sizeof row, "Drive %c: %lu megabytes free.", static_cast<char>(64 + d), whole);
        int index = tl_listbox_append(drive_list, row);
        if (index < 0) continue;
        if (static_cast<std::size_t>(index) >= drive_of_row.size()) drive_of_row.resize(static_cast<std::size_t>(index) + 1);
        drive_of_row[static_cast<std::size_t>(index)] = d;
        if (static_cast<char>(64 + d) == letter && chooser_dir[1] == ':') current = index;
    }
    selecting_drive = true;
    tl_listbox_select(drive_list, current >= 0 ? current : 0, 1);
    selecting_drive = false;
}

struct ChooserControls {
    HWND container, entry, drives;
};

void set_up(void* arg) {
    const auto* controls = static_cast<const ChooserControls*>(arg);
    chooser_container = controls->container;
    destination_entry = controls->entry;
    drive_list = controls->drives;
    if (tl_filecontainer_setup(chooser_container, nullptr, nullptr, 0) != 0)
        tl_messagebox("Skiplane", 64, "%s", "Error Creating Container!");
    tl_signal_connect(chooser_container, "container-select", TL_SIGNAL_FUNC(directory_opened), nullptr);
    fill_directory_container(chooser_container);
    if (drive_list) list_drives();
    // PM's entry fields take 32 characters; a destination may have up to 259.
    if (destination_entry) tl_entryfield_set_limit(destination_entry, CHOOSER_PATH_MAX);
    show_destination();
    if (drive_list) tl_signal_connect(drive_list, "item-select", TL_SIGNAL_FUNC(drive_selected), nullptr);
}

}  // namespace

void fill_directory_container(HWND container) {
    std::vector<std::string> previous = std::move(shown_names);
    shown_names.clear();
    tl_container_clear(container, 1);
    if (first_fill) {
        find_previous_install_dir();
        first_fill = false;
        set_folder_name(user_path);
        parent_directory(chooser_dir, user_path);
    }
    previous.clear();
    if (std::strlen(chooser_dir) == 2 && chooser_dir[1] == ':') std::strcat(chooser_dir, "\\");
    shown_names = subdirectories(chooser_dir);
    int rows = static_cast<int>(shown_names.size());
    if (rows == 0) return;
    auto allocation = tl_container_alloc(container, rows);
    for (int row = 0; row < rows; ++row) {
        char* name = shown_names[static_cast<std::size_t>(row)].data();
        tl_filecontainer_set_file(container, allocation, row, name, folder_icon);
        tl_container_set_row_title(allocation, row, name);
    }
    tl_container_insert(container, allocation, rows);
    tl_container_fit_splitbar(container);
}

void setup_directory_chooser(HWND container, HWND entry, HWND drives) {
    ChooserControls controls{container, entry, drives};
    tl_window_call(main_thread_window(), set_up, &controls);
}
