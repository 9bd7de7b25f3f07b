#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Record binding in the manner of ADO's CADORecordBinding: an object names the columns it
// wants and where each value and its status go; the recordset fills them for the current
// row, anew after every move.

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// Status words of a bound field. Only adFldOK means the value was delivered; for any other
// status the value holder is left as it was.
enum FieldStatusEnum : uint32_t {
    adFldOK = 0,
    adFldCantConvertValue = 2,
    adFldNull = 3,
    adFldDataOverflow = 6,
};

// Where a column's value goes; the holder's type is the binding's data type:
// int32_t is adInteger, std::string is adBSTR (delivered as cp1252), VARIANT_BOOL is adBoolean.
using BoundValue = std::variant<int32_t*, std::string*, VARIANT_BOOL*>;

struct BindingEntry {
    int ordinal;        // 1-based column position in the query
    BoundValue value;
    uint32_t* status;
};

class CADORecordBinding {
public:
    virtual ~CADORecordBinding() = default;
    virtual std::vector<BindingEntry> GetADOBindingEntries() = 0;
};
