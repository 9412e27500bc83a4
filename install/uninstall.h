// Taking an installation off the system again: the newest install-log section of an
// application and version tells what the run created and changed; removing it undoes that,
// and a section of its own in the log records the removal.
#pragma once
#include <string>
#include <vector>

// One section of the install log, from its bracket line to the next.
struct LogSection {
    std::string application;
    std::string version;
    std::vector<std::string> records;  // the lines after the bracket line, line ends taken off
    bool rolled_back = false;          // "<Removed>": the run's files were deleted when it failed
    bool uninstall = false;            // "<Uninstalling>": a removal (finished when "<Uninstalled>" follows)
    bool undone = false;               // an installation a later removal took off again
};

// Reads every section of the log (an unreadable log gives none). Each removal section marks
// the newest earlier installation of its application and version that is not yet undone.
std::vector<LogSection> read_log_sections(const char* log_path);

// What a removal will do.
struct UninstallPlan {
    enum class ConfigKind { remove_added, put_back_replaced, put_back_removed };
    struct ConfigUndo {
        ConfigKind kind;
        std::string line;         // the line the installation added (or removed, for put_back_removed)
        std::string original;     // the line it replaced (put_back_replaced)
    };
    int section = -1;                     // index into the sections; -1: nothing installed
    std::vector<std::string> files;       // to delete, each once, in the order installed
    std::vector<std::string> shared;      // files another recorded installation also lists: kept
    std::vector<std::string> directories; // removed when empty, deepest first
    std::vector<ConfigUndo> config;       // newest change first
    std::vector<std::string> objects;     // desktop object ids to destroy
    std::vector<std::string> shared_objects;  // object ids another installation lists: kept
    std::vector<std::string> unreadable;  // records that cannot be read safely
    bool last_of_application = true;      // no other installation of the application remains
    std::string remaining_version;        // otherwise the newest remaining one's version
};

UninstallPlan plan_uninstall(const std::vector<LogSection>& sections, const std::string& application,
                             const std::string& version);

// The plan as lines a person reads (for the question window and --dry-run).
std::vector<std::string> describe_plan(const UninstallPlan& plan);

struct UninstallResult {
    std::vector<std::string> not_removed;  // "what: why", listed at the end, never skipped silently
    std::vector<std::string> notes;        // things found already gone or changed by the user
    int files_removed = 0;
    int directories_removed = 0;
    int objects_removed = 0;
    bool config_changed = false;
};

// Carries the plan out on the mapped drives and appends the removal section to the log.
UninstallResult run_uninstall(const UninstallPlan& plan, const std::string& application, const std::string& version);

// The object id of an application's uninstaller object: <MVUNINST_name> with blanks as '_'.
std::string uninstaller_object_id(const std::string& application);
