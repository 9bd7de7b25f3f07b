#pragma once

#include <cstdint>
#include <map>
#include <string>

// One row of the host's Customers table, as the document store and the dialogs use it.
struct Supplier {
    int32_t NAID = 0;
    std::string NABusName;
    std::string NAUserRef;
    std::string NARecType;
    std::string NASeq;
    bool NASimplexScanning = false;
    int32_t NAScanning = 0;

    std::string GetSupplierName() const { return NABusName; }
    std::string GetSupplierUserRef() const { return NAUserRef; }
    void SetBusName(const std::string& text) { NABusName = text; }
    void SetUserRef(const std::string& text) { NAUserRef = text; }
    void SetRecType(const std::string& text) { NARecType = text; }
    void SetSeq(const std::string& text) { NASeq = text; }

    // The name part of the supplier's folders: ASCII letters, digits and spaces of the business name.
    std::string GetFolderName() const;
};

// Keyed by NASeq followed by the id as ten characters; std::string orders by unsigned bytes,
// as the code page's comparison does.
using SupplierMap = std::map<std::string, Supplier>;

std::string MakeSupplierKey(const std::string& seq, int32_t id);

// Stores the record under its key; an existing key keeps its first record.
void StoreSupplier(SupplierMap& map, const Supplier& supplier);

// The first record in key order with this id, or null.
const Supplier* FindSupplierById(const SupplierMap& map, int32_t id);
