/*
 * Creates, updates, replaces and destroys desktop objects and checks both what the calls report
 * and what lands in the store, a text file on drive C: with a header line and one line for each
 * object. A change is written to a scratch file with the suffix ".new", which then takes the
 * store's place, while a ".lock" file keeps other processes out. Several tests damage these files
 * or put links in their place. Others install a function in dos_disk_step_hook, which is called at
 * the disk steps and can make one fail or kill the process there. The hook is global, so it has to
 * be taken off before the store is checked or used normally again.
 */
#include "tests/support/test_support.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/wps/wps.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace trellis_test;

namespace {

class ObjectStore : public ::testing::Test {
protected:
    ObjectStore() : drives_("C") {}
    std::vector<WpsObject> all() {
        std::vector<WpsObject> objects;
        EXPECT_TRUE(wps_list_objects(objects));
        return objects;
    }
    std::filesystem::path store() const { return drives_.host('C') / "OS2" / "WPOBJECTS.DAT"; }
    // Gives the names the store uses for its helpers, such as ".new" and ".lock", by adding the
    // suffix to the full file name.
    std::filesystem::path beside_store(const char* suffix) const { return store().string() + suffix; }
    // A failed ASSERT leaves a test at once, perhaps with the hook still set; cleared here, it
    // cannot disturb the next test.
    ~ObjectStore() override { dos_disk_step_hook = nullptr; }
    TestDrives drives_;
};

TEST_F(ObjectStore, CreateFailsForUnknownClassesAndLocations) {
    // Made as real folders and later named as "C:\desk\TOOLS": a location can be a path as well as
    // an object id, and its case does not matter.
    std::filesystem::create_directories(drives_.host('C') / "Desk" / "Tools");
    struct Case { const char* cls; const char* location; bool created; };
    const Case cases[] = {
        {"WPFolder", "<WP_DESKTOP>", true},   {"WPProgram", "<wp_config>", true},
        {"", "<WP_DESKTOP>", false},          {"NoSuchClass", "<WP_DESKTOP>", false},
        {"WPFolder", "<NO_SUCH_FOLDER>", false}, {"WPFolder", "C:\\desk\\TOOLS", true},
        {"WPFolder", "C:\\Desk\\Missing", false}, {"WPFolder", "", false},
    };
    std::size_t made = 0;
    for (const auto& c : cases) {
        HOBJECT h = WinCreateObject(c.cls, "T", "", c.location, CO_UPDATEIFEXISTS);
        EXPECT_EQ(h != 0, c.created) << c.cls << " in " << c.location;
        // No case names an OBJECTID, so there is nothing to update and each success adds one
        // object, although the title is the same. Three cases succeed, so three must be listed.
        made += h != 0;
    }
    EXPECT_EQ(all().size(), made);
}

TEST_F(ObjectStore, ObjectIdsDecideBetweenCreateUpdateReplaceAndFail) {
    HOBJECT folder = WinCreateObject("WPFolder", "Remove Programs", "OBJECTID=<MY_FOLDER>", "<WP_CONFIG>", CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    // The location is the id of the object created just before, so that one has to exist first.
    HOBJECT prog = WinCreateObject("WPProgram", "Tool", "EXENAME=A.EXE;OBJECTID=<TOOL>;PARAMETERS=x", "<MY_FOLDER>", CO_UPDATEIFEXISTS);
    ASSERT_NE(prog, 0u);
    EXPECT_NE(prog, folder);
    EXPECT_EQ(WinQueryObject("<tool>"), prog);

    // The id counts across the whole store: the call fails although it names another folder than
    // the one the object is in.
    EXPECT_EQ(WinCreateObject("WPProgram", "Tool", "OBJECTID=<TOOL>", "<WP_DESKTOP>", CO_FAILIFEXISTS), 0u);
    EXPECT_EQ(WinCreateObject("WPProgram", "Tool 2", "EXENAME=B.EXE;OBJECTID=<TOOL>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), prog);
    auto objects = all();
    // Still two objects, listed in the order they were created: the folder at 0 and the tool at 1.
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].title, "Tool 2");
    EXPECT_EQ(objects[1].location, "<MY_FOLDER>");  // an update does not move the object
    std::string value;
    EXPECT_TRUE(wps_setup_value(objects[1].setup, "exename", value));
    EXPECT_EQ(value, "B.EXE");
    EXPECT_TRUE(wps_setup_value(objects[1].setup, "PARAMETERS", value));
    EXPECT_EQ(value, "x");  // keys the update did not name stay

    // A replacement starts afresh, unlike an update: it takes the new location, and the PARAMETERS
    // of the old object are gone.
    HOBJECT replaced = WinCreateObject("WPProgram", "Tool 3", "OBJECTID=<TOOL>", "<WP_DESKTOP>", CO_REPLACEIFEXISTS);
    EXPECT_NE(replaced, 0u);
    objects = all();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].location, "<WP_DESKTOP>");
    EXPECT_FALSE(wps_setup_value(objects[1].setup, "PARAMETERS", value));

    EXPECT_TRUE(WinDestroyObject(replaced));
    EXPECT_FALSE(WinDestroyObject(replaced));
    EXPECT_EQ(WinQueryObject("<TOOL>"), 0u);
    EXPECT_EQ(all().size(), 1u);
}

TEST_F(ObjectStore, FieldsSurviveTheStoreFileWhateverTheyHold) {
    // Holds the characters that have a meaning in the file, line end and tab, and also a carriage
    // return and the backslash.
    const std::string title = "Line 1\nLine\t2 \\ end\r";
    ASSERT_NE(WinCreateObject("WPProgram", title.c_str(), "EXENAME=C:\\A\\B.EXE;OBJECTID=<X>", "<WP_DESKTOP>", 0), 0u);
    auto objects = all();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].title, title);
    EXPECT_EQ(objects[0].setup, "EXENAME=C:\\A\\B.EXE;OBJECTID=<X>");
    EXPECT_EQ(objects[0].object_id, "<X>");
    std::string text = read_file(store());
    EXPECT_EQ(text.substr(0, 14), "TRELLIS-WPS 1\n");
    // A line end from the title written as it is would make a third, and would split the object
    // into two lines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // header and one object
}

TEST_F(ObjectStore, DamagedStoreLinesCostOnlyTheirObject) {
    ASSERT_NE(WinCreateObject("WPFolder", "Kept", "OBJECTID=<KEPT>", "<WP_DESKTOP>", 0), 0u);
    std::string text = read_file(store());
    // Adds one line without any fields and one that breaks off after the class.
    write_file(store(), text + "garbage line\n12\tWPFolder\n");
    EXPECT_EQ(all().size(), 1u);
    ASSERT_NE(WinCreateObject("WPFolder", "Next", "", "<KEPT>", 0), 0u);
    EXPECT_EQ(all().size(), 2u);

    // A wrong header is another matter than a wrong line: the whole file is refused, not read as
    // an empty store.
    write_file(store(), "not a store\n");
    std::vector<WpsObject> objects;
    EXPECT_FALSE(wps_list_objects(objects));
    EXPECT_EQ(WinCreateObject("WPFolder", "X", "", "<WP_DESKTOP>", 0), 0u);  // never overwrites what it cannot read
    EXPECT_EQ(read_file(store()), "not a store\n");
}

TEST_F(ObjectStore, PlantedLinksAtTheStoresNamesLeadNowhere) {
    ASSERT_NE(WinCreateObject("WPFolder", "Kept", "OBJECTID=<KEPT>", "<WP_DESKTOP>", 0), 0u);
    const std::string before = read_file(store());
    ScratchDir outside;
    write_file(outside.path() / "victim", "outside");

    // The scratch name of a new store is cleared of the link; the change goes ahead.
    std::filesystem::create_symlink(outside.path() / "victim", beside_store(".new"));
    EXPECT_NE(WinCreateObject("WPFolder", "Next", "OBJECTID=<NEXT>", "<WP_DESKTOP>", 0), 0u);
    EXPECT_EQ(read_file(outside.path() / "victim"), "outside");
    // Had the scratch name still been a link when it took the store's place, the store itself
    // would now be one.
    EXPECT_FALSE(std::filesystem::is_symlink(store()));
    EXPECT_EQ(all().size(), 2u);
    // exists() follows a link and is false when its target is missing, so the link is asked for
    // separately.
    EXPECT_FALSE(std::filesystem::exists(beside_store(".new")) || std::filesystem::is_symlink(beside_store(".new")));

    // A lock that leads off the drive cannot be held: nothing changes.
    const std::string two = read_file(store());
    // create_symlink fails on a name that is taken, so the lock file has to go first.
    std::filesystem::remove(beside_store(".lock"));
    std::filesystem::create_symlink(outside.path() / "victim", beside_store(".lock"));
    EXPECT_EQ(WinCreateObject("WPFolder", "Third", "", "<WP_DESKTOP>", 0), 0u);
    EXPECT_EQ(read_file(outside.path() / "victim"), "outside");
    EXPECT_EQ(read_file(store()), two);

    // A store that is itself a link off the drive is neither read nor replaced.
    std::filesystem::remove(beside_store(".lock"));
    // The file moved outside is a valid store, so what follows is refused for where the link leads
    // and not for what it holds.
    std::filesystem::rename(store(), outside.path() / "WPOBJECTS.DAT");
    std::filesystem::create_symlink(outside.path() / "WPOBJECTS.DAT", store());
    std::vector<WpsObject> objects;
    EXPECT_FALSE(wps_list_objects(objects));
    EXPECT_EQ(WinCreateObject("WPFolder", "Fourth", "", "<WP_DESKTOP>", 0), 0u);
    EXPECT_EQ(read_file(outside.path() / "WPOBJECTS.DAT"), two);
    EXPECT_NE(before, two);
}

// Must be set before the hook is installed, because refuse_call compares a std::string with it and
// that is undefined for null.
const char* refused_call = nullptr;
APIRET refuse_call(const char* call, const std::string&) {
    return std::string(call) == refused_call ? ERROR_DISK_FULL : NO_ERROR;
}

TEST_F(ObjectStore, AFailedDiskStepLeavesTheStoreAsItWas) {
    ASSERT_NE(WinCreateObject("WPFolder", "Kept", "OBJECTID=<KEPT>", "<WP_DESKTOP>", 0), 0u);
    const std::string before = read_file(store());
    for (const char* call : {"DosOpen", "DosWrite", "DosResetBuffer", "dos_replace_file"}) {
        SCOPED_TRACE(call);
        refused_call = call;
        dos_disk_step_hook = refuse_call;
        EXPECT_EQ(WinCreateObject("WPFolder", "New", "OBJECTID=<NEW>", "<WP_DESKTOP>", 0), 0u);
        // The first call would add an object and this one would change an existing one; both have
        // to report the failure with 0.
        EXPECT_EQ(WinCreateObject("WPFolder", "Kept 2", "OBJECTID=<KEPT>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), 0u);
        dos_disk_step_hook = nullptr;
        EXPECT_EQ(read_file(store()), before);
        // The scratch file is cleared away as well, even when the step that failed was the last
        // one, putting it in place.
        EXPECT_FALSE(std::filesystem::exists(beside_store(".new")));
    }
}

int kill_at_step = 0, steps_taken = 0;
APIRET kill_here(const char*, const std::string&) {
    // Steps count from 1, so a kill_at_step of 0 never matches. SIGKILL cannot be caught, so no
    // destructor or handler gets to tidy up.
    if (++steps_taken == kill_at_step) ::kill(::getpid(), SIGKILL);
    return NO_ERROR;
}

TEST_F(ObjectStore, AProcessKilledAtAnyDiskStepLeavesTheOldOrTheNewStore) {
    ASSERT_NE(WinCreateObject("WPFolder", "Kept", "OBJECTID=<KEPT>", "<WP_DESKTOP>", 0), 0u);
    const std::string old_store = read_file(store());
    std::string new_store;
    int steps_seen = 0;
    // Has no limit of its own: it ends with the first child that finishes because it has fewer
    // steps than the number asked for.
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        // Puts the old store back, since the round before left another object in it.
        write_file(store(), old_store);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set in the child only. It has its own copy of the memory, so steps_taken starts at 0
            // in each round and the parent never runs with the hook.
            kill_at_step = step;
            dos_disk_step_hook = kill_here;
            // Leaves without running destructors, which would otherwise remove the drive the
            // parent is still using.
            std::_Exit(WinCreateObject("WPProgram", "Tool", "EXENAME=T.EXE;OBJECTID=<TOOL>", "<KEPT>", 0) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::string now = read_file(store());
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            EXPECT_NE(now, old_store);
            EXPECT_TRUE(new_store.empty() || now == new_store);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++steps_seen;
        // The new store is the old one with a line added, so it must be longer and begin with the
        // old text. Anything else is a half-written file.
        EXPECT_TRUE(now == old_store || (now.size() > old_store.size() && now.compare(0, old_store.size(), old_store) == 0))
            << now;
        // Remembered so that the store of the child that finishes can be compared with what a
        // killed one left complete.
        if (now != old_store) new_store = now;
        // The next change, by another process, is not held up by what the killed one left.
        EXPECT_NE(WinCreateObject("WPFolder", "After", "", "<WP_DESKTOP>", 0), 0u);
        EXPECT_FALSE(std::filesystem::exists(beside_store(".new")));
    }
    EXPECT_GE(steps_seen, 3);  // the new store opened, written, flushed, put in place
}

}  // namespace
