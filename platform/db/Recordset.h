#pragma once

#include "ComError.h"
#include "Connection.h"
#include "RecordBinding.h"

#include <memory>
#include <string>
#include <vector>

class Recordset;
using RecordsetPtr = std::shared_ptr<Recordset>;

// The rows of an executed command, forward only, in the manner of ADO's Recordset with its
// IADORecordBinding. A statement that returns no rows gives a closed recordset.
class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Fields->Count. Raises ComError when the recordset is closed.
    long GetFieldCount() const;
    // True when no current row is left. Raises ComError when the recordset is closed.
    bool IsEOF() const;
    // The next row, into the bound object when there is one. Raises ComError at the end or
    // when the driver fails.
    void MoveNext();
    void Close();

    // Binds the object: from now on it holds the current row's values and statuses. A text
    // always binds; a number or flag does not bind to a binary or date column, nor to a
    // column the query lacks (DB_E_ERRORSOCCURRED). The object must outlive the reading.
    // A driver hands each value of a row out once, so a recordset takes one binding (E_FAIL
    // for a second). A number takes whole numbers only (adFldCantConvertValue otherwise,
    // adFldDataOverflow beyond 32 bits); a flag takes a number (non-zero is true) or the
    // words true and false.
    HRESULT BindToRecordset(CADORecordBinding& binding);

private:
    friend class Command;
    Recordset(ConnectionPtr connection, void* stmt);
    void OpenOnFirstRow();

    void RequireOpen() const;
    void Fetch();
    void ReadRowIntoBinding();

    ConnectionPtr m_connection;
    void* m_stmt;
    bool m_open = false;
    bool m_eof = true;
    long m_fieldCount = 0;
    bool m_bound = false;
    std::vector<BindingEntry> m_entries;   // bound columns in ordinal order
};
