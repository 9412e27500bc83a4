/*
 * Reads the TOML manifest into a Manifest whose settings are ready for the installer header, and
 * prints the reference of its keys. Static schema tables describe the keys; the reader checks the
 * parsed file against them and key_lines turns the same tables into help text, so both change
 * together. A bad value is noted with its position and reading goes on, so one run can report many
 * mistakes, sorted by place. Records of the packages are flattened into comma-separated header
 * lists as they are read. Alongside, the byte length and origin of each header value are kept for
 * a last size check, made only when nothing else was wrong.
 */
#include "tools/trellis-pack/manifest.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <tuple>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A new kind needs a case in read_value and a label in key_lines, which calls anything it does not
// recognise "text".
enum class Kind {
    Text,     // a string carried in a header field
    Flag,     // true or false; false is written "no"
    Digit,    // an integer 0 to 9, written as its digit
    Folder,   // a folder relative to the manifest
    Records,  // an array of record tables ([[package.folder]] and the like)
};

// Declared early because the two structs refer to each other: a key points to the table of its
// records, and a table holds keys.
struct TableSpec;

// One row serves the type check, the "needs" and "unknown key" messages and the help text. The
// members with defaults come last so that most rows can leave them out.
struct KeySpec {
    const char* name;
    Kind kind;
    bool required;
    const char* help;
    const TableSpec* records = nullptr;  // Kind::Records: the tables the array holds
    bool in_preamble = false;            // written between double quotes into every page script
};

struct TableSpec {
    const char* name;                      // as written in the manifest's brackets
    // A pointer to member, so that read_record can append to the right string without a branch per
    // kind. It is null for [installer] and [[package]], which are not read as records.
    std::string PayloadSettings::*list;    // the header list its records join, or null
    // Counts from 0 and is used directly as an index into fields_, so -1 is only fit for tables
    // that never reach read_record.
    int header_field;                      // index of that list among the header fields
    std::vector<KeySpec> keys;             // record tables: in the order of the list's fields
};

// The records of a package, each kind joining one list of the header. Their keys are the
// list's fields in order, after the package number the packer puts first.
const TableSpec kFolder{"folder", &PayloadSettings::desktop_folders, 4,
                        {{"title", Kind::Text, true, "the folder's title"},
                         {"icon", Kind::Text, false, "icon file"},
                         {"location", Kind::Text, true, "object id in angle brackets, or a folder path"},
                         {"object_id", Kind::Text, false, "its own object id, \"<NAME>\""},
                         {"setup", Kind::Text, false, "further setup text, KEY=VALUE;..."}}};
// In package 1, a program with only the required keys becomes
// "1,Tool,%INSTALLPATH%\TOOL.EXE,,<WP_DESKTOP>,,": the empty places are icon, object_id and setup.
// Changing the order of the keys changes the header's format.
const TableSpec kProgram{"program", &PayloadSettings::desktop_programs, 5,
                         {{"title", Kind::Text, true, "the program object's title"},
                          {"program", Kind::Text, true, "program file, e.g. \"%INSTALLPATH%\\TOOL.EXE\""},
                          {"icon", Kind::Text, false, "icon file"},
                          {"location", Kind::Text, true, "object id in angle brackets, or a folder path"},
                          {"object_id", Kind::Text, false, "its own object id"},
                          {"setup", Kind::Text, false, "further setup text"}}};
const TableSpec kShadow{"shadow", &PayloadSettings::desktop_shadows, 6,
                        {{"title", Kind::Text, true, "the shadow's title"},
                         {"target", Kind::Text, true, "the object id or file it stands for"},
                         {"location", Kind::Text, true, "object id in angle brackets, or a folder path"},
                         {"object_id", Kind::Text, false, "its own object id"}}};
const TableSpec kObject{"object", &PayloadSettings::desktop_objects, 7,
                        {{"title", Kind::Text, true, "the object's title"},
                         {"class", Kind::Text, true, "its class, e.g. \"WPUrl\""},
                         {"location", Kind::Text, true, "object id in angle brackets, or a folder path"},
                         {"object_id", Kind::Text, false, "its own object id"},
                         {"setup", Kind::Text, false, "further setup text"}}};
// A mode that is left out is written as an empty field, not as "0".
const TableSpec kConfigSet{"config_set", &PayloadSettings::config_set_entries, 8,
                           {{"name", Kind::Text, true, "variable, e.g. \"TOOLDIR\" (SET TOOLDIR=...)"},
                            {"value", Kind::Text, true, "its value"},
                            {"mode", Kind::Digit, false, "1 replaces an existing setting; 0 (default) keeps it"}}};
const TableSpec kConfigPath{"config_path", &PayloadSettings::config_path_entries, 9,
                            {{"name", Kind::Text, true, "list statement, e.g. \"LIBPATH\""},
                             {"value", Kind::Text, true, "directory appended to it"}}};
// Since commas separate the fields of records, a CONFIG.SYS line with a comma in it is refused by
// check_text.
const TableSpec kConfigLine{"config_line", &PayloadSettings::config_lines, 10,
                            {{"line", Kind::Text, true, "a whole line, added once"}}};

// read_installer picks the values by position, 0 for application up to 7 for ask_config, so a key
// inserted or moved here means new indices there. The nullptr in the first rows fills the unused
// records member to reach in_preamble.
const TableSpec kInstaller{
    "installer", nullptr, -1,
    {{"application", Kind::Text, true, "application name (install log section, uninstaller)", nullptr, true},
     {"version", Kind::Text, true, "version text", nullptr, true},
     {"title", Kind::Text, true, "title of the installer's windows and messages", nullptr, true},
     {"default_path", Kind::Text, true, "default destination, beginning with a drive: 'C:\\APPS\\TOOL'", nullptr,
      true},
     {"scripts", Kind::Folder, true, "folder packed as archive 0; must hold page1.cmd"},
     {"ask_overwrite", Kind::Flag, false, "ask before replacing a newer file (default true)"},
     {"ask_desktop", Kind::Flag, false, "ask before making the desktop objects (default true)"},
     {"ask_config", Kind::Flag, false, "ask before changing CONFIG.SYS (default true)"}}};

// read_package takes description and files by position 0 and 1 and finds the rest by kind. Its
// loop treats a Flag key as the uninstaller switch, so a second flag would need handling of its
// own.
const TableSpec kPackage{"package", nullptr, -1,
                         {{"description", Kind::Text, true, "the package's row in the package choice"},
                          {"files", Kind::Folder, true, "folder packed as this package's archive"},
                          {"folder", Kind::Records, false, "a desktop folder", &kFolder},
                          {"program", Kind::Records, false, "a program object", &kProgram},
                          {"shadow", Kind::Records, false, "a shadow", &kShadow},
                          {"object", Kind::Records, false, "an object of another class", &kObject},
                          {"config_line", Kind::Records, false, "a CONFIG.SYS line", &kConfigLine},
                          {"config_set", Kind::Records, false, "a CONFIG.SYS SET statement", &kConfigSet},
                          {"config_path", Kind::Records, false, "a directory added to a list statement",
                           &kConfigPath},
                          {"uninstaller", Kind::Flag, false,
                           "carry the uninstaller as mvuninst.exe, the program the Remove Programs object starts "
                           "(default false)"}}};

// Fields 0 to 3 are the installer's texts, 4 to 10 the record lists in the order of the
// header_field numbers above, and 11 to 13 the three ask_ flags.
constexpr int kHeaderFields = 14;
// One fewer than the payload's limit, because the page scripts take up archive 0.
constexpr std::size_t kMaxInstallable = PAYLOAD_MAX_PACKAGES - 1;

// One value's share of the header text (its bytes and the separator after it), so that a
// header that grows too long can be blamed on the key that pushes it over.
struct Piece {
    // The text "Tool" counts as 5: four bytes and the separator.
    std::size_t length;
    SourcePlace place;
};

// Made for a single read: problems, lengths and packages accumulate in the members and are not
// reset.
class Reader {
public:
    Reader(const std::string& path, Manifest& m, std::vector<std::string>& errors)
        : path_(path), m_(m), errors_(errors) {
        // Empty when the manifest is named without a folder; relative paths then resolve against
        // the current directory.
        base_ = fs::path(path).parent_path();
    }

    bool read() {
        read_all();
        // The tables hand their keys over in name order; a person reads the file from the top.
        std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) {
            // Line first, then column. Problems at the same position keep the order in which they
            // were found, thanks to the stable sort.
            return std::tie(a.place.line, a.place.column) < std::tie(b.place.line, b.place.column);
        });
        for (const Problem& p : problems_) errors_.push_back(p.place.text() + ": " + p.text);
        // Success is judged by the caller's list, so it has to be empty at the start;
        // read_manifest sees to that.
        return errors_.empty();
    }

private:
    void read_all() {
        toml::table root;
        try {
            root = toml::parse_file(path_);
        } catch (const toml::parse_error& e) {
            // A syntax error leaves no table to check, so it is the only problem reported. This
            // handler must stand before the general one, which would otherwise catch the parse
            // error too and lose its position.
            return error(place(e.source()), std::string(e.description()));
        } catch (const std::exception& e) {
            return error(SourcePlace{path_, 1, 1}, e.what());
        }
        const toml::table* installer = nullptr;
        const toml::array* packages = nullptr;
        for (auto&& [key, node] : root) {
            if (key.str() == "installer") {
                installer = node.as_table();
                if (!installer) error(place(key), "\"installer\" must be a table: write [installer]");
            } else if (key.str() == "package") {
                // as_array gives null for any other type. Resetting the pointer after a problem
                // keeps the malformed value from being read further down.
                packages = node.as_array();
                if (!packages || !packages->is_array_of_tables())
                    error(place(key), "\"package\" must be tables: write [[package]] once per package"), packages = nullptr;
            } else {
                error(place(key), "unknown table \"" + std::string(key.str()) +
                                      "\"; a manifest holds [installer] and [[package]] tables");
            }
        }
        if (!installer) {
            // The pointer is null both for a missing table and for a value of the wrong type. The
            // second has been reported above, so only a missing one is reported here; the package
            // check below works the same way.
            if (!root.contains("installer")) error(SourcePlace{path_, 1, 1}, "the manifest has no [installer] table");
        } else {
            read_installer(*installer);
        }
        if (!packages) {
            if (!root.contains("package")) error(SourcePlace{path_, 1, 1}, "the manifest has no [[package]] table");
        } else {
            std::size_t k = 0;
            // as_table cannot be null here because only an array made up of tables gets past the
            // check above. Numbers start at 1, as 0 belongs to the scripts archive.
            for (const toml::node& n : *packages) read_package(*n.as_table(), ++k);
        }
        // After a problem the collected lengths may lack refused or skipped values, so a size
        // check on them would mean little.
        if (problems_.empty()) check_header();
    }

    // A line or column of 0 means the parser had no position; 1 is used so that messages still
    // point at a real place.
    SourcePlace place(const toml::source_region& r) const {
        return SourcePlace{path_, static_cast<int>(r.begin.line ? r.begin.line : 1),
                           static_cast<int>(r.begin.column ? r.begin.column : 1)};
    }
    SourcePlace place(const toml::key& k) const { return place(k.source()); }
    SourcePlace place(const toml::node& n) const { return place(n.source()); }

    // Only records the problem and returns nothing, hence the form `return error(...), false` in
    // the functions that return a bool.
    void error(const SourcePlace& p, const std::string& text) { problems_.push_back(Problem{p, text}); }

    static std::string where(const TableSpec& t, bool record) {
        return record ? "[[package." + std::string(t.name) + "]]" : t.name == std::string("installer")
                                                                      ? std::string("[installer]")
                                                                      : std::string("[[package]]");
    }

    // Checks the keys of one table against its schema; the values it accepts land in `values`,
    // in schema order, empty where an optional key was left out, and `present` says which keys
    // were written. Every problem is reported; the caller goes on with what was accepted.
    void read_keys(const toml::table& table, const TableSpec& schema, bool record, std::vector<std::string>& values,
                   std::vector<SourcePlace>& places, std::vector<bool>& present) {
        // All three vectors run parallel to schema.keys. Places start out as the table's own
        // position, so a value that was never written can still be blamed on something.
        values.assign(schema.keys.size(), std::string());
        places.assign(schema.keys.size(), place(table));
        present.assign(schema.keys.size(), false);
        for (auto&& [key, node] : table) {
            std::size_t i = 0;
            while (i < schema.keys.size() && key.str() != schema.keys[i].name) ++i;
            // The search ran off the end, so the name is not in the schema. Listing the known keys
            // makes a misspelling easy to spot.
            if (i == schema.keys.size()) {
                error(place(key), "unknown key \"" + std::string(key.str()) + "\" in " + where(schema, record) +
                                      "; known keys: " + known_keys(schema));
                continue;
            }
            // Set before the value is read, so the place points at the key even when its value is
            // refused.
            places[i] = place(key);
            // Arrays of records are only marked here. read_package checks their type and reads
            // them, since each record needs the package's number.
            if (schema.keys[i].kind == Kind::Records) present[i] = true;
            else present[i] = read_value(schema, record, schema.keys[i], key, node, values[i]);
        }
        for (std::size_t i = 0; i < schema.keys.size(); ++i) {
            const KeySpec& k = schema.keys[i];
            // Asks the table rather than `present`, which is also false for a refused value; that
            // key has already had its own message.
            if (k.required && !table.contains(k.name))
                error(place(table), where(schema, record) + " needs " + k.name + " (" + k.help + ")");
        }
    }

    static std::string known_keys(const TableSpec& schema) {
        std::string s;
        for (const KeySpec& k : schema.keys) s += (s.empty() ? "" : ", ") + std::string(k.name);
        return s;
    }

    // Returns false once a problem has been recorded. `out` may still hold a refused text, so
    // callers must go by the result and not by whether the string is empty.
    bool read_value(const TableSpec& schema, bool record, const KeySpec& k, const toml::key& key,
                    const toml::node& node, std::string& out) {
        const SourcePlace at = place(key);
        const std::string name = k.name;
        switch (k.kind) {
        case Kind::Text:
        case Kind::Folder: {
            const auto* s = node.as_string();
            if (!s) return error(at, name + " must be a text in quotes"), false;
            out = s->get();
            // Only texts go into the header and have to meet its rules. A folder's path is used on
            // the host alone, so it may contain commas, for example.
            if (k.kind == Kind::Text) return check_text(schema, record, k, at, out);
            if (out.empty()) return error(at, name + " must name a folder"), false;
            return true;
        }
        case Kind::Flag: {
            const auto* b = node.as_boolean();
            if (!b) return error(at, name + " must be true or false"), false;
            // Flags are kept in the form the header uses, so read_package compares with "yes" to
            // get its bool back.
            out = b->get() ? "yes" : "no";
            return true;
        }
        case Kind::Digit: {
            const auto* n = node.as_integer();
            if (!n || n->get() < 0 || n->get() > 9) return error(at, name + " must be a digit, 0 to 9"), false;
            out = std::to_string(n->get());
            return true;
        }
        // read_keys handles this kind itself and does not pass it on; the case keeps the switch
        // complete.
        case Kind::Records:
            break;
        }
        return true;
    }

    // What the header, its lists and the page scripts' preamble can carry.
    bool check_text(const TableSpec& schema, bool record, const KeySpec& k, const SourcePlace& at,
                    const std::string& value) {
        const std::string name = k.name;
        std::string problem;
        // The first problem found is the one reported. The empty branch that follows is intended:
        // its condition has already stored the message in `problem`, and the comma and quote
        // checks are then skipped. Commas matter in records only, so a title like "Tool, full" is
        // accepted under [installer].
        if (k.required && value.empty()) problem = "must not be empty";
        else if (!(problem = payload_value_problem(value)).empty()) {
        } else if (record && value.find(',') != std::string::npos)
            problem = "contains \",\", which separates the fields of the header's " + std::string(schema.name) +
                      " list: \"" + value + "\"";
        else if (k.in_preamble && value.find('"') != std::string::npos)
            problem = "contains a double quote; every page script receives it between double quotes, so no "
                      "script could run";
        if (problem.empty()) return true;
        error(at, name + " " + problem);
        return false;
    }

    // With the manifest at proj/m.toml, "dist/../core" becomes "proj/core", while an absolute path
    // stays where it is. The cleaning works on the text alone and does not look at the disk.
    std::string folder_path(const std::string& value) const {
        fs::path p(value);
        return (p.is_absolute() ? p : base_ / p).lexically_normal().string();
    }

    bool check_folder(const SourcePlace& at, const char* key, const std::string& host) {
        struct stat st;
        // stat follows symbolic links, so a link to a folder is accepted.
        if (stat(host.c_str(), &st) != 0) return error(at, std::string(key) + ": no folder " + host), false;
        if (!S_ISDIR(st.st_mode)) return error(at, std::string(key) + ": " + host + " is not a folder"), false;
        return true;
    }

    void read_installer(const toml::table& t) {
        std::vector<std::string> v;
        std::vector<SourcePlace> at;
        std::vector<bool> present;
        // The positions used below are those of kInstaller's keys.
        read_keys(t, kInstaller, false, v, at, present);
        PayloadSettings& s = m_.settings;
        s.application = v[0];
        s.version = v[1];
        s.title = v[2];
        s.default_path = v[3];
        // Defaults are filled in here so that the header states each answer explicitly.
        s.ask_overwrite = v[5].empty() ? "yes" : v[5];
        s.ask_desktop = v[6].empty() ? "yes" : v[6];
        s.ask_config = v[7].empty() ? "yes" : v[7];
        // Lengths are filed by header position, which differs from the manifest's order for the
        // flags: desktop is 11, config 12 and overwrite 13.
        for (int i = 0; i < 4; ++i) fields_[i].push_back(Piece{v[i].size() + 1, at[i]});
        fields_[11].push_back(Piece{s.ask_desktop.size() + 1, at[6]});
        fields_[12].push_back(Piece{s.ask_config.size() + 1, at[7]});
        fields_[13].push_back(Piece{s.ask_overwrite.size() + 1, at[5]});
        // The installer takes the first character as the drive and puts the boot drive there.
        const std::string& d = s.default_path;
        // A path that is missing or was refused has already been reported, so the empty branch
        // avoids a second message. The cast matters because isalpha is undefined for negative char
        // values. "C:" alone passes.
        if (!present[3]) {
        } else if (d.size() < 2 || d[1] != ':' || !std::isalpha(static_cast<unsigned char>(d[0])))
            error(at[3], "default_path must begin with a drive letter and a colon, like 'C:\\APPS\\TOOL'");
        else if (d.size() > PAYLOAD_MAX_DEFAULT_PATH)
            error(at[3], "default_path is " + std::to_string(d.size()) + " characters long; the installer takes at most " +
                             std::to_string(PAYLOAD_MAX_DEFAULT_PATH));
        m_.scripts_place = at[4];
        // Without an accepted value the path would resolve to the manifest's own folder, and the
        // checks below would test the wrong place.
        if (!present[4]) return;
        m_.scripts_folder = folder_path(v[4]);
        // The page is looked for only in a folder that exists, so one mistake gives one message.
        if (check_folder(at[4], "scripts", m_.scripts_folder) && !has_page1(m_.scripts_folder))
            error(at[4], "scripts: " + m_.scripts_folder + " holds no page1.cmd, the page the installer starts with");
    }

    // Goes through the listing because the name may be in any letter case, which a plain stat on a
    // case-sensitive host would miss. A folder that cannot be opened counts as having no page.
    static bool has_page1(const std::string& folder) {
        DIR* d = opendir(folder.c_str());
        if (!d) return false;
        bool found = false;
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, "page1.cmd") == 0) found = true;
        closedir(d);
        return found;
    }

    void read_package(const toml::table& t, std::size_t number) {
        if (number > kMaxInstallable) {
            // Only the first package over the limit is reported; the ones after it are skipped
            // silently, so a long manifest does not repeat the message.
            if (number == kMaxInstallable + 1)
                error(place(t), "an installer holds at most " + std::to_string(kMaxInstallable) +
                                    " packages; this is package " + std::to_string(number));
            return;
        }
        std::vector<std::string> v;
        std::vector<SourcePlace> at;
        std::vector<bool> present;
        // A package with bad keys is still carried through, so that problems in its folder and
        // records come out in the same run.
        read_keys(t, kPackage, false, v, at, present);
        PackageSpec p;
        p.description = v[0];
        p.folder = folder_path(v[1]);
        p.place = place(t);
        p.folder_place = at[1];
        // Kept apart from fields_ because the descriptions come after all the numbered fields in
        // the header.
        descriptions_.push_back(Piece{v[0].size() + 1, at[0]});
        if (present[1]) check_folder(at[1], "files", p.folder);
        for (std::size_t i = 2; i < kPackage.keys.size(); ++i)
            if (kPackage.keys[i].kind == Kind::Flag && present[i]) {
                p.uninstaller = v[i] == "yes";
                p.uninstaller_place = at[i];
            }
        m_.packages.push_back(p);
        // Records are taken kind by kind in schema order, and within a kind in the order they were
        // written.
        for (std::size_t i = 2; i < kPackage.keys.size(); ++i) {
            const KeySpec& k = kPackage.keys[i];
            if (k.kind != Kind::Records) continue;
            const toml::node* n = t.get(k.name);
            if (!n || !present[i]) continue;
            const toml::array* records = n->as_array();
            // This is the type check that read_keys left open; it makes the as_table dereference
            // below valid.
            if (!records || !records->is_array_of_tables()) {
                error(at[i], std::string(k.name) + " must be tables: write [[package." + k.name + "]] once per " + k.help);
                continue;
            }
            for (const toml::node& r : *records) read_record(*r.as_table(), *k.records, number);
        }
    }

    void read_record(const toml::table& t, const TableSpec& schema, std::size_t package) {
        std::vector<std::string> v;
        std::vector<SourcePlace> at;
        std::vector<bool> present;
        read_keys(t, schema, true, v, at, present);
        std::string number = std::to_string(package);
        std::string entry = number;
        // Valid only for record schemas, whose header_field is 4 to 10.
        auto& pieces = fields_[schema.header_field];
        // The packer adds the package number itself, so its bytes are charged to the table as a
        // whole: "12" and its comma make 3.
        pieces.push_back(Piece{number.size() + 1, place(t)});
        for (std::size_t i = 0; i < v.size(); ++i) {
            // An optional key left out still adds its comma, which keeps the later fields in their
            // places.
            entry += "," + v[i];
            pieces.push_back(Piece{v[i].size() + 1, at[i]});
        }
        auto& list = m_.settings.*schema.list;
        // Records are joined with the same comma that separates their fields, so only the fixed
        // number of fields shows where the next one begins. A shadow, for instance, always takes
        // five: the number and its four keys.
        list += (list.empty() ? "" : ",") + entry;
    }

    // The header in its own order, one piece per value, to blame the value that passes the
    // size limit; then the writer's own checks, so nothing it would refuse gets this far.
    void check_header() {
        std::vector<Piece> order;
        const SourcePlace none{path_, 1, 1};
        for (int i = 0; i < kHeaderFields; ++i) {
            // A list without records still takes up its separator, one byte. In a filled list the
            // last value's extra byte is that separator, so the sum comes out right in both cases.
            if (fields_[i].empty()) order.push_back(Piece{1, none});  // an empty list
            order.insert(order.end(), fields_[i].begin(), fields_[i].end());
        }
        // The package count, with the scripts archive included: one package gives "2", which is 2
        // bytes with its separator. No key of the manifest stands behind it, so it has no place of
        // its own.
        order.push_back(Piece{std::to_string(m_.packages.size() + 1).size() + 1, none});
        order.push_back(Piece{m_.scripts_description.size() + 1, m_.scripts_place});
        order.insert(order.end(), descriptions_.begin(), descriptions_.end());
        std::size_t total = 0;
        for (const Piece& p : order) total += p.length;
        // The running sum finds the first piece to go past the limit. If the limit were 10 and the
        // pieces 6, 3 and 4, the sums 6, 9 and 13 would put the blame on the third.
        if (total > PAYLOAD_MAX_HEADER) {
            std::size_t at = 0;
            for (const Piece& p : order)
                if ((at += p.length) > PAYLOAD_MAX_HEADER)
                    return error(p.place, "the installer header would be " + std::to_string(total) +
                                              " bytes long; it may be at most " + std::to_string(PAYLOAD_MAX_HEADER) +
                                              " bytes, and this value passes the limit");
        }
        // Entry 0 stands for the scripts archive, matching the order in which main.cpp passes the
        // packages to write_installer.
        std::vector<PayloadPackage> packages(1);
        packages[0].description = m_.scripts_description;
        for (const PackageSpec& p : m_.packages) packages.emplace_back().description = p.description;
        std::string header, why;
        // The header built here is thrown away; only a refusal is of interest.
        if (!build_payload_header(m_.settings, packages, header, &why)) error(none, why);
    }

private:
    std::string path_;
    fs::path base_;
    // Both references belong to the caller of read_manifest and must outlive the reader.
    Manifest& m_;
    std::vector<std::string>& errors_;
    struct Problem {
        SourcePlace place;
        std::string text;
    };
    std::vector<Problem> problems_;
    // Indexed by header position. Records of all packages add to the same entry, in the order
    // their text joins the list.
    std::array<std::vector<Piece>, kHeaderFields> fields_;
    std::vector<Piece> descriptions_;
};

// `indent` goes before each key name only, so lines carried over start at the fixed column
// whatever the indent.
std::string key_lines(const TableSpec& t, const std::string& indent) {
    std::string s;
    for (const KeySpec& k : t.keys) {
        std::string left = indent + k.name;
        const char* type = k.kind == Kind::Flag     ? "true/false"
                           : k.kind == Kind::Digit  ? "0-9"
                           : k.kind == Kind::Folder ? "folder"
                           : k.kind == Kind::Records ? "tables"
                                                     : "text";
        left += " (" + std::string(type) + (k.required ? "" : ", optional") + ")";
        constexpr std::size_t kColumn = 40;
        // "  title (text)" is 14 characters long and gets 26 spaces. From 40 characters on the
        // help moves to the next line, so there is at least one space between the two columns.
        if (left.size() < kColumn) left += std::string(kColumn - left.size(), ' ');
        else left += "\n" + std::string(kColumn, ' ');
        s += left + k.help + "\n";
    }
    return s;
}

}  // namespace

bool read_manifest(const std::string& path, Manifest& manifest, std::vector<std::string>& errors) {
    // Both outputs are cleared first, so nothing from an earlier call can affect the result. After
    // a failure the manifest may be partly filled and should not be used.
    manifest = Manifest();
    errors.clear();
    Reader reader(path, manifest, errors);
    return reader.read();
}

// The limit of 19 is plain text here, whereas the reader takes its limit from
// PAYLOAD_MAX_PACKAGES; keep the two in step.
std::string manifest_reference() {
    std::string s = "[installer]\n" + key_lines(kInstaller, "  ");
    s += "[[package]]   once per package, numbered 1, 2, ... in this order (at most 19)\n";
    s += "  each [[package.KIND]] below is optional and repeatable, one header record each,\n"
         "  made only when the user installs that package\n";
    s += key_lines(kPackage, "  ");
    // A new record kind must be added to this list as well as to kPackage, or its keys are
    // accepted but not described in the help.
    for (const TableSpec* t : {&kFolder, &kProgram, &kShadow, &kObject, &kConfigLine, &kConfigSet, &kConfigPath}) {
        s += "[[package." + std::string(t->name) + "]]\n";
        s += key_lines(*t, "  ");
    }
    return s;
}
