// Reading the driver's steps.
#include "toolkit/platform/automation/script.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace automation {

namespace {

// `title="My Window"` becomes key title and value My Window; the word click has an empty key.
struct Token {
    std::string key;    // before "=", empty for a plain word
    std::string value;  // the word or the value, unquoted
};

// Splits at white space outside quotes. Quotes may open in the middle of a word and the word goes
// on after them, so `contains="a b"c` is one token with the value `a bc`.
bool tokenize(const std::string& s, std::vector<Token>* out, std::string* err) {
    size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i]))) {
            ++i;
            continue;
        }
        Token t;
        std::string cur;
        bool quoted = false;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
            char c = s[i];
            // Only the first "=" with an unquoted name before it splits: `a=b=c` has key a and
            // value b=c. A word that has already had a quote, such as `"a=b"`, stays whole with an
            // empty key.
            if (c == '=' && t.key.empty() && !quoted && !cur.empty()) {
                t.key = cur;
                cur.clear();
                ++i;
                continue;
            }
            if (c == '"') {
                quoted = true;
                ++i;
                while (i < s.size() && s[i] != '"') {
                    // \n and \t become line feed and tab; any other escaped character stands for
                    // itself, which is how a quote or a backslash gets into a value.
                    if (s[i] == '\\' && i + 1 < s.size()) {
                        char e = s[++i];
                        cur += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    } else {
                        cur += s[i];
                    }
                    ++i;
                }
                if (i >= s.size()) {
                    *err = "unterminated quote";
                    return false;
                }
                // Past the closing quote, still within the same token.
                ++i;
                continue;
            }
            cur += c;
            ++i;
        }
        // Two quotes with nothing between them still make a token, with an empty value.
        t.value = cur;
        out->push_back(t);
    }
    return true;
}

bool number(const std::string& s, long* v) {
    // strtol would stop at the end of an empty string and let it pass as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    *v = std::strtol(s.c_str(), &end, 10);
    // The whole string has to be used up, so "12x" is refused.
    return *end == 0;
}

// Selector and option tokens from `from` on.
bool options(const std::vector<Token>& t, size_t from, Step* st, std::string* err) {
    // When an option is repeated, the last one wins.
    for (size_t i = from; i < t.size(); ++i) {
        const Token& k = t[i];
        long n;
        // The window properties set has_query; hidden, timeout and at do not, so they cannot stand
        // in for a selector. An id or timeout whose value is not a suitable number falls through
        // to the last branch and is refused.
        if (k.key == "title") st->query.title = k.value, st->has_query = true;
        else if (k.key == "text") st->query.text = k.value, st->has_query = true;
        else if (k.key == "contains") st->query.contains = k.value, st->has_query = true;
        else if (k.key == "class") st->query.cls = k.value, st->has_query = true;
        else if (k.key == "id" && number(k.value, &n)) st->query.id = n, st->has_query = true;
        else if (k.key == "hidden") st->query.include_hidden = k.value == "1" || k.value == "yes";
        else if (k.key == "timeout" && number(k.value, &n) && n >= 0) st->timeout_ms = static_cast<ULONG>(n);
        else if (k.key == "at") {
            size_t comma = k.value.find(',');
            long x, y;
            // Both halves must be whole numbers: "10,5" and "-3,4" pass, while "10" and "10, 5"
            // without quotes do not.
            if (comma == std::string::npos || !number(k.value.substr(0, comma), &x) || !number(k.value.substr(comma + 1), &y)) {
                *err = "at= wants x,y";
                return false;
            }
            st->point = POINTL{static_cast<LONG>(x), static_cast<LONG>(y)};
            st->has_point = true;
        } else {
            *err = "unknown option \"" + (k.key.empty() ? k.value : k.key) + "\"";
            return false;
        }
    }
    return true;
}

}  // namespace

// Builds the step in a local and copies it to `out` only on success, so a refused line leaves
// `out` untouched. A blank line or a comment succeeds with kind none.
bool parse_step(const std::string& raw, Step* out, std::string* err) {
    Step st;
    std::string line = raw;
    while (!line.empty() && (line.back() == '\r' || std::isspace(static_cast<unsigned char>(line.back())))) line.pop_back();
    size_t b = 0;
    while (b < line.size() && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    line = line.substr(b);
    // Kept before the quotes and escapes are resolved, so the driver's output shows the step as
    // written.
    st.source = line;
    // "#" opens a comment only as the first character; further on it is ordinary text, which lets
    // `class=#3` work.
    if (line.empty() || line[0] == '#') {
        *out = st;
        return true;
    }
    std::vector<Token> t;
    if (!tokenize(line, &t, err)) return false;
    // There is a first token, since the trimmed line is not empty.
    const std::string& verb = t[0].value;
    // Reads the options and then insists on at least one window property, for the steps that make
    // no sense without a target. `from` is the first token after the step's own words.
    auto need_selector = [&](size_t from) {
        if (!options(t, from, &st, err)) return false;
        if (!st.has_query) {
            *err = verb + " needs a window: title=, text=, contains=, class= or id=";
            return false;
        }
        return true;
    };
    if (verb == "wait") {
        // A bare "wait" leaves this empty and ends at the message listing the forms.
        std::string what = t.size() > 1 ? t[1].value : "";
        if (what == "window") {
            st.kind = StepKind::wait_window;
            if (!need_selector(2)) return false;
        } else if (what == "gone") {
            st.kind = StepKind::wait_gone;
            if (!need_selector(2)) return false;
        } else if (what == "text" && t.size() > 2 && t[2].key.empty()) {
            st.kind = StepKind::wait_text;
            // The text must be a token without a key, so one that contains "=" needs quotes;
            // options follow from the fourth token.
            st.arg = t[2].value;
            if (!options(t, 3, &st, err)) return false;
        } else if (what == "idle") {
            st.kind = StepKind::wait_idle;
            if (!options(t, 2, &st, err)) return false;
        } else {
            *err = "wait window|gone|text|idle";
            return false;
        }
    } else if (verb == "expect") {
        st.kind = StepKind::expect;
        if (!need_selector(1)) return false;
    } else if (verb == "click" || verb == "doubleclick" || verb == "rightclick") {
        st.kind = verb == "click" ? StepKind::click : verb == "doubleclick" ? StepKind::double_click : StepKind::right_click;
        if (!need_selector(1)) return false;
    } else if (verb == "type" || verb == "key" || verb == "log") {
        st.kind = verb == "type" ? StepKind::type : verb == "key" ? StepKind::key : StepKind::log;
        if (t.size() < 2) {
            *err = verb + " needs an argument";
            return false;
        }
        if (verb == "log") {
            // Taken from the line and not from the tokens, so the spacing inside the message
            // survives and escapes are not resolved. One pair of quotes around the whole is
            // dropped below.
            st.arg = line.substr(line.find_first_of(" \t") + 1);
            if (st.arg.size() >= 2 && st.arg.front() == '"' && st.arg.back() == '"') st.arg = st.arg.substr(1, st.arg.size() - 2);
        } else {
            st.arg = t[1].value;
            if (t.size() > 2 && !options(t, 2, &st, err)) return false;
        }
    } else if (verb == "screenshot" || verb == "tree") {
        st.kind = verb == "screenshot" ? StepKind::screenshot : StepKind::tree;
        // A token with a key is an option and not a name, so `screenshot class=#3` is refused for
        // lacking its file.
        if (t.size() < 2 || !t[1].key.empty()) {
            *err = verb + " needs a file name";
            return false;
        }
        st.arg = t[1].value;
        if (!options(t, 2, &st, err)) return false;
    } else if (verb == "sleep") {
        long n;
        // Exactly one argument; this step takes no options.
        if (t.size() != 2 || !number(t[1].value, &n) || n < 0) {
            *err = "sleep needs milliseconds";
            return false;
        }
        st.kind = StepKind::sleep;
        // run_step reads the length of the sleep from here.
        st.timeout_ms = static_cast<ULONG>(n);
    } else if (verb == "close") {
        st.kind = StepKind::close;
    } else if (verb == "exit") {
        // Starts at 0, so a bare "exit" reports success.
        long n = 0;
        if (t.size() > 1 && !number(t[1].value, &n)) {
            *err = "exit takes a number";
            return false;
        }
        st.kind = StepKind::exit;
        st.exit_code = static_cast<int>(n);
    } else {
        *err = "unknown step \"" + verb + "\"";
        return false;
    }
    *out = st;
    return true;
}

// With the folder "tests", "a.png" becomes "tests/a.png", while "/tmp/a.png" stays as it is.
std::string resolve_beside(const std::string& dir, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return dir + "/" + name;
}

}  // namespace automation
