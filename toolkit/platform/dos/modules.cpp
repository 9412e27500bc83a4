// Dynamic modules: host shared libraries loaded by name or by an OS/2 path.
#include "toolkit/platform/dos/internal.h"

#include <cstring>
#include <dlfcn.h>

namespace dos {
namespace {

struct Module {
    void* handle = nullptr;
    ~Module() {
        if (handle) ::dlclose(handle);
    }
};

HandleTable<Module>& modules() {
    static HandleTable<Module> t(TAG_MODULE, 1024);
    return t;
}

void* open_library(const std::string& name) {
    if (void* h = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    // OS/2 module names ("PMPRINTF") are tried as the host's library names too.
    if (name.find('/') == std::string::npos && name.find('.') == std::string::npos) {
        std::string lower;
        for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        if (void* h = ::dlopen(("lib" + lower + ".so").c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    return nullptr;
}

}  // namespace
}  // namespace dos

// System modules the platform provides itself (the colour wheel's "WPCONFIG").
bool pm_load_builtin_module(const char* name);

using namespace dos;

APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod) {
    if (!pszModName || !phmod || !*pszModName) return ERROR_INVALID_PARAMETER;
    *phmod = 0;
    std::string name = pszModName;
    if (pm_load_builtin_module(pszModName)) {
        // Built in: its entry points are the program's own.
        HMODULE hm = modules().add(std::make_shared<Module>());
        if (!hm) return ERROR_TOO_MANY_HANDLES;
        *phmod = hm;
        return NO_ERROR;
    }
    auto fail = [&](APIRET rc) {
        if (pszFailName && cbFailName) {
            std::strncpy(pszFailName, name.c_str(), cbFailName - 1);
            pszFailName[cbFailName - 1] = 0;
        }
        return rc;
    };
    if (name.find_first_of("\\:") != std::string::npos) {
        // An OS/2 path stays inside the drives like any other path.
        std::string host;
        APIRET rc = dos_resolve_path(pszModName, host, false);
        if (rc) return fail(rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND ? ERROR_MOD_NOT_FOUND : rc);
        name = host;
    } else if (name.find('/') != std::string::npos) {
        return fail(ERROR_INVALID_NAME);  // host paths are not for callers to name
    }
    void* h = open_library(name);
    if (!h) return fail(ERROR_MOD_NOT_FOUND);
    auto m = std::make_shared<Module>();
    m->handle = h;
    HMODULE hm = modules().add(m);
    if (!hm) return fail(ERROR_TOO_MANY_HANDLES);
    *phmod = hm;
    return NO_ERROR;
}

APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PPFN ppfn) {
    if (!ppfn) return ERROR_INVALID_PARAMETER;
    *ppfn = nullptr;
    void* lib = nullptr;
    std::shared_ptr<Module> m;
    if (hmod == 0) {
        lib = RTLD_DEFAULT;  // the program itself
    } else {
        m = modules().get(hmod);
        if (!m) return ERROR_INVALID_HANDLE;
        lib = m->handle ? m->handle : RTLD_DEFAULT;
    }
    if (ordinal) return ERROR_INVALID_ORDINAL;  // host libraries export names only
    if (!pszName || !*pszName) return ERROR_INVALID_PARAMETER;
    void* sym = ::dlsym(lib, pszName);
    if (!sym) return ERROR_PROC_NOT_FOUND;
    *ppfn = reinterpret_cast<PFN>(sym);
    return NO_ERROR;
}

APIRET DosFreeModule(HMODULE hmod) {
    return modules().remove(hmod) ? NO_ERROR : ERROR_INVALID_HANDLE;
}
