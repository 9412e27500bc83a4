/*
 * Undoes a recorded installation in three stages: the install log is parsed into sections, a plan
 * is worked out from them, and the plan is carried out. Planning changes nothing on the system, so
 * the plan can be shown first; it already leaves out what other live installations still list.
 * Carrying it out appends a new section to the same log, which a later parse uses to mark the
 * installation as undone. Paths and object ids are compared in upper case, but application names,
 * versions and CONFIG.SYS lines exactly.
 */
#include "install/uninstall.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "install/config_sys.h"
#include "install/install_log.h"
#include "installer/settings.h"
#include "toolkit/platform/dos/dos.h"
#include "toolkit/platform/wps/wps.h"

namespace {

// Has to stay in upper case: run_uninstall compares it with object locations that went through
// upper().
constexpr const char* kUninstallFolderId = "<MORVEX_UNINSTALL>";

// Makes the keys for comparisons that ignore case. The cast to unsigned char is needed because
// toupper is undefined for negative values, which a plain char above 127 can have.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Searching backwards from position 0 tests that position alone, so a long record is not scanned
// for the prefix.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Everything after the tag's comma.
std::string after_tag(const std::string& record) {
    size_t comma = record.find(',');
    return comma == std::string::npos ? std::string() : record.substr(comma + 1);
}

// Empty fields are kept and the result has at least one field: "a,b," gives a, b and an empty
// third. object_id_of depends on that last empty field.
std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> f;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        f.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return f;
        start = comma + 1;
    }
}

// A full drive path ("C:\..."), the only kind a run records.
bool is_drive_path(const std::string& p) {
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '\\' &&
           p.find_first_of("\r\n") == std::string::npos;
}

// Counts backslashes, so C:\A\B has depth 2 and C:\A has 1; this ranks a folder below its parent
// as long as trailing backslashes are gone.
size_t depth(const std::string& p) { return static_cast<size_t>(std::count(p.begin(), p.end(), '\\')); }

// A section that still stands for something on the system. The flags are complete only after
// read_log_sections has gone through its second loop.
bool installed(const LogSection& s) { return !s.uninstall && !s.undone && !s.rolled_back; }

// The object id a desktop record names; empty when the record cannot be read safely (a field
// holding commas shifts the others, and the format has no escaping).
std::string object_id_of(const std::string& record) {
    // The field count includes the empty field after the record's closing comma: a folder record
    // with the text a,b,c,<X>,d, splits into 6 fields, the last one empty, and the id <X> is at
    // index 3. A comma inside a field raises the count, and the record is refused.
    struct Kind {
        const char* tag;
        size_t fields, id;
    } kinds[] = {{"<WPSFolderAdd>,", 6, 3}, {"<WPSProgramAdd>,", 7, 4}, {"<WPSShadowAdd>,", 5, 3}, {"<WPSObjectAdd>,", 6, 3}};
    for (const Kind& k : kinds) {
        if (!starts_with(record, k.tag)) continue;
        std::vector<std::string> f = split_fields(after_tag(record));
        if (f.size() != k.fields || !f.back().empty()) return {};
        const std::string& id = f[k.id];
        // Three characters are the least that leaves something between the brackets.
        if (id.size() < 3 || id.front() != '<' || id.back() != '>') return {};
        return id;
    }
    return {};
}

// Wider than the table in object_id_of: a tag of this form that the table lacks gets an empty id,
// so the plan lists its record as unreadable instead of passing over it.
bool is_desktop_record(const std::string& r) { return starts_with(r, "<WPS") && r.find("Add>,") != std::string::npos; }

std::string error_text(APIRET rc) {
    switch (rc) {
        case ERROR_ACCESS_DENIED: return "access denied (in use, or on read-only media)";
        case ERROR_SHARING_VIOLATION: return "in use";
        case ERROR_WRITE_PROTECT: return "the drive is write-protected";
        case ERROR_PATH_NOT_FOUND: return "its folder is not there";
        default: return "error " + std::to_string(rc);
    }
}

}  // namespace

std::string uninstaller_object_id(const std::string& application) {
    std::string tag = application;
    std::replace(tag.begin(), tag.end(), ' ', '_');
    return "<MVUNINST_" + tag + ">";
}

// Works in two loops. The first groups the lines under their bracket lines; the second sets the
// flags, going from oldest to newest, so that every earlier section has its flags by the time a
// removal looks back at it.
std::vector<LogSection> read_log_sections(const char* log_path) {
    std::vector<LogSection> sections;
    InstallLogReader reader(log_path);
    if (!reader.is_open()) return sections;
    std::string line;
    while (reader.next(line)) {
        strip_line_end(line);
        if (!line.empty() && line[0] == '[') {
            LogSection s;
            // The last bracket closes the name, so "[Tool [beta]]" gives "Tool [beta]". Without a
            // closing bracket the rest of the line is the name.
            size_t close = line.rfind(']');
            s.application = line.substr(1, close == std::string::npos || close == 0 ? std::string::npos : close - 1);
            sections.push_back(s);
            continue;
        }
        // Lines ahead of the first bracket line belong to no section and are dropped.
        if (!sections.empty()) sections.back().records.push_back(line);
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        LogSection& s = sections[i];
        // The version counts only as the very first record; otherwise it stays empty, and an empty
        // version matches only another empty one.
        if (!s.records.empty() && starts_with(s.records[0], "<Version>,")) s.version = after_tag(s.records[0]);
        for (const auto& r : s.records) {
            if (r == "<Removed>") s.rolled_back = true;
            // A removal that did not finish is still no installation.
            if (r == "<Uninstalled>" || r == "<Uninstalling>") s.uninstall = true;
        }
        // Only a finished removal undoes an installation. One that was cut short leaves it
        // installed, so it can be planned again.
        if (std::find(s.records.begin(), s.records.end(), "<Uninstalled>") == s.records.end()) continue;
        // Looks back from the section just before this one and stops at the first match, so one
        // removal undoes one installation. With two equal installations 0 and 1 followed by
        // removals 2 and 3, removal 2 marks 1, and removal 3 then skips 1 and marks 0.
        for (size_t j = i; j-- > 0;) {
            LogSection& t = sections[j];
            if (installed(t) && t.application == s.application && t.version == s.version) {
                t.undone = true;
                break;
            }
        }
    }
    return sections;
}

UninstallPlan plan_uninstall(const std::vector<LogSection>& sections, const std::string& application,
                             const std::string& version) {
    UninstallPlan plan;
    // Goes backwards so that the newest matching installation is chosen.
    for (size_t i = sections.size(); i-- > 0;) {
        const LogSection& s = sections[i];
        if (installed(s) && s.application == application && s.version == version) {
            plan.section = static_cast<int>(i);
            break;
        }
    }
    if (plan.section < 0) return plan;

    // What the other recorded installations still use stays.
    std::set<std::string> other_paths, other_objects;
    // Looks at older and newer sections alike, and at other versions of the same application too.
    // Going upwards leaves the newest remaining version in remaining_version, since each later
    // match overwrites it.
    for (size_t i = 0; i < sections.size(); ++i) {
        const LogSection& s = sections[i];
        if (static_cast<int>(i) == plan.section || !installed(s)) continue;
        if (s.application == application) {
            plan.last_of_application = false;
            plan.remaining_version = s.version;
        }
        for (const auto& r : s.records) {
            if (starts_with(r, "<FileInst>,") || starts_with(r, "<NewDir>,")) other_paths.insert(upper(after_tag(r)));
            if (is_desktop_record(r)) {
                std::string id = object_id_of(r);
                if (!id.empty()) other_objects.insert(upper(id));
            }
        }
    }

    // A run may record the same thing more than once; insert() reports whether the key is new, and
    // only its first occurrence enters the plan.
    std::set<std::string> seen_files, seen_dirs, seen_objects;
    struct Change {
        bool removed;
        std::string line;
    };
    std::vector<Change> changes;
    for (const auto& r : sections[static_cast<size_t>(plan.section)].records) {
        if (starts_with(r, "<FileInst>,")) {
            std::string path = after_tag(r);
            if (!is_drive_path(path)) {
                plan.unreadable.push_back(r);
                continue;
            }
            if (!seen_files.insert(upper(path)).second) continue;
            (other_paths.count(upper(path)) ? plan.shared : plan.files).push_back(path);
        } else if (starts_with(r, "<NewDir>,")) {
            std::string path = after_tag(r);
            while (path.size() > 3 && path.back() == '\\') path.pop_back();
            // Tested after the trailing backslashes are off. The loop above stops at three
            // characters, so "C:\APP\" becomes "C:\APP" while "C:\" keeps its backslash and is
            // recognized as a root below.
            if (!is_drive_path(path)) {
                plan.unreadable.push_back(r);
                continue;
            }
            if (path.size() <= 3 || other_paths.count(upper(path))) continue;  // a drive root stays
            if (seen_dirs.insert(upper(path)).second) plan.directories.push_back(path);
        } else if (starts_with(r, "<CFRemLine>,") || starts_with(r, "<CFAddLine>,")) {
            std::string rest = after_tag(r);
            // Only the first comma separates the file from the line, because a CONFIG.SYS line may
            // hold commas itself. The file must be the current config_sys_path, the one file
            // undo_config edits.
            size_t comma = rest.find(',');
            if (comma == std::string::npos || upper(rest.substr(0, comma)) != upper(config_sys_path)) {
                plan.unreadable.push_back(r);
                continue;
            }
            changes.push_back({starts_with(r, "<CFRemLine>,"), rest.substr(comma + 1)});
        } else if (is_desktop_record(r)) {
            std::string id = object_id_of(r);
            if (id.empty()) {
                plan.unreadable.push_back(r);
                continue;
            }
            if (!seen_objects.insert(upper(id)).second) continue;
            (other_objects.count(upper(id)) ? plan.shared_objects : plan.objects).push_back(id);
        }
    }
    // A removed line right before an added one is a replacement; the newest change is undone first.
    std::vector<UninstallPlan::ConfigUndo> undo;
    // Pairs are formed in the order recorded. Removed A, added B, added C becomes "B replaced A"
    // and "C was added"; reversed, the undo takes C out first and then puts A back in place of B.
    for (size_t i = 0; i < changes.size(); ++i) {
        if (changes[i].removed && i + 1 < changes.size() && !changes[i + 1].removed) {
            undo.push_back({UninstallPlan::ConfigKind::put_back_replaced, changes[i + 1].line, changes[i].line});
            ++i;
        } else if (changes[i].removed) {
            undo.push_back({UninstallPlan::ConfigKind::put_back_removed, changes[i].line, ""});
        } else {
            undo.push_back({UninstallPlan::ConfigKind::remove_added, changes[i].line, ""});
        }
    }
    plan.config.assign(undo.rbegin(), undo.rend());
    // A folder can be deleted only when empty, so subfolders must come before their parents. The
    // stable sort keeps folders of equal depth in the order recorded.
    std::stable_sort(plan.directories.begin(), plan.directories.end(),
                     [](const std::string& a, const std::string& b) { return depth(a) > depth(b); });
    return plan;
}

// Lists the actions in the order run_uninstall performs them, then what is kept, then the records
// that could not be used.
std::vector<std::string> describe_plan(const UninstallPlan& plan) {
    std::vector<std::string> out;
    for (const auto& f : plan.files) out.push_back("Remove file " + f);
    for (const auto& d : plan.directories) out.push_back("Remove folder " + d + " (when empty)");
    for (const auto& c : plan.config) {
        switch (c.kind) {
            case UninstallPlan::ConfigKind::remove_added: out.push_back("CONFIG.SYS: remove the line " + c.line); break;
            case UninstallPlan::ConfigKind::put_back_replaced:
                out.push_back("CONFIG.SYS: put back " + c.original + " in place of " + c.line);
                break;
            case UninstallPlan::ConfigKind::put_back_removed: out.push_back("CONFIG.SYS: put back the line " + c.line); break;
        }
    }
    for (const auto& o : plan.objects) out.push_back("Remove desktop object " + o);
    for (const auto& f : plan.shared) out.push_back("Keep file " + f + " (another installation lists it)");
    for (const auto& o : plan.shared_objects) out.push_back("Keep desktop object " + o + " (another installation lists it)");
    for (const auto& r : plan.unreadable) out.push_back("Cannot act on the log record " + r);
    return out;
}

namespace {

void remove_file(const std::string& path, UninstallResult& r) {
    std::string host;
    // Checked before the query below, so that a path on an unmapped drive is reported as left
    // alone and not as already gone.
    APIRET where = dos_resolve_path(path.c_str(), host, false);
    if (where == ERROR_INVALID_DRIVE || where == ERROR_INVALID_NAME || where == ERROR_FILENAME_EXCED_RANGE) {
        r.not_removed.push_back(path + ": not on a mapped drive; left alone");
        return;
    }
    FILESTATUS3 st{};
    if (DosQueryPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st) != NO_ERROR) {
        r.notes.push_back(path + ": already gone");
        return;
    }
    if (st.attrFile & FILE_DIRECTORY) {
        r.not_removed.push_back(path + ": a folder is there now; left alone");
        return;
    }
    // DosDelete refuses a read-only file, so the attribute is cleared first. The result needs no
    // test here: if the change fails, the delete fails too and its error is reported.
    if (st.attrFile & FILE_READONLY) {
        st.attrFile &= ~static_cast<ULONG>(FILE_READONLY);
        DosSetPathInfo(path.c_str(), FIL_STANDARD, &st, sizeof st, 0);
    }
    APIRET rc = DosDelete(path.c_str());
    if (rc == NO_ERROR)
        ++r.files_removed;
    else
        r.not_removed.push_back(path + ": " + error_text(rc));
}

// Takes CR LF as one line end, and a lone CR or LF as one as well. Blank lines are kept, but a
// line end at the very end of the text adds no empty line after it.
std::vector<std::string> split_config_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) {
            lines.push_back(text.substr(i));
            break;
        }
        lines.push_back(text.substr(i, end - i));
        i = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Makes all changes on a copy in memory and writes the file once at the end, so the matching log
// records are collected alongside and handed over with the new text.
void undo_config(const UninstallPlan& plan, UninstallResult& r) {
    if (plan.config.empty()) return;
    std::string bytes;
    unsigned long attributes = 0;
    if (!config_sys_read(bytes, &attributes)) {
        r.not_removed.push_back(std::string(config_sys_path) + ": cannot be read; its entries stay");
        return;
    }
    // The closing end-of-file character is taken off while editing and put back at the end;
    // otherwise an appended line would land behind it.
    const bool eof_mark = !bytes.empty() && bytes.back() == 26;
    if (eof_mark) bytes.pop_back();
    std::vector<std::string> lines = split_config_lines(bytes);
    std::string records;
    bool changed = false;
    // Depends on the plan's newest-first order. If a run turned A into B and later B into C, C
    // must become B again before the step that looks for B can find it.
    for (const auto& c : plan.config) {
        // Matches the whole line exactly, so a line edited since the installation is not found and
        // is left as it is.
        auto at = std::find(lines.begin(), lines.end(), c.line);
        switch (c.kind) {
            case UninstallPlan::ConfigKind::remove_added:
                if (at == lines.end()) {
                    r.notes.push_back("CONFIG.SYS: the line " + c.line + " is no longer there (changed since?)");
                    continue;
                }
                // Recorded before the erase, which makes the iterator invalid.
                records += "<CFRemLine>," + std::string(config_sys_path) + "," + *at + "\r\n";
                lines.erase(at);
                break;
            case UninstallPlan::ConfigKind::put_back_replaced:
                if (at == lines.end()) {
                    r.not_removed.push_back("CONFIG.SYS: the line " + c.line +
                                            " was changed since the installation; " + c.original + " was not put back");
                    continue;
                }
                records += "<CFRemLine>," + std::string(config_sys_path) + "," + *at + "\r\n";
                records += "<CFAddLine>," + std::string(config_sys_path) + "," + c.original + "\r\n";
                *at = c.original;
                break;
            case UninstallPlan::ConfigKind::put_back_removed:
                // The line is already back, so there is nothing to change or record. Otherwise it
                // goes to the end, as its record holds no position.
                if (at != lines.end()) continue;
                records += "<CFAddLine>," + std::string(config_sys_path) + "," + c.line + "\r\n";
                lines.push_back(c.line);
                break;
        }
        changed = true;
    }
    if (!changed) return;
    std::string text;
    // Every line gets CR LF, including a last line that had no line end and lines that ended in a
    // lone CR or LF.
    for (const auto& l : lines) text += l + "\r\n";
    if (eof_mark) text += static_cast<char>(26);
    std::string why;
    if (config_sys_replace(text, attributes, records, why))
        r.config_changed = true;
    else
        r.not_removed.push_back(std::string(config_sys_path) + ": " + why);
}

void remove_object(const std::string& id, UninstallResult& r) {
    HOBJECT h = WinQueryObject(id.c_str());
    if (!h) {
        r.notes.push_back("desktop object " + id + ": already gone");
        return;
    }
    if (WinDestroyObject(h))
        ++r.objects_removed;
    else
        r.not_removed.push_back("desktop object " + id + ": could not be removed");
}

}  // namespace

// The order matters: files go before the folders that hold them, and the desktop objects before
// the test for an empty uninstall folder. Failures are collected in the result and do not stop the
// remaining steps.
UninstallResult run_uninstall(const UninstallPlan& plan, const std::string& application, const std::string& version) {
    UninstallResult r;
    if (plan.section < 0) return r;
    // The removal's own section: opened first, so the CONFIG.SYS records land in it, and
    // closed by "<Uninstalled>" only once everything was done. A removal cut short leaves a
    // section without it, which undoes nothing: the next removal does the rest.
    if (!install_log_open() || !install_log_write("[%s]\r\n", application.c_str()) ||
        !install_log_write("<Version>,%s\r\n", version.c_str()) || !install_log_write("<Uninstalling>\r\n")) {
        r.not_removed.push_back(std::string(install_log_path) + ": cannot be written; nothing was removed");
        install_log_close();
        return r;
    }
    for (const auto& f : plan.files) remove_file(f, r);
    for (const auto& d : plan.directories) {
        APIRET rc = DosDeleteDir(d.c_str());
        if (rc == NO_ERROR)
            ++r.directories_removed;
        else if (rc != ERROR_PATH_NOT_FOUND && rc != ERROR_FILE_NOT_FOUND)
            r.notes.push_back(d + ": kept, it is not empty");
    }
    undo_config(plan, r);
    for (const auto& o : plan.objects) remove_object(o, r);
    const std::string own = uninstaller_object_id(application);
    if (plan.last_of_application) {
        // The query comes first so that a missing uninstaller object adds no "already gone" note.
        if (WinQueryObject(own.c_str())) remove_object(own, r);
    } else if (WinQueryObject(own.c_str())) {
        // The object now starts the removal of the version that remains.
        std::string setup = "OBJECTID=" + own + ";PARAMETERS=\"" + application + "\" " + plan.remaining_version;
        // With CO_UPDATEIFEXISTS, the object that already has this id is changed and no second one
        // is made.
        WinCreateObject("WPProgram", application.c_str(), setup.c_str(), kUninstallFolderId, CO_UPDATEIFEXISTS);
    }
    // The shared folder goes once nothing is left in it.
    std::vector<WpsObject> all;
    // Listed only now, after the removals above, so that objects already destroyed are not
    // counted. If the listing fails, the folder stays.
    if (HOBJECT folder = WinQueryObject(kUninstallFolderId); folder && wps_list_objects(all)) {
        bool empty = std::none_of(all.begin(), all.end(),
                                  [](const WpsObject& o) { return upper(o.location) == kUninstallFolderId; });
        if (empty) WinDestroyObject(folder);
    }
    bool ok = true;
    // Once one write fails, the && skips all later ones, so "<Uninstalled>" is never written after
    // a gap in the list.
    for (const auto& n : r.not_removed) ok = ok && install_log_write("<NotRemoved>,%s\r\n", n.c_str());
    ok = ok && install_log_write("<Uninstalled>\r\n") && install_log_sync();
    install_log_close();
    if (!ok) r.not_removed.push_back(std::string(install_log_path) + ": the end of the removal could not be recorded");
    return r;
}
