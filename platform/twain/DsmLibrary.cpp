/*
 * Loads data source manager libraries with dlopen, looks up their exports once and forwards the
 * memory calls to them. A table kept for the whole process holds each module and its function
 * pointers under the path it was loaded by. Callers get a heap copy of that entry, and freeing the
 * copy touches neither the table nor the module. An export the library lacks stays a null pointer,
 * which the forwarding functions test before calling.
 */
#include "DsmLibrary.h"

#include "Cp1252.h"
#include "ExeDir.h"

#include <dlfcn.h>

#include <map>

struct DsmLibrary {
    void* module = nullptr;
    DSMENTRYPROC entry = nullptr;
    DSMMEMALLOCATEPROC allocate = nullptr;
    DSMMEMFREEPROC free = nullptr;
    DSMMEMLOCKPROC lock = nullptr;
    DSMMEMUNLOCKPROC unlock = nullptr;
    DSMMEMSIZEPROC size = nullptr;
};

namespace {

template <typename Proc>
Proc Symbol(void* module, const char* name)
{
    return reinterpret_cast<Proc>(dlsym(module, name));
}

DsmLibrary Wrap(void* module)
{
    DsmLibrary library;
    library.module = module;
    library.entry = Symbol<DSMENTRYPROC>(module, kDsmEntryName);
    library.allocate = Symbol<DSMMEMALLOCATEPROC>(module, kDsmMemAllocateName);
    library.free = Symbol<DSMMEMFREEPROC>(module, kDsmMemFreeName);
    library.lock = Symbol<DSMMEMLOCKPROC>(module, kDsmMemLockName);
    library.unlock = Symbol<DSMMEMUNLOCKPROC>(module, kDsmMemUnlockName);
    library.size = Symbol<DSMMEMSIZEPROC>(module, kDsmMemSizeName);
    return library;
}

// A manager is loaded once and never unloaded (RTLD_NODELETE): what it keeps between its openings,
// such as a listing of scanners still under way in its worker, stays with it.
HTWAINDLL Load(const std::string& path)
{
    static std::map<std::string, DsmLibrary> loaded;
    auto found = loaded.find(path);
    if (found == loaded.end()) {
        // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
        // RTLD_LOCAL keeps its symbols from being used to resolve those of other libraries.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // A failure is not put in the table, so the next call tries the same path again.
        if (!module)
            return nullptr;
        found = loaded.emplace(path, Wrap(module)).first;
    }
    // The caller owns this copy and gives it back through FreeDsmLibrary; handing out the table's
    // own entry would let that delete destroy it.
    return new DsmLibrary(found->second);
}

} // namespace

HTWAINDLL LoadDsmLibrary()
{
    // With a slash in the name dlopen opens exactly that file, while the bare name below makes it
    // search the library path. The two are separate keys in the table.
    HTWAINDLL library = Load(ToFsName(GetExeDir()) + "/" + kDsmLibraryName);
    return library ? library : Load(kDsmLibraryName);
}

HTWAINDLL LoadDsmLibraryFrom(const std::string& path)
{
    return Load(path);
}

DSMENTRYPROC GetDsmEntry(HTWAINDLL library)
{
    return library ? library->entry : nullptr;
}

void FreeDsmLibrary(HTWAINDLL library)
{
    delete library;
}

TW_HANDLE DsmGlobalAlloc(HTWAINDLL library, TW_UINT32 size)
{
    return library && library->allocate ? library->allocate(size) : nullptr;
}

TW_MEMREF DsmGlobalLock(HTWAINDLL library, TW_HANDLE handle)
{
    return library && library->lock && handle ? library->lock(handle) : nullptr;
}

void DsmGlobalUnlock(HTWAINDLL library, TW_HANDLE handle)
{
    if (library && library->unlock && handle)
        library->unlock(handle);
}

TW_UINT32 DsmGlobalSize(HTWAINDLL library, TW_HANDLE handle)
{
    return library && library->size && handle ? library->size(handle) : 0;
}

void DsmGlobalFree(HTWAINDLL library, TW_HANDLE handle)
{
    if (library && library->free && handle)
        library->free(handle);
}
