/*
 * Supports the directory chooser tests with small drives of a chosen free size and with a page
 * holding the controls the chooser works on. A drive is a tmpfs mount inside a private mount
 * namespace, which is set up on the first request and unmounted by the destructor. On the page
 * side, build_page must run before set_up_chooser, since the chooser is handed the controls made
 * there; rows and open_row then read and operate the filled container.
 */
#include "tests/dialogs/chooser_fixture.h"

#include "dialogs/dir_chooser.h"
#include "installer/settings.h"
#include "toolkit/platform/automation/automation.h"

#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace dialogs_test {

// Unmounted before the scratch folders go, so that they can be removed.
MountedDrives::~MountedDrives() {
    // A detached unmount succeeds even if something still has a file open on the drive.
    for (const auto& folder : mounted_) umount2(folder.c_str(), MNT_DETACH);
}

// Tries once and remembers the outcome in state_: 0 is untried, 1 usable, -1 refused, with the
// reason kept in why_ for later calls.
bool MountedDrives::available(std::string* why) {
    if (state_ == 0) {
        int threads = 0;
        if (DIR* d = opendir("/proc/self/task")) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') ++threads;
            closedir(d);
        }
        // unshare moves just the calling thread, so other threads would not see the new mounts.
        // Making the tree private comes last but before any drive is mounted, as otherwise mounts
        // could spread back to the system's own namespace.
        if (geteuid() != 0) why_ = "small drives are tmpfs mounts, which need root";
        else if (threads != 1) why_ = "a mount namespace can only be made while the process has one thread";
        else if (unshare(CLONE_NEWNS) != 0) why_ = std::string("no private mount namespace: ") + strerror(errno);
        else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            why_ = std::string("mounts cannot be made private: ") + strerror(errno);
        state_ = why_.empty() ? 1 : -1;
    }
    if (why) *why = why_;
    return state_ == 1;
}

// Mounts a drive of kib and fills it until about free_kib is left. The caller must pass a why that
// is not null, because a failed mount writes to it directly.
bool MountedDrives::mount_small(const fs::path& folder, long kib, long free_kib, std::string* why) {
    if (!available(why)) return false;
    std::string size = "size=" + std::to_string(kib) + "k";
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) {
        *why = std::string("tmpfs cannot be mounted: ") + strerror(errno);
        return false;
    }
    // Recorded only after the mount has succeeded, so the destructor unmounts nothing else.
    mounted_.push_back(folder);
    struct statvfs vs {};
    statvfs(folder.c_str(), &vs);
    // Free blocks times block size, in KiB: 256 blocks of 4096 bytes give 1024. With free_kib at
    // 300, the loop below then writes 724 blocks of 1 KiB.
    long have = static_cast<long>(vs.f_bavail * vs.f_frsize / 1024);
    if (have > free_kib) {
        std::ofstream fill(folder / ".fill", std::ios::binary);
        std::string block(1024, 'x');
        for (long k = 0; k < have - free_kib; ++k) fill << block;
    }
    return true;
}

ChooserTest::ChooserTest(const std::string& letters) : DialogTest(letters) {
    fs::create_directories(host('C') / "OS2" / "INSTALL");
}

void ChooserTest::SetUp() { DialogTest::SetUp(); }

void ChooserTest::build_page(bool with_drives) {
    page_ = tl_window_new(HWND_DESKTOP, "Destination", TL_FCF_TITLEBAR);
    HWND box = tl_box_new(BOXVERT, 4);
    tl_box_pack_start(page_, box, 0, 0, 1, 1, 0);
    container_ = tl_container_new(0, 0);
    tl_box_pack_start(box, container_, 200, 200, 1, 1, 4);
    entry_ = tl_entryfield_new("", 0);
    tl_box_pack_start(box, entry_, 200, 24, 1, 0, 4);
    if (with_drives) {
        drives_list_ = tl_listbox_new(0, 0);
        tl_box_pack_start(box, drives_list_, 200, 110, 1, 0, 4);
    }
    tl_window_set_pos_size(page_, 20, 20, 480, 460);
    tl_window_show(page_);
    pump();
}

void ChooserTest::set_up_chooser() {
    // The setup runs on a script thread while this one keeps pumping messages, and the final pump
    // handles what is still queued.
    ScriptThread script([&] { setup_directory_chooser(container_, entry_, drives_list_); });
    ASSERT_TRUE(pump_until([&] { return script.done(); }));
    pump();
}

void ChooserTest::write_log(const std::string& text) {
    trellis_test::write_file(host('C') / "OS2" / "INSTALL" / "MVINST.LOG", text);
}

std::vector<std::string> ChooserTest::rows() {
    std::vector<std::string> titles;
    for (char* t = tl_container_query_first(container_, 0); t; t = tl_container_query_next(container_, 0))
        titles.push_back(t);
    return titles;
}

// Opens a row by keyboard or by mouse. A failed ASSERT leaves this function alone, so the calling
// test carries on.
void ChooserTest::open_row(const std::string& title, bool by_key) {
    std::vector<std::string> all = rows();
    auto at = std::find(all.begin(), all.end(), title);
    ASSERT_NE(at, all.end()) << "no row " << title;
    if (by_key) {
        tltest::click(container_);
        pump();
        tltest::press("Home");
        // Home puts the cursor on the first row, so the row at index 2 needs two presses of Down.
        for (long i = 0; i < at - all.begin(); ++i) tltest::press("Down");
        tltest::press("Enter");
        pump();
        return;
    }
    auto record = reinterpret_cast<PRECORDCORE>(WinSendMsg(container_, CM_QUERYRECORD, 0, MPFROM2SHORT(CMA_FIRST, CMA_ITEMORDER)));
    for (long i = 0; record && i < at - all.begin(); ++i)
        record = reinterpret_cast<PRECORDCORE>(
            WinSendMsg(container_, CM_QUERYRECORD, MPFROMP(record), MPFROM2SHORT(CMA_NEXT, CMA_ITEMORDER)));
    ASSERT_NE(record, nullptr);
    // The row's rectangle is in workspace co-ordinates; the viewport in both gives the shift.
    QUERYRECORDRECT q{sizeof(QUERYRECORDRECT), record, FALSE, CMA_TEXT};
    RECTL row{}, in_window{}, in_workspace{};
    ASSERT_TRUE(WinSendMsg(container_, CM_QUERYRECORDRECT, MPFROMP(&row), MPFROMP(&q)));
    WinSendMsg(container_, CM_QUERYVIEWPORTRECT, MPFROMP(&in_window), MPFROM2SHORT(CMA_WINDOW, FALSE));
    WinSendMsg(container_, CM_QUERYVIEWPORTRECT, MPFROMP(&in_workspace), MPFROM2SHORT(CMA_WORKSPACE, FALSE));
    // Takes the row's middle and shifts it by the difference between the two viewport tops. For a
    // row from 300 to 320, with tops of 200 in the window and 340 in the workspace, y is 310 + 200
    // - 340 = 170. Y grows upwards, so a row scrolled off below falls to yBottom or under.
    LONG y = (row.yBottom + row.yTop) / 2 + in_window.yTop - in_workspace.yTop;
    ASSERT_GT(y, in_window.yBottom) << title << " is scrolled out of view";
    POINTL point{in_window.xLeft + 30, y};
    EXPECT_TRUE(automation::double_click(container_, &point));
    pump();
}

}  // namespace dialogs_test
