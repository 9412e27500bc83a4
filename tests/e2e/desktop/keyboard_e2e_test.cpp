// The keyboard in a plain frame, as a person uses it through the driver: Tab and Shift+Tab
// walk every control of the control gallery in order and wrap at the ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::run_program;
using trellis_test::write_file;

namespace {

const std::string kGallery = GALLERY_PATH;

// One window of a driver's tree file: its line's indentation, class and id.
struct Node {
    size_t depth;
    std::string cls;
    int id;
};

Node node_of(const std::string& line) {
    Node n{line.find_first_not_of(' '), "", -1};
    size_t c = line.find("\"class\": \"");
    if (c != std::string::npos) n.cls = line.substr(c + 10, line.find('"', c + 10) - (c + 10));
    size_t i = line.find("\"id\": ");
    if (i != std::string::npos) n.id = std::stoi(line.substr(i + 6));
    return n;
}

// The id of the control that holds the focus, counted as the gallery's client sees it: a
// combo box or spin button whose entry field has the focus is the stop, not the entry field.
int focused_stop(const std::string& tree) {
    std::vector<Node> path;  // from the desktop down to the current line
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);) {
        if (line.find("{\"handle\"") == std::string::npos) continue;
        Node n = node_of(line);
        while (!path.empty() && path.back().depth >= n.depth) path.pop_back();
        path.push_back(n);
        if (line.find("\"focus\": true") == std::string::npos) continue;
        for (size_t k = 0; k + 1 < path.size(); ++k)
            if (path[k].cls == "TrellisGallery") return path[k + 1].id;
        return -1;
    }
    return -1;
}

struct Step {
    const char* key;
    int stop;  // the gallery's control id that has the focus afterwards
};

TEST(GalleryKeyboard, TabAndShiftTabWalkEveryControlInOrder) {
    // The gallery starts with the focus in its entry field (20). Radio two and three (15, 16)
    // are no stops while Radio one is checked; the read-only percent slider, the texts and the
    // colour wheel take no keys. The multi-line entry field keeps Tab as a character, as PM's
    // does; Ctrl+Tab leaves it.
    const Step steps[] = {
        {"Tab", 21}, {"Tab", 22}, {"Tab", 23}, {"Tab", 24}, {"Tab", 25}, {"Tab", 26}, {"Tab", 27},
        {"Tab", 30}, {"Tab", 31}, {"Tab", 31}, {"Ctrl+Tab", 34}, {"Tab", 32}, {"Tab", 33},
        {"Tab", 40}, {"Tab", 41}, {"Tab", 43}, {"Tab", 44}, {"Tab", 42},
        {"Tab", 10}, {"Tab", 11}, {"Tab", 12}, {"Tab", 13}, {"Tab", 14}, {"Tab", 17}, {"Tab", 20},
        {"Shift+Tab", 17}, {"Shift+Tab", 14}, {"Shift+Tab", 13}, {"Shift+Tab", 12}, {"Shift+Tab", 11},
        {"Shift+Tab", 10}, {"Shift+Tab", 42}, {"Shift+Tab", 44}, {"Shift+Tab", 43}, {"Shift+Tab", 41},
        {"Shift+Tab", 40}, {"Shift+Tab", 33}, {"Shift+Tab", 32}, {"Shift+Tab", 34}, {"Shift+Tab", 31},
        {"Shift+Tab", 30},
    };
    trellis_test::ScratchDir dir;
    std::string script = "wait window title=\"Trellis Control Gallery\"\nwait idle\ntree start.json\n";
    for (size_t i = 0; i < std::size(steps); ++i)
        script += std::string("key ") + steps[i].key + "\ntree step" + std::to_string(i) + ".json\n";
    script += "screenshot end.png title=\"Trellis Control Gallery\"\nexit 0\n";
    write_file(dir.path() / "tab.txt", script);
    auto run = run_program({kGallery}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + (dir.path() / "tab.txt").string()}, 60);
    ASSERT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(focused_stop(read_file(dir.path() / "start.json")), 20);
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(focused_stop(read_file(dir.path() / ("step" + std::to_string(i) + ".json"))), steps[i].stop)
            << "after step " << i << ", " << steps[i].key;
}

}  // namespace
