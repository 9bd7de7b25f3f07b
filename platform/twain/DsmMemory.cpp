/*
 * Keeps each block as one calloc'd piece, a header followed by the data, with the header's address
 * as the handle. The magic number marks a block made here; a null handle or a header without that
 * number gives null, 0 or no action.
 */
#include "DsmMemory.h"

#include <cstdlib>

namespace {

// A handle points at this header; the block's bytes follow it.
struct alignas(16) Block {
    TW_UINT32 magic;
    TW_UINT32 size;
    TW_INT32 locks;
};

constexpr TW_UINT32 kMagic = 0x54574D45;

Block* BlockOf(TW_HANDLE handle)
{
    auto* block = static_cast<Block*>(handle);
    return block && block->magic == kMagic ? block : nullptr;
}

} // namespace

TW_HANDLE DSM_MemAllocate(TW_UINT32 size)
{
    // calloc supplies the promised zero filling and a lock count of 0. A size of 0 still gives a
    // valid handle, since the header is allocated anyway.
    auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block) + size));
    if (!block)
        return nullptr;
    block->magic = kMagic;
    block->size = size;
    return block;
}

void DSM_MemFree(TW_HANDLE handle)
{
    if (Block* block = BlockOf(handle)) {
        block->magic = 0;
        std::free(block);
    }
}

TW_MEMREF DSM_MemLock(TW_HANDLE handle)
{
    Block* block = BlockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    // The header's three 4-byte fields are padded to 16 by its alignment, so the data begins 16
    // bytes past the handle.
    return block + 1;
}

void DSM_MemUnlock(TW_HANDLE handle)
{
    // An unlock without a matching lock leaves the count at 0.
    if (Block* block = BlockOf(handle); block && block->locks > 0)
        --block->locks;
}

TW_UINT32 DSM_MemSize(TW_HANDLE handle)
{
    Block* block = BlockOf(handle);
    return block ? block->size : 0;
}
