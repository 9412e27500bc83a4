// The look, read back from the screen: frames and their buttons in relief, titles that can
// be read and are cut at their end, round radio circles, tree lines that join, slider focus
// frames clear of the ticks, password stars of a letter's height.
#include "tests/platform/controls/controls_test_util.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "toolkit/platform/display/screen.h"
#include "toolkit/platform/pm/controls/look.h"

using namespace ctltest;
namespace look = ctl::look;

namespace {

// A block of desktop pixels, addressed in desktop coordinates (origin bottom left).
struct Pixels {
    RECTL r{};
    LONG w = 0, h = 0;
    std::vector<std::uint32_t> px;
    explicit Pixels(const RECTL& rect) : r(rect) { px = screen_read(rect, &w, &h); }
    std::uint32_t at(LONG x, LONG y) const { return px[static_cast<size_t>(r.yTop - 1 - y) * w + (x - r.xLeft)]; }
    bool inside(LONG x, LONG y) const { return x >= r.xLeft && x < r.xLeft + w && y >= r.yTop - h && y < r.yTop; }
};

// A set of pixels of a block, as a mask over its columns and rows (row 0 at the top).
struct Mask {
    LONG w = 0, h = 0;
    std::vector<char> on;
    Mask(LONG cw, LONG ch) : w(cw), h(ch), on(static_cast<size_t>(cw * ch), 0) {}
    char& operator()(LONG c, LONG r) { return on[static_cast<size_t>(r * w + c)]; }
    char operator()(LONG c, LONG r) const { return on[static_cast<size_t>(r * w + c)]; }
    size_t count() const { return static_cast<size_t>(std::count(on.begin(), on.end(), 1)); }
};

Mask mask_of(const Pixels& p, const std::function<bool(std::uint32_t)>& pick) {
    Mask m(p.w, p.h);
    for (LONG r = 0; r < p.h; ++r)
        for (LONG c = 0; c < p.w; ++c) m(c, r) = pick(p.px[static_cast<size_t>(r * p.w + c)]) ? 1 : 0;
    return m;
}

// What lies inside an outline: everything not reached from the block's edge through
// pixels of the background colour.
Mask filled_shape(const Pixels& p, std::uint32_t background) {
    Mask outside(p.w, p.h);
    std::vector<std::pair<LONG, LONG>> todo;
    auto push = [&](LONG c, LONG r) {
        if (c < 0 || r < 0 || c >= p.w || r >= p.h || outside(c, r)) return;
        if (p.px[static_cast<size_t>(r * p.w + c)] != background) return;
        outside(c, r) = 1;
        todo.emplace_back(c, r);
    };
    for (LONG c = 0; c < p.w; ++c) push(c, 0), push(c, p.h - 1);
    for (LONG r = 0; r < p.h; ++r) push(0, r), push(p.w - 1, r);
    while (!todo.empty()) {
        auto [c, r] = todo.back();
        todo.pop_back();
        push(c + 1, r), push(c - 1, r), push(c, r + 1), push(c, r - 1);
    }
    Mask in(p.w, p.h);
    for (size_t i = 0; i < in.on.size(); ++i) in.on[i] = outside.on[i] ? 0 : 1;
    return in;
}

// Pieces of a mask that touch (also corner to corner).
int components(Mask m) {
    int n = 0;
    for (LONG r = 0; r < m.h; ++r)
        for (LONG c = 0; c < m.w; ++c) {
            if (!m(c, r)) continue;
            ++n;
            std::vector<std::pair<LONG, LONG>> todo{{c, r}};
            m(c, r) = 0;
            while (!todo.empty()) {
                auto [x, y] = todo.back();
                todo.pop_back();
                for (LONG dy = -1; dy <= 1; ++dy)
                    for (LONG dx = -1; dx <= 1; ++dx) {
                        LONG u = x + dx, v = y + dy;
                        if (u < 0 || v < 0 || u >= m.w || v >= m.h || !m(u, v)) continue;
                        m(u, v) = 0;
                        todo.emplace_back(u, v);
                    }
            }
        }
    return n;
}

double luminance(std::uint32_t rgb) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin((rgb >> 16) & 0xFF) + 0.7152 * lin((rgb >> 8) & 0xFF) + 0.0722 * lin(rgb & 0xFF);
}
double contrast(std::uint32_t a, std::uint32_t b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr std::uint32_t kLight = look::kLight, kShadow = look::kShadow, kDark = look::kDark, kFace = look::kFace;

class Look : public ControlTest {
protected:
    HWND frame(const char* title, ULONG fl, LONG x, LONG y, LONG cx, LONG cy) {
        HWND client = 0;
        HWND f = WinCreateStdWindow(HWND_DESKTOP, 0, &fl, "ctlowner", title, 0, 0, 0, &client);
        WinSetWindowPos(f, HWND_TOP, x, y, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
        settle();
        return f;
    }
    static RECTL on_screen(HWND h) { return automation::rect_on_screen(h); }
};

// Light from the top left: the outer edge light at the top and left and black at the
// bottom and right, and a sunken line round the inside; every frame button likewise raised.
TEST_F(Look, FrameBordersAndFrameButtonsAreBevelled) {
    for (ULONG border : {ULONG{FCF_SIZEBORDER}, ULONG{FCF_DLGBORDER}}) {
        HWND f = frame("Relief", FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_CLOSEBUTTON | border, 100, 100, 320, 200);
        RECTL r = on_screen(f);
        Pixels p(r);
        LONG b = WinQuerySysValue(HWND_DESKTOP, border == FCF_SIZEBORDER ? SV_CXSIZEBORDER : SV_CXDLGFRAME);
        LONG mx = (r.xLeft + r.xRight) / 2, my = (r.yBottom + r.yTop) / 2;
        EXPECT_EQ(p.at(mx, r.yTop - 1), kLight) << border;
        EXPECT_EQ(p.at(r.xLeft, my), kLight) << border;
        EXPECT_EQ(p.at(mx, r.yBottom), kDark) << border;
        EXPECT_EQ(p.at(r.xRight - 1, my), kDark) << border;
        EXPECT_EQ(p.at(r.xLeft + b - 1, my), kShadow) << border;       // the inside lies sunk
        EXPECT_EQ(p.at(mx, r.yBottom + b - 1), kLight) << border;
        std::vector<RECTL> buttons{on_screen(WinWindowFromID(f, FID_SYSMENU))};
        RECTL mm = on_screen(WinWindowFromID(f, FID_MINMAX));
        LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
        for (LONG x = mm.xLeft; x + th <= mm.xRight; x += th) buttons.push_back(RECTL{x, mm.yBottom, x + th, mm.yTop});
        ASSERT_EQ(buttons.size(), 4u);
        for (const RECTL& k : buttons) {
            LONG cx = (k.xLeft + k.xRight) / 2, cy = (k.yBottom + k.yTop) / 2;
            EXPECT_EQ(p.at(cx, k.yTop - 1), kLight) << border << " button at " << k.xLeft;
            EXPECT_EQ(p.at(k.xLeft, cy), kLight) << border << " button at " << k.xLeft;
            EXPECT_EQ(p.at(cx, k.yBottom), kShadow) << border << " button at " << k.xLeft;
            EXPECT_EQ(p.at(k.xRight - 1, cy), kShadow) << border << " button at " << k.xLeft;
        }
        WinDestroyWindow(f);
    }
}

// A frame button held down is drawn pressed in; let go elsewhere, it does nothing.
TEST_F(Look, AFrameButtonHeldDownLooksPressed) {
    HWND f = frame("Press", FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, 100, 100, 320, 200);
    RECTL mm = on_screen(WinWindowFromID(f, FID_MINMAX));
    LONG th = WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR);
    LONG cx = mm.xLeft + th / 2, cy = (mm.yBottom + mm.yTop) / 2;
    pm_input_mouse_move(cx, cy);
    pm_input_mouse_button(1, true, cx, cy);
    settle();
    {
        Pixels p(mm);
        EXPECT_EQ(p.at(cx, mm.yTop - 1), kShadow);
        EXPECT_EQ(p.at(cx, mm.yBottom), kLight);
    }
    pm_input_mouse_move(cx, cy - 100);
    pm_input_mouse_button(1, false, cx, cy - 100);
    settle();
    EXPECT_EQ(WinQueryWindowULong(f, QWL_STYLE) & WS_MINIMIZED, 0u);
    Pixels p(mm);
    EXPECT_EQ(p.at(cx, mm.yTop - 1), kLight);
}

// Active or not, the title stands out from its bar as well as body text does (4.5:1).
TEST_F(Look, ActiveAndInactiveTitlesAreReadable) {
    HWND first = frame("First window", FCF_TITLEBAR | FCF_SIZEBORDER, 100, 300, 300, 150);
    HWND second = frame("Second window", FCF_TITLEBAR | FCF_SIZEBORDER, 100, 100, 300, 150);
    ASSERT_EQ(WinQueryActiveWindow(HWND_DESKTOP), second);
    for (HWND f : {first, second}) {
        RECTL t = on_screen(WinWindowFromID(f, FID_TITLEBAR));
        Pixels p(t);
        std::uint32_t back = p.at(t.xLeft + 1, t.yBottom + 1);
        double best = 1;
        for (std::uint32_t v : p.px) best = std::max(best, contrast(v, back));
        EXPECT_GE(best, 4.5) << (f == first ? "inactive" : "active") << " title on " << std::hex << back;
    }
}

// The ink of a title bar: the pixels unlike its background, and which columns hold any.
struct TitleInk {
    Mask ink{0, 0};
    RECTL bar{};
    std::vector<LONG> cols;  // ink columns, left to right
};
TitleInk title_ink(HWND f) {
    TitleInk t;
    t.bar = automation::rect_on_screen(WinWindowFromID(f, FID_TITLEBAR));
    Pixels p(t.bar);
    std::uint32_t back = p.at(t.bar.xLeft, t.bar.yBottom);
    t.ink = mask_of(p, [&](std::uint32_t v) { return v != back; });
    for (LONG c = 0; c < t.ink.w; ++c)
        for (LONG r = 0; r < t.ink.h; ++r)
            if (t.ink(c, r)) {
                t.cols.push_back(c);
                break;
            }
    return t;
}

// Runs of neighbouring ink columns, as [first, last] pairs.
std::vector<std::pair<LONG, LONG>> runs(const std::vector<LONG>& cols) {
    std::vector<std::pair<LONG, LONG>> out;
    for (LONG c : cols) {
        if (!out.empty() && out.back().second + 1 == c) out.back().second = c;
        else out.push_back({c, c});
    }
    return out;
}

// A title too long for its bar keeps its first letters where they are and ends in dots.
TEST_F(Look, ANarrowFrameCutsItsTitleAtTheEnd) {
    const char* title = "Wide windows show the whole title";
    HWND wide = frame(title, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, 50, 100, 600, 150);
    TitleInk w = title_ink(wide);
    WinDestroyWindow(wide);
    HWND narrow = frame(title, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, 50, 100, 220, 150);
    TitleInk n = title_ink(narrow);
    ASSERT_FALSE(w.cols.empty());
    ASSERT_FALSE(n.cols.empty());
    ASSERT_EQ(w.ink.h, n.ink.h);
    EXPECT_GE(n.cols.front(), 2) << "the first letter is cut";
    // The same first letters, pixel for pixel.
    LONG span = 14;
    for (LONG c = 0; c < span; ++c)
        for (LONG r = 0; r < n.ink.h; ++r)
            ASSERT_EQ(n.ink(n.cols.front() + c, r), w.ink(w.cols.front() + c, r)) << "column " << c << " row " << r;
    // Three small dots at the end, side by side on one line.
    auto pieces = runs(n.cols);
    ASSERT_GE(pieces.size(), 4u);
    for (size_t i = pieces.size() - 3; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].second - pieces[i].first, 2) << "piece " << i << " is wider than a dot";
        LONG top = n.ink.h, bottom = -1;
        for (LONG c = pieces[i].first; c <= pieces[i].second; ++c)
            for (LONG r = 0; r < n.ink.h; ++r)
                if (n.ink(c, r)) top = std::min(top, r), bottom = std::max(bottom, r);
        EXPECT_LE(bottom - top, 2) << "piece " << i << " is taller than a dot";
    }
    // The wide frame shows the whole title: its last letter is no dot.
    auto whole = runs(w.cols);
    EXPECT_GT(whole.back().second - whole.back().first, 2);
}

// A shape is a round disc: as high as wide, the same mirrored every way, every pixel whose
// centre lies clearly inside the circle set and none clearly outside it.
void expect_round(const Mask& m, const char* what) {
    LONG c0 = m.w, c1 = -1, r0 = m.h, r1 = -1;
    for (LONG r = 0; r < m.h; ++r)
        for (LONG c = 0; c < m.w; ++c)
            if (m(c, r)) c0 = std::min(c0, c), c1 = std::max(c1, c), r0 = std::min(r0, r), r1 = std::max(r1, r);
    ASSERT_GE(c1, c0) << what << ": nothing there";
    LONG n = c1 - c0 + 1;
    ASSERT_EQ(r1 - r0 + 1, n) << what << ": not as high as wide";
    ASSERT_GE(n, 5) << what;
    double centre = (n - 1) / 2.0, radius = n / 2.0;
    for (LONG i = 0; i < n; ++i)
        for (LONG j = 0; j < n; ++j) {
            char here = m(c0 + i, r0 + j);
            EXPECT_EQ(here, m(c0 + n - 1 - i, r0 + j)) << what << ": left and right differ at " << i << "," << j;
            EXPECT_EQ(here, m(c0 + i, r0 + n - 1 - j)) << what << ": top and bottom differ at " << i << "," << j;
            EXPECT_EQ(here, m(c0 + j, r0 + i)) << what << ": uneven across the diagonal at " << i << "," << j;
            double d = std::hypot(i - centre, j - centre);
            if (d <= radius - 0.3) {
                EXPECT_TRUE(here) << what << ": a notch at " << i << "," << j;
            }
            if (d > radius + 0.3) {
                EXPECT_FALSE(here) << what << ": a stray pixel at " << i << "," << j;
            }
        }
}

TEST_F(Look, RadioCirclesAreRoundAndEvenOnEverySide) {
    HWND off = make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 20, 20, 150, 22, 1, "Off");
    HWND on = make(WC_BUTTON, BS_AUTORADIOBUTTON | WS_GROUP, 20, 60, 150, 22, 2, "On");
    WinSendMsg(on, BM_SETCHECK, MPFROMSHORT(1), 0);
    settle();
    for (HWND b : {off, on}) {
        RECTL r = automation::rect_on_screen(b);
        Pixels p(RECTL{r.xLeft, r.yBottom, r.xLeft + 17, r.yTop});  // left of the text
        Mask shape = filled_shape(p, kFace);
        expect_round(shape, b == off ? "circle" : "checked circle");
        // The dot: the dark pixels well inside the rim.
        LONG c0 = p.w, r0 = p.h, c1 = -1;
        for (LONG j = 0; j < p.h; ++j)
            for (LONG i = 0; i < p.w; ++i)
                if (shape(i, j)) c0 = std::min(c0, i), r0 = std::min(r0, j), c1 = std::max(c1, i);
        double centre = (c1 - c0) / 2.0, radius = (c1 - c0 + 1) / 2.0;
        Mask dot(p.w, p.h);
        for (LONG j = 0; j < p.h; ++j)
            for (LONG i = 0; i < p.w; ++i)
                dot(i, j) = std::hypot(i - c0 - centre, j - r0 - centre) < radius - 2.5 && p.px[static_cast<size_t>(j * p.w + i)] == kDark;
        if (b == off) EXPECT_EQ(dot.count(), 0u);
        else expect_round(dot, "dot");
    }
}

// Every line of a tree joins up: the records hang from their parents' lines in one piece.
TEST_F(Look, TreeLinesJoinParentsToTheirChildren) {
    HWND t = make(WC_CONTAINER, CCS_SINGLESEL, 10, 10, 240, 260, 40);
    CNRINFO ci{};
    ci.flWindowAttr = CV_TREE | CA_TREELINE;
    ci.cxTreeIndent = 16;
    WinSendMsg(t, CM_SETCNRINFO, MPFROMP(&ci), MPFROMLONG(CMA_FLWINDOWATTR | CMA_CXTREEINDENT));
    static char empty[] = "";
    auto insert = [&](PRECORDCORE parent, int n) {
        auto* first = static_cast<PRECORDCORE>(PVOIDFROMMR(WinSendMsg(t, CM_ALLOCRECORD, 0, MPFROMLONG(n))));
        std::vector<PRECORDCORE> out;
        for (PRECORDCORE r = first; r; r = r->preccNextRecord) r->pszIcon = r->pszText = r->pszName = empty, out.push_back(r);
        RECORDINSERT ri{sizeof ri, reinterpret_cast<PRECORDCORE>(CMA_END), parent, TRUE, CMA_TOP, static_cast<ULONG>(n)};
        WinSendMsg(t, CM_INSERTRECORD, MPFROMP(first), MPFROMP(&ri));
        return out;
    };
    // root: a, b (b1, b2 (b2x), b3), c; a second level that goes on below an open one.
    auto root = insert(nullptr, 1);
    auto kids = insert(root[0], 3);
    auto grand = insert(kids[1], 3);
    insert(grand[1], 1);
    for (PRECORDCORE r : {root[0], kids[1], grand[1]}) WinSendMsg(t, CM_EXPANDTREE, MPFROMP(r), 0);
    settle();
    RECTL r = look::inset(on_screen(t), 2);
    Pixels p(RECTL{r.xLeft, r.yBottom, r.xLeft + 150, r.yTop});  // short of the scroll bar
    Mask lines = mask_of(p, [](std::uint32_t v) { return v == kShadow; });
    EXPECT_GT(lines.count(), 100u);
    EXPECT_EQ(components(lines), 1);
}

// The focus frame of a slider with ticks leaves every tick pixel as it was.
TEST_F(Look, TheSliderFocusFrameKeepsClearOfTheTicks) {
    struct Case {
        ULONG style;
        LONG cx, cy;
    } cases[] = {{SLS_HORIZONTAL, 200, 32}, {SLS_VERTICAL, 32, 200}};
    for (const Case& k : cases) {
        SLDCDATA sd{sizeof sd, 11, 0, 0, 0};
        HWND s = make(WC_SLIDER, k.style | SLS_SNAPTOINCREMENT, 20, 20, k.cx, k.cy, 50, "", &sd);
        HWND other = make(WC_BUTTON, BS_PUSHBUTTON, 400, 20, 80, 30, 51, "Elsewhere");
        WinSetFocus(HWND_DESKTOP, other);
        settle();
        RECTL r = on_screen(s);
        Pixels before(r);
        WinSetFocus(HWND_DESKTOP, s);
        settle();
        Pixels after(r);
        bool vert = k.style & SLS_VERTICAL;
        // Ticks: the shadow marks along the bottom (left) edge, beyond the arm at home.
        size_t ticks = 0, focus = 0;
        for (LONG y = r.yBottom; y < r.yTop; ++y)
            for (LONG x = r.xLeft; x < r.xRight; ++x) {
                bool changed = before.at(x, y) != after.at(x, y);
                focus += changed;
                bool edge = vert ? x < r.xLeft + 6 && y > r.yBottom + 20 : y < r.yBottom + 6 && x > r.xLeft + 20;
                if (!edge || before.at(x, y) != kShadow) continue;
                ++ticks;
                EXPECT_FALSE(changed) << (vert ? "vertical" : "horizontal") << " tick pixel " << x - r.xLeft << "," << y - r.yBottom;
            }
        EXPECT_GT(ticks, 10u);
        EXPECT_GT(focus, 40u) << "no focus frame";
        WinDestroyWindow(s);
        WinDestroyWindow(other);
    }
}

// The dark rows of a field's text area: its top and bottom row, counted from the bottom.
std::pair<LONG, LONG> ink_rows(HWND e) {
    RECTL r = look::inset(automation::rect_on_screen(e), 3);
    Pixels p(r);
    LONG top = -1, bottom = 1 << 20;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x)
            if (luminance(p.at(x, y)) < 0.3) top = std::max(top, y - r.yBottom), bottom = std::min(bottom, y - r.yBottom);
    return {top, bottom};
}

TEST_F(Look, PasswordStarsAreAsHighAsALetter) {
    HWND shown = make(WC_ENTRYFIELD, ES_MARGIN, 20, 20, 160, 26, 60, "xxxx");
    HWND hidden = make(WC_ENTRYFIELD, ES_MARGIN | ES_UNREADABLE, 20, 60, 160, 26, 61, "xxxx");
    settle();
    auto letters = ink_rows(shown), stars = ink_rows(hidden);
    ASSERT_GE(letters.first, 0);
    ASSERT_GE(stars.first, 0);
    EXPECT_NEAR(stars.first, letters.first, 1) << "top";
    EXPECT_NEAR(stars.second, letters.second, 1) << "bottom";
}

}  // namespace

namespace {

// Minimised, a frame is an icon with its title below, cut at the end; a double click on it
// brings the window back.
TEST_F(Look, AMinimisedFrameIsAnIconWithItsTitleBelow) {
    HWND f = frame("Minimised window title", FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX | FCF_SIZEBORDER, 200, 200, 320, 200);
    RECTL mm = on_screen(WinWindowFromID(f, FID_MINMAX));
    POINTL first{WinQuerySysValue(HWND_DESKTOP, SV_CYTITLEBAR) / 2, (mm.yTop - mm.yBottom) / 2};
    click(WinWindowFromID(f, FID_MINMAX), &first);
    ASSERT_NE(WinQueryWindowULong(f, QWL_STYLE) & WS_MINIMIZED, 0u);
    RECTL r = on_screen(f);
    EXPECT_LE(r.xRight - r.xLeft, 100);
    EXPECT_LE(r.yTop - r.yBottom, 80);
    for (ULONG id : {FID_TITLEBAR, FID_SYSMENU, FID_MINMAX, FID_CLIENT}) {
        RECTL c = on_screen(WinWindowFromID(f, id));
        EXPECT_TRUE(c.xRight <= c.xLeft || c.yTop <= c.yBottom) << "frame control " << id << " still shows";
    }
    Pixels p(r);
    LONG icon = WinQuerySysValue(HWND_DESKTOP, SV_CYICON);
    // The icon: drawn in the upper part, centred.
    size_t icon_ink = 0;
    LONG icon_low = r.yTop;
    for (LONG y = r.yTop - 4 - icon; y < r.yTop - 1; ++y)
        for (LONG x = r.xLeft + 2; x < r.xRight - 2; ++x)
            if (p.at(x, y) != kFace) ++icon_ink, icon_low = std::min(icon_low, y);
    EXPECT_GT(icon_ink, 100u);
    // The title: letters on the highlight (the icon is active), wholly below the icon.
    std::vector<LONG> label_rows;
    for (LONG y = r.yBottom; y < r.yTop; ++y)
        for (LONG x = r.xLeft; x < r.xRight; ++x)
            if (p.at(x, y) == look::kHilite) {
                label_rows.push_back(y);
                break;
            }
    ASSERT_FALSE(label_rows.empty()) << "no highlighted title";
    EXPECT_LT(label_rows.back(), icon_low);
    std::vector<LONG> cols;
    size_t letters = 0;
    for (LONG x = r.xLeft + 2; x < r.xRight - 2; ++x) {
        bool any = false;
        for (LONG y : label_rows) {
            std::uint32_t v = p.at(x, y);
            if (v != look::kHilite && v != kFace) any = true, ++letters;
        }
        if (any) cols.push_back(x - r.xLeft);
    }
    EXPECT_GT(letters, 40u);
    auto pieces = runs(cols);
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_GT(pieces.front().second - pieces.front().first, 2) << "the title starts with a dot";
    for (size_t i = pieces.size() - 3; i < pieces.size(); ++i)
        EXPECT_LE(pieces[i].second - pieces[i].first, 2) << "the title does not end in dots";
    automation::double_click(f);
    settle();
    EXPECT_EQ(WinQueryWindowULong(f, QWL_STYLE) & WS_MINIMIZED, 0u);
    RECTL t = on_screen(WinWindowFromID(f, FID_TITLEBAR));
    EXPECT_GT(t.xRight - t.xLeft, 100);
}

}  // namespace
