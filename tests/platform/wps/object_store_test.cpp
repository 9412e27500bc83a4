#include "test_support.h"
#include "toolkit/platform/wps/wps.h"

#include <gtest/gtest.h>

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
    TestDrives drives_;
};

TEST_F(ObjectStore, CreateFailsForUnknownClassesAndLocations) {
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
        made += h != 0;
    }
    EXPECT_EQ(all().size(), made);
}

TEST_F(ObjectStore, ObjectIdsDecideBetweenCreateUpdateReplaceAndFail) {
    HOBJECT folder = WinCreateObject("WPFolder", "Remove Programs", "OBJECTID=<MY_FOLDER>", "<WP_CONFIG>", CO_UPDATEIFEXISTS);
    ASSERT_NE(folder, 0u);
    HOBJECT prog = WinCreateObject("WPProgram", "Tool", "EXENAME=A.EXE;OBJECTID=<TOOL>;PARAMETERS=x", "<MY_FOLDER>", CO_UPDATEIFEXISTS);
    ASSERT_NE(prog, 0u);
    EXPECT_NE(prog, folder);
    EXPECT_EQ(WinQueryObject("<tool>"), prog);

    EXPECT_EQ(WinCreateObject("WPProgram", "Tool", "OBJECTID=<TOOL>", "<WP_DESKTOP>", CO_FAILIFEXISTS), 0u);
    EXPECT_EQ(WinCreateObject("WPProgram", "Tool 2", "EXENAME=B.EXE;OBJECTID=<TOOL>", "<WP_DESKTOP>", CO_UPDATEIFEXISTS), prog);
    auto objects = all();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1].title, "Tool 2");
    EXPECT_EQ(objects[1].location, "<MY_FOLDER>");  // an update does not move the object
    std::string value;
    EXPECT_TRUE(wps_setup_value(objects[1].setup, "exename", value));
    EXPECT_EQ(value, "B.EXE");
    EXPECT_TRUE(wps_setup_value(objects[1].setup, "PARAMETERS", value));
    EXPECT_EQ(value, "x");  // keys the update did not name stay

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
    const std::string title = "Line 1\nLine\t2 \\ end\r";
    ASSERT_NE(WinCreateObject("WPProgram", title.c_str(), "EXENAME=C:\\A\\B.EXE;OBJECTID=<X>", "<WP_DESKTOP>", 0), 0u);
    auto objects = all();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].title, title);
    EXPECT_EQ(objects[0].setup, "EXENAME=C:\\A\\B.EXE;OBJECTID=<X>");
    EXPECT_EQ(objects[0].object_id, "<X>");
    std::string text = read_file(store());
    EXPECT_EQ(text.substr(0, 14), "TRELLIS-WPS 1\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);  // header and one object
}

TEST_F(ObjectStore, DamagedStoreLinesCostOnlyTheirObject) {
    ASSERT_NE(WinCreateObject("WPFolder", "Kept", "OBJECTID=<KEPT>", "<WP_DESKTOP>", 0), 0u);
    std::string text = read_file(store());
    write_file(store(), text + "garbage line\n12\tWPFolder\n");
    EXPECT_EQ(all().size(), 1u);
    ASSERT_NE(WinCreateObject("WPFolder", "Next", "", "<KEPT>", 0), 0u);
    EXPECT_EQ(all().size(), 2u);

    write_file(store(), "not a store\n");
    std::vector<WpsObject> objects;
    EXPECT_FALSE(wps_list_objects(objects));
    EXPECT_EQ(WinCreateObject("WPFolder", "X", "", "<WP_DESKTOP>", 0), 0u);  // never overwrites what it cannot read
    EXPECT_EQ(read_file(store()), "not a store\n");
}

}  // namespace
