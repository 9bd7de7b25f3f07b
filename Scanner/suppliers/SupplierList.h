#pragma once

#include "Command.h"
#include "suppliers/Supplier.h"

// The supplier query, as the host's Customers table answers it.
constexpr const char* kSupplierQuery =
    "select NAID, NABusName, NAUserRef, NARecType, NASeq, NASimplexScanning, NAScanning from Customers";

// Reads the query's rows into the map: every row whose record type holds a capital S becomes
// a supplier. In accounts mode it stores the one pseudo supplier instead. True when the rows
// were read; false when not connected or on any failure, which is logged.
bool ReadSupplierRecords(const CommandPtr& command, SupplierMap& map);
