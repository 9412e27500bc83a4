// Multi-line entry fields: import and export through the transfer buffer (the 200,000
// character licence-file case among them), formats, lines and wrap, search, deletion,
// read-only mode, refresh, scrolling and editing by keys.
#include "tests/platform/controls/controls_test_util.h"

#include <cstring>

using namespace ctltest;

namespace {

// Drives a multi-line entry field through window messages and checks what it stores, finds, wraps
// and shows. Text moves in two steps: MLM_SETIMPORTEXPORT names the caller's buffer, then
// MLM_IMPORT or MLM_EXPORT copies characters at a point that the field advances, so the buffer has
// to outlive both messages. The tests fill a field with import, change it by message or key, and
// read it back with all or with the queries that q wraps.
class Mles : public ControlTest {
protected:
    HWND mle(ULONG style = MLS_BORDER | MLS_VSCROLL) {
        HWND m = make(WC_MLE, style, 10, 10, 300, 200, 9);
        // Without translation a line feed is stored and counted as one character, so the offsets
        // and lengths in the tests can be worked out from the C++ string.
        WinSendMsg(m, MLM_FORMAT, MPFROMLONG(MLFIE_NOTRANS), 0);
        return m;
    }
    // The way the toolkit imports: chunks of at most 65535 characters, carriage returns
    // left out; returns the point after the text.
    IPT import(HWND m, const std::string& text, IPT point, int* chunks) {
        std::vector<char> buffer(65536);
        size_t done = 0;
        *chunks = 0;
        while (done < text.size()) {
            // A chunk is measured before carriage returns are dropped. 200,000 characters
            // therefore give three chunks of 65,535 and one of 3,395, however many of them are
            // line ends.
            size_t take = std::min<size_t>(65535, text.size() - done);
            size_t n = 0;
            for (size_t i = 0; i < take; ++i)
                if (text[done + i] != '\r') buffer[n++] = text[done + i];
            WinSendMsg(m, MLM_SETIMPORTEXPORT, MPFROMP(buffer.data()), MPFROMLONG(n));
            // The field writes the point after the inserted text back into point, so the next
            // chunk continues there. Resetting it to 0 would put later chunks in front of earlier
            // ones.
            WinSendMsg(m, MLM_IMPORT, MPFROMP(&point), MPFROMLONG(n));
            done += take;
            ++*chunks;
        }
        return point;
    }
    std::string all(HWND m) {
        ULONG len = LONGFROMMR(WinSendMsg(m, MLM_QUERYTEXTLENGTH, 0, 0));
        std::string out(len, '\0');
        std::vector<char> buf(len + 1);
        WinSendMsg(m, MLM_SETIMPORTEXPORT, MPFROMP(buf.data()), MPFROMLONG(len + 1));
        IPT at = 0;
        ULONG n = len;
        ULONG got = LONGFROMMR(WinSendMsg(m, MLM_EXPORT, MPFROMP(&at), MPFROMP(&n)));
        // The count from the export sets the length, because the export adds no terminator.
        return std::string(buf.data(), got);
    }
    LONG q(HWND m, ULONG msg, MPARAM mp1 = 0) { return lresult(WinSendMsg(m, msg, mp1, 0)); }
};

TEST_F(Mles, ImportsTwoHundredThousandCharactersInFourChunks) {
    HWND m = mle();
    std::string text;
    int line = 0;
    while (text.size() < 200000) text += "Licence line " + std::to_string(line++) + " of the agreement.\r\n";
    text.resize(200000);
    size_t kept = text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), '\r'));
    int chunks = 0;
    // Keeps the field from repainting between the four chunks; refresh must be enabled again
    // afterwards.
    WinSendMsg(m, MLM_DISABLEREFRESH, 0, 0);
    IPT end = import(m, text, 0, &chunks);
    WinSendMsg(m, MLM_ENABLEREFRESH, 0, 0);
    EXPECT_EQ(chunks, 4);
    EXPECT_EQ(static_cast<size_t>(end), kept);
    EXPECT_EQ(static_cast<size_t>(q(m, MLM_QUERYTEXTLENGTH)), kept);
    std::string got = all(m);
    EXPECT_EQ(got.find('\r'), std::string::npos);
    std::string want = text;
    want.erase(std::remove(want.begin(), want.end(), '\r'), want.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ(q(m, MLM_QUERYLINECOUNT), static_cast<LONG>(std::count(want.begin(), want.end(), '\n')) + 1);
    // An empty text changes nothing.
    HWND empty = mle();
    EXPECT_EQ(import(empty, "", 0, &chunks), 0);
    EXPECT_EQ(q(empty, MLM_QUERYTEXTLENGTH), 0);
}

TEST_F(Mles, ExportCopiesFromAPointWithoutATerminator) {
    HWND m = mle();
    int chunks;
    import(m, "abcdefghijklmnopqrst", 0, &chunks);
    char buf[16];
    // The filler shows where the export stopped: the ten letters from offset 5 are f to o, and the
    // # at index 10 would be overwritten if a terminator were added.
    std::memset(buf, '#', sizeof buf);
    WinSendMsg(m, MLM_SETIMPORTEXPORT, MPFROMP(buf), MPFROMLONG(10));
    IPT at = 5;
    ULONG n = 10;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(m, MLM_EXPORT, MPFROMP(&at), MPFROMP(&n))), 10u);
    EXPECT_EQ(std::string(buf, 11), "fghijklmno#");
    EXPECT_EQ(at, 15);
    // The line-end formats on the way out.
    HWND crlf = make(WC_MLE, 0, 10, 220, 100, 50, 10);
    // This field is made without mle, since that would set the untranslated format. Here a
    // carriage return and line feed pair is held as one position, so four characters in become
    // three, and the export expands them to four again.
    WinSendMsg(crlf, MLM_FORMAT, MPFROMLONG(MLFIE_CFTEXT), 0);
    char in[] = "a\r\nb";
    WinSendMsg(crlf, MLM_SETIMPORTEXPORT, MPFROMP(in), MPFROMLONG(4));
    IPT p = 0;
    WinSendMsg(crlf, MLM_IMPORT, MPFROMP(&p), MPFROMLONG(4));
    EXPECT_EQ(q(crlf, MLM_QUERYTEXTLENGTH), 3);
    // Zero filled, because the comparison as a C string needs a terminator that the export does
    // not supply.
    char out[8] = {};
    WinSendMsg(crlf, MLM_SETIMPORTEXPORT, MPFROMP(out), MPFROMLONG(sizeof out));
    IPT from = 0;
    ULONG want = 8;
    EXPECT_EQ(LONGFROMMR(WinSendMsg(crlf, MLM_EXPORT, MPFROMP(&from), MPFROMP(&want))), 4u);
    EXPECT_STREQ(out, "a\r\nb");
}

TEST_F(Mles, SearchSelectsTheMatchAndReportsWhereItEnds) {
    HWND m = mle();
    int chunks;
    import(m, "one Two three two", 0, &chunks);
    // end is the offset just after the match. In the text, Two covers 4 to 6 and the last two
    // covers 14 to 16, hence 7 and 17; a start of 8 or a case-sensitive search passes over the
    // first.
    struct Case { const char* what; ULONG flags; IPT start; bool found; LONG end; };
    const Case cases[] = {
        {"two", 0, 0, true, 7},
        {"two", MLFSEARCH_CASESENSITIVE, 0, true, 17},
        {"two", 0, 8, true, 17},
        {"four", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        MLE_SEARCHDATA sd{};
        sd.cb = sizeof sd;
        sd.pchFind = c.what;
        sd.cchFind = static_cast<SHORT>(std::strlen(c.what));
        sd.iptStart = c.start;
        sd.iptStop = -1;
        bool found = LONGFROMMR(WinSendMsg(m, MLM_SEARCH, MPFROMLONG(c.flags | MLFSEARCH_SELECTMATCH), MPFROMP(&sd)));
        EXPECT_EQ(found, c.found) << c.what;
        if (found) {
            EXPECT_EQ(q(m, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL)), c.end) << c.what;
        }
    }
    MLE_SEARCHDATA bad{};
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MLM_SEARCH, 0, MPFROMP(&bad))));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MLM_SEARCH, 0, 0)));
}

TEST_F(Mles, LinesWrapAndPointsOfLines) {
    HWND m = mle();
    int chunks;
    import(m, "first\nsecond line\n\nfourth", 0, &chunks);
    EXPECT_EQ(q(m, MLM_QUERYLINECOUNT), 4);
    const std::pair<LONG, LONG> starts[] = {{0, 0}, {1, 6}, {2, 18}, {3, 19}, {4, -1}};
    for (auto [line, point] : starts) EXPECT_EQ(q(m, MLM_CHARFROMLINE, MPFROMLONG(line)), point) << line;
    EXPECT_EQ(q(m, MLM_LINEFROMCHAR, MPFROMLONG(8)), 1);
    // A long line wraps into several once wrap is on.
    HWND w = make(WC_MLE, MLS_BORDER, 320, 10, 120, 200, 11);
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word ";
    import(w, words, 0, &chunks);
    EXPECT_EQ(q(w, MLM_QUERYLINECOUNT), 1);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(w, MLM_SETWRAP, MPFROMLONG(TRUE), 0)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(w, MLM_QUERYWRAP, 0, 0)));
    LONG wrapped = q(w, MLM_QUERYLINECOUNT);
    EXPECT_GT(wrapped, 5);
    // Every wrapped line starts at a word.
    for (LONG i = 1; i < wrapped; ++i) EXPECT_EQ(words[static_cast<size_t>(q(w, MLM_CHARFROMLINE, MPFROMLONG(i)))], 'w') << i;
}

TEST_F(Mles, DeleteReadOnlyAndEditingByKeys) {
    HWND m = mle();
    int chunks;
    import(m, "hello world", 0, &chunks);
    EXPECT_EQ(q(m, MLM_DELETE, MPFROMLONG(5)), 0);  // no count: nothing
    // The count is cut to what is left: 11 characters less the 5 before the point gives 6.
    EXPECT_EQ(lresult(WinSendMsg(m, MLM_DELETE, MPFROMLONG(5), MPFROMLONG(100))), 6);
    EXPECT_EQ(all(m), "hello");
    EXPECT_EQ(lresult(WinSendMsg(m, MLM_DELETE, MPFROMLONG(50), MPFROMLONG(3))), 0);
    WinSetFocus(HWND_DESKTOP, m);
    WinSendMsg(m, MLM_SETSEL, MPFROMLONG(5), MPFROMLONG(5));
    type("!\nnext");
    key("Backspace");
    EXPECT_EQ(all(m), "hello!\nnex");
    EXPECT_GE(count(WM_CONTROL, MLN_CHANGE), 6u);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MLM_UNDO, 0, 0)));
    EXPECT_EQ(all(m), "hello!\nnext");
    // The result is the former state, not success, so false is right for a field that was
    // editable.
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MLM_SETREADONLY, MPFROMLONG(TRUE), 0)));
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MLM_QUERYREADONLY, 0, 0)));
    type("xyz");
    key("Backspace");
    key("Enter");
    EXPECT_EQ(all(m), "hello!\nnext");
    // Selection and copy still work when read-only.
    key("Ctrl+Home");
    key("Shift+End");
    EXPECT_EQ(q(m, MLM_QUERYSEL, MPFROMLONG(MLFQS_MAXSEL)), 6);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MLM_COPY, 0, 0)));
    EXPECT_FALSE(LONGFROMMR(WinSendMsg(m, MLM_CUT, 0, 0)));
    EXPECT_EQ(all(m), "hello!\nnext");
}

TEST_F(Mles, ScrollsByBarWheelAndKeys) {
    HWND m = mle();
    std::string text;
    for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
    int chunks;
    import(m, text, 0, &chunks);
    WinSendMsg(m, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    EXPECT_EQ(q(m, MLM_QUERYFIRSTCHAR), 0);
    // Turns the offset of the first visible character into a line number, so that scrolling can be
    // checked in lines.
    auto top_line = [&] { return q(m, MLM_LINEFROMCHAR, MPFROMLONG(q(m, MLM_QUERYFIRSTCHAR))); };
    RECTL r = automation::rect_on_screen(m);
    pm_input_wheel(r.xLeft + 30, r.yBottom + 30, -3);
    settle();
    EXPECT_EQ(top_line(), 3);
    HWND bar = WinWindowFromID(m, FID_VERTSCROLL);
    ASSERT_NE(bar, 0u);
    // Window coordinates grow upwards from the bottom left, so a small y hits the arrow that
    // scrolls down.
    POINTL bottom_arrow{5, 5};
    click(bar, &bottom_arrow);
    EXPECT_EQ(top_line(), 4);
    WinSetFocus(HWND_DESKTOP, m);
    key("Ctrl+End");
    EXPECT_GT(top_line(), 80);
    key("PageUp");
    EXPECT_LT(top_line(), 85);
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(m, MLM_SETFIRSTCHAR, MPFROMLONG(q(m, MLM_CHARFROMLINE, MPFROMLONG(50))), 0)));
    EXPECT_EQ(top_line(), 50);
}

}  // namespace
