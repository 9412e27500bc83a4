// Memory objects: private blocks and named shared blocks, both freed by their base address.
#include "toolkit/platform/dos/internal.h"

#include <map>
#include <sys/mman.h>
#include <unistd.h>

namespace dos {
namespace {

// Hands out memory blocks and takes them back by base address. Private blocks are anonymous
// mappings, named ones come from the shared-object calls, and both are entered in one map under
// the address the caller receives. Freeing looks the address up there, and a filled shared.base in
// the entry chooses between releasing the shared object and a plain unmap. A mutex guards the map.
struct Block {
    size_t length = 0;
    SharedMapping shared;  // set for shared blocks
};

std::mutex g_mu;
std::map<void*, Block> g_blocks;

// Write and execute each bring read along, so PAG_WRITE alone maps as readable and writable. Flags
// without any of the three give pages that cannot be touched; the other bits have no effect here.
int protection(ULONG flags) {
    int p = PROT_NONE;
    if (flags & PAG_READ) p |= PROT_READ;
    if (flags & PAG_WRITE) p |= PROT_READ | PROT_WRITE;
    if (flags & PAG_EXECUTE) p |= PROT_READ | PROT_EXEC;
    return p;
}

constexpr ULONG kAllowed = PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_GUARD | PAG_COMMIT | OBJ_TILE | OBJ_GETTABLE | OBJ_GIVEABLE;

}  // namespace

void register_shared_block(void* payload, const SharedMapping& m) {
    std::lock_guard<std::mutex> g(g_mu);
    g_blocks[payload] = Block{m.length, m};
}

}  // namespace dos

using namespace dos;

APIRET DosAllocMem(PPVOID ppb, ULONG cb, ULONG flag) {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    // Bits outside kAllowed are refused, and at least one bit of fPERM must be set. A size of zero
    // is stopped here because mmap does not accept it.
    if (cb == 0 || (flag & ~kAllowed) || !(flag & fPERM)) return ERROR_INVALID_PARAMETER;
    // Pages are committed by the host when first touched, which serves committed and
    // merely reserved objects alike.
    void* p = ::mmap(nullptr, cb, protection(flag), MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
    std::lock_guard<std::mutex> g(g_mu);
    g_blocks[p] = Block{cb, {}};
    *ppb = p;
    return NO_ERROR;
}

APIRET DosFreeMem(PVOID pb) {
    Block b;
    {
        std::lock_guard<std::mutex> g(g_mu);
        auto it = g_blocks.find(pb);
        if (it == g_blocks.end()) return ERROR_INVALID_ADDRESS;
        b = it->second;
        // The entry goes before the pages do. Were the order reversed, another thread could be
        // given the same address by the host and have its new entry erased here. A second free of
        // the address finds nothing and gets ERROR_INVALID_ADDRESS.
        g_blocks.erase(it);
    }
    if (b.shared.base) shared_release(b.shared);
    else ::munmap(pb, b.length);
    return NO_ERROR;
}

APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag) {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    if (cb == 0 || (flag & ~kAllowed) || !(flag & fPERM)) return ERROR_INVALID_PARAMETER;
    if (!pszName) return DosAllocMem(ppb, cb, flag & ~ULONG(OBJ_GETTABLE | OBJ_GIVEABLE));
    std::string key;
    if (APIRET rc = shared_key(pszName, true, key)) return rc;
    SharedMapping m;
    APIRET rc = shared_create(SharedKind::Memory, key, cb, nullptr, m);
    if (rc == ERROR_DUPLICATE_NAME) return ERROR_ALREADY_EXISTS;
    if (rc) return rc;
    // shared_create maps everything writable, so a block without PAG_WRITE is narrowed afterwards.
    // Only the payload pages change, since the header page must stay writable for the user table.
    // With 4096-byte pages, 5000 bytes round up to 8192.
    if (!(flag & PAG_WRITE)) ::mprotect(m.payload, (cb + ::getpagesize() - 1) / ::getpagesize() * ::getpagesize(), protection(flag));
    register_shared_block(m.payload, m);
    *ppb = m.payload;
    return NO_ERROR;
}

APIRET DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag) {
    if (!ppb) return ERROR_INVALID_PARAMETER;
    *ppb = nullptr;
    if (flag & ~ULONG(fPERM | PAG_GUARD)) return ERROR_INVALID_PARAMETER;
    std::string key;
    if (APIRET rc = shared_key(pszName, true, key)) return rc;
    SharedMapping m;
    if (APIRET rc = shared_open(SharedKind::Memory, key, m)) return rc;
    // PAG_READ is added so that flags of zero still give a readable view instead of PROT_NONE.
    if (!(flag & PAG_WRITE) && m.payload_size)
        ::mprotect(m.payload, (m.payload_size + ::getpagesize() - 1) / ::getpagesize() * ::getpagesize(), protection(flag | PAG_READ));
    register_shared_block(m.payload, m);
    *ppb = m.payload;
    return NO_ERROR;
}
