// A page like an installer script builds for the destination chooser: a container, an entry
// field and a drive list, on test drives; with helpers to use them as a person does.
#pragma once
#include "tests/dialogs/dialog_fixture.h"

namespace dialogs_test {

// Small tmpfs drives need a private mount namespace, which needs root; the namespace must be
// made while the process has one thread, so before the toolkit starts.
class MountedDrives {
public:
    ~MountedDrives();
    // False, with the reason, when drives cannot be mounted here.
    bool available(std::string* why);
    // Mounts a tmpfs of `kib` KiB on the folder and fills it until `free_kib` KiB are left.
    bool mount_small(const std::filesystem::path& folder, long kib, long free_kib, std::string* why);

private:
    int state_ = 0;  // 0 untried, 1 in a namespace of our own, -1 impossible
    std::string why_;
    std::vector<std::filesystem::path> mounted_;
};

class ChooserTest : public DialogTest {
protected:
    explicit ChooserTest(const std::string& letters = "CDEF");
    void SetUp() override;

    // Builds the page; `with_drives` false leaves the drive list out.
    void build_page(bool with_drives = true);
    // Calls setup_directory_chooser from a script thread, as inst_setdircontainer does.
    void set_up_chooser();
    void write_log(const std::string& text);

    std::vector<std::string> rows();
    // Opens a row the way a person does: a double click on it, or (by_key) Enter on it.
    void open_row(const std::string& title, bool by_key = false);
    std::string entry_text() { return tltest::text_of(entry_); }
    int selected_drive_row() { return tl_listbox_selected(drives_list_); }

    HWND page_ = 0, container_ = 0, entry_ = 0, drives_list_ = 0;
};

}  // namespace dialogs_test
