/*
 * Builds the map keys that order suppliers by sequence text and then id, and derives a supplier's
 * folder name.
 */
#include "suppliers/Supplier.h"

#include <cstdio>

std::string Supplier::GetFolderName() const
{
    std::string name;
    for (char c : NABusName) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ';
        if (keep)
            name += c;
    }
    return name;
}

std::string MakeSupplierKey(const std::string& seq, int32_t id)
{
    char digits[16];
    // Sequence "A" with id 42 gives "A0000000042"; zero padding makes text order match numeric
    // order for non-negative ids.
    std::snprintf(digits, sizeof digits, "%010d", id);
    return seq + digits;
}

void StoreSupplier(SupplierMap& map, const Supplier& supplier)
{
    map.emplace(MakeSupplierKey(supplier.NASeq, supplier.NAID), supplier);
}

const Supplier* FindSupplierById(const SupplierMap& map, int32_t id)
{
    // The key starts with NASeq, so an id alone needs a full scan.
    for (const auto& [key, supplier] : map)
        if (supplier.NAID == id)
            return &supplier;
    return nullptr;
}
