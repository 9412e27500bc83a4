// Starting other programs without waiting for them, as the browser launch does.
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "toolkit/platform/dos/internal.h"

extern char** environ;

long dos_start_program(const char* program, const std::vector<std::string>& args, const char* workdir) {
    if (!program || !*program) return -1;
    std::string path = program;
    const bool bare = path.find_first_of("/\\:") == std::string::npos;
    if (!bare && dos_resolve_path(program, path, false) != NO_ERROR) return -1;
    std::string dir;
    if (workdir && *workdir && dos_resolve_path(workdir, dir, false) != NO_ERROR) dir.clear();

    std::vector<std::string> argv_store;
    argv_store.push_back(path);
    argv_store.insert(argv_store.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_store) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes directory, not this process: extraction threads rely on ours.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    int rc = bare ? posix_spawnp(&pid, path.c_str(), &actions, nullptr, argv.data(), environ)
                  : posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    // Nobody waits for a started program; collect it when it ends so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return pid;
}
