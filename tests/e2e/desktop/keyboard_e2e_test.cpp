// The keyboard as a person uses it through the driver: Tab and Shift+Tab walk every control
// of the control gallery in order and wrap at the ends; the default-button emphasis marks
// the button Enter presses, in the gallery, its message box and file dialog and the toolkit
// demo; a focused list box shows the focus when it is empty and when nothing is selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/platform/display/png.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using trellis_test::read_file;
using trellis_test::run_program;
using trellis_test::write_file;

namespace {

const std::string kGallery = GALLERY_PATH, kDemo = TOOLKIT_DEMO_PATH;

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

// The line of a tree file that describes the visible button labelled `text`.
std::string button_line(const std::string& tree, const std::string& text) {
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"class\": \"#3\"") != std::string::npos && line.find("\"text\": \"" + text + "\"") != std::string::npos &&
            line.find("\"visible\": true") != std::string::npos)
            return line;
    return "";
}

int field(const std::string& line, const char* name) {
    size_t at = line.find(std::string("\"") + name + "\": ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + std::strlen(name) + 4));
}

// Whether the button labelled `text` shows the default emphasis in a desktop screenshot: its
// outermost two rings are dark, where a plain button's bevel is light at the top left.
bool emphasised(const fs::path& shot, const std::string& tree, const std::string& text) {
    std::string line = button_line(tree, text);
    EXPECT_FALSE(line.empty()) << "no button " << text;
    if (line.empty()) return false;
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    EXPECT_TRUE(png_read_file(shot.string(), &w, &h, &px)) << shot;
    LONG x = field(line, "x"), top = h - (field(line, "y") + field(line, "cy"));
    auto dark = [&](LONG dx, LONG dy) {
        std::uint32_t c = px[static_cast<size_t>(top + dy) * w + x + dx];
        return ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60;
    };
    return dark(1, 1) && dark(1, 10) && dark(10, 1);
}

struct Look {
    const char* shot;                  // taken by the script as SHOT.png with its tree SHOT.json
    std::vector<const char*> marked;   // the buttons that show the emphasis
    std::vector<const char*> plain;    // and some that must not
};

void expect_looks(const fs::path& dir, const std::vector<Look>& looks) {
    for (const Look& l : looks) {
        SCOPED_TRACE(l.shot);
        fs::path shot = dir / (std::string(l.shot) + ".png");
        std::string tree = read_file(dir / (std::string(l.shot) + ".json"));
        for (const char* b : l.marked) EXPECT_TRUE(emphasised(shot, tree, b)) << b << " should show the emphasis";
        for (const char* b : l.plain) EXPECT_FALSE(emphasised(shot, tree, b)) << b << " should not";
    }
}

TEST(GalleryKeyboard, TheDefaultEmphasisMarksTheButtonEnterPresses) {
    trellis_test::ScratchDir dir;
    write_file(dir.path() / "enter.txt",
               "wait window title=\"Trellis Control Gallery\"\nwait idle\n"
               "screenshot entry.png\ntree entry.json\n"
               // In the entry field Enter presses the frame's default button.
               "key Enter\nwait text \"Command 11.\"\n"
               "key Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nwait idle\n"
               "screenshot push.png\ntree push.json\n"
               "key Enter\nwait text \"Command 10.\"\n"
               "click text=\"Message box...\"\nwait window class=\"#3\" text=\"Yes\"\nwait idle\n"
               "screenshot yes.png\ntree yes.json\n"
               "key Tab\nwait idle\nscreenshot no.png\ntree no.json\n"
               "key Enter\nwait text \"The answer was No.\"\n"
               "click text=\"Open file...\"\nwait window title=\"Open a file\"\nwait idle\n"
               "screenshot open.png\ntree open.json\n"
               "key Tab\nkey Tab\nkey Tab\nkey Tab\nkey Tab\nwait idle\nscreenshot cancel.png\ntree cancel.json\n"
               "key Enter\nwait text \"The chooser was cancelled.\"\n"
               "exit 0\n");
    auto run = run_program({kGallery}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + (dir.path() / "enter.txt").string()}, 60);
    ASSERT_EQ(run.code, 0) << run.err;
    expect_looks(dir.path(), {
        {"entry", {"Default"}, {"Push", "Message box..."}},
        {"push", {"Push"}, {"Default"}},
        {"yes", {"Yes"}, {"No", "Cancel"}},
        {"no", {"No"}, {"Yes", "Cancel"}},
        {"open", {"Open"}, {"Cancel"}},
        {"cancel", {"Cancel"}, {"Open"}},
    });
}

TEST(DemoKeyboard, TheButtonEnterPressesFromAnEntryFieldShowsTheEmphasis) {
    trellis_test::ScratchDir dir;
    write_file(dir.path() / "enter.txt",
               "wait window title=\"Trellis toolkit demo\"\nwait idle\n"
               "screenshot name.png\ntree name.json\n"
               "key Tab\nwait idle\nscreenshot city.png\ntree city.json\n"
               "key Enter\nwait text \"1 entries\"\n"
               "key Tab\nkey Tab\nwait idle\nscreenshot clear.png\ntree clear.json\n"
               "key Tab\nwait idle\nscreenshot list.png\ntree list.json\n"
               "exit 0\n");
    auto run = run_program({kDemo}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + (dir.path() / "enter.txt").string()}, 60);
    ASSERT_EQ(run.code, 0) << run.err;
    expect_looks(dir.path(), {
        {"name", {"Add"}, {"Clear"}},
        {"city", {"Add"}, {"Clear"}},
        {"clear", {"Clear"}, {"Add"}},
        {"list", {}, {"Add", "Clear"}},   // Enter in the list presses no button
    });
}

struct Picture {
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
};

Picture picture(const fs::path& p) {
    Picture pic;
    EXPECT_TRUE(png_read_file(p.string(), &pic.w, &pic.h, &pic.px)) << p;
    return pic;
}

// Top-left coordinates of the first window of `cls` in a tree file.
struct Box {
    LONG x = 0, top = 0, cx = 0, cy = 0;
};

Box box_of_class(const std::string& tree, const std::string& cls, LONG screen_h) {
    std::istringstream in(tree);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"class\": \"" + cls + "\"") != std::string::npos)
            return Box{field(line, "x"), screen_h - (field(line, "y") + field(line, "cy")), field(line, "cx"), field(line, "cy")};
    ADD_FAILURE() << "no window of class " << cls;
    return {};
}

// The rows and columns inside `b` where two pictures differ, as a bounding box; cx 0 when none.
Box changed_within(const Picture& a, const Picture& c, const Box& b) {
    LONG x0 = b.cx, y0 = b.cy, x1 = -1, y1 = -1;
    for (LONG y = 0; y < b.cy; ++y)
        for (LONG x = 0; x < b.cx; ++x) {
            size_t i = static_cast<size_t>(b.top + y) * a.w + b.x + x;
            if ((a.px[i] & 0xFFFFFF) == (c.px[i] & 0xFFFFFF)) continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Tab into the demo's list, empty and then holding one unselected entry: the focus shows, on
// the inside of the empty list and on the first row of the other; Space picks that row.
TEST(DemoKeyboard, AFocusedListShowsItEmptyAndWithNothingSelected) {
    trellis_test::ScratchDir dir;
    write_file(dir.path() / "list.txt",
               "wait window title=\"Trellis toolkit demo\"\nwait idle\n"
               "screenshot empty-away.png\ntree tree.json\n"
               "key Tab\nkey Tab\nkey Tab\nkey Tab\nwait idle\nscreenshot empty-here.png\n"
               "key Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Shift+Tab\nkey Enter\nwait text \"1 entries\"\nwait idle\n"
               "screenshot one-away.png\n"
               "key Tab\nkey Tab\nkey Tab\nkey Tab\nwait idle\nscreenshot one-here.png\n"
               "key Space\nwait text \"Ada (London)\"\n"
               "exit 0\n");
    auto run = run_program({kDemo}, {"TRELLIS_DISPLAY=headless", "TRELLIS_DRIVER=" + (dir.path() / "list.txt").string()}, 60);
    EXPECT_EQ(run.code, 0) << run.err;  // Space picked the row with the focus
    Picture empty_away = picture(dir.path() / "empty-away.png"), empty_here = picture(dir.path() / "empty-here.png");
    Picture one_away = picture(dir.path() / "one-away.png"), one_here = picture(dir.path() / "one-here.png");
    ASSERT_FALSE(empty_away.px.empty() || empty_here.px.empty() || one_away.px.empty() || one_here.px.empty());
    const Box list = box_of_class(read_file(dir.path() / "tree.json"), "#7", empty_away.h);
    ASSERT_GT(list.cy, 60);

    Box empty = changed_within(empty_away, empty_here, list);
    EXPECT_GT(empty.cx, list.cx / 2) << "the focus of the empty list spans its inside";
    EXPECT_GT(empty.cy, list.cy / 2);
    Box row = changed_within(one_away, one_here, list);
    EXPECT_GT(row.cx, list.cx / 2) << "the focus of the list with nothing selected marks a row";
    EXPECT_GT(row.cy, 8);
    EXPECT_LT(row.cy, 30) << "one row, not more";
    EXPECT_LT(row.top, 8) << "the first one";
}

}  // namespace
