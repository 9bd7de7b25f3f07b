#pragma once

#include "Connection.h"
#include "Recordset.h"

#include <memory>
#include <string>

class Command;
using CommandPtr = std::shared_ptr<Command>;

enum CommandTypeEnum { adCmdText = 1, adCmdStoredProc = 4, adCmdUnknown = 8 };

// A command on a connection, in the manner of ADO's Command. Only SQL text runs.
class Command {
public:
    // A new command into `command`; E_OUTOFMEMORY when it cannot be made, leaving it null.
    static HRESULT CreateInstance(CommandPtr& command);

    void PutRefActiveConnection(const ConnectionPtr& connection);
    ConnectionPtr GetActiveConnection() const { return m_connection; }
    void PutCommandType(CommandTypeEnum type) { m_type = type; }
    CommandTypeEnum GetCommandType() const { return m_type; }
    void PutCommandText(const std::string& text) { m_text = text; }
    std::string GetCommandText() const { return m_text; }

    // Runs the text as SQL statement, which the options must say (adCmdText) whatever the
    // command's type. The recordset stands on its first row. Raises ComError on failure.
    RecordsetPtr Execute(CommandTypeEnum options);

private:
    Command() = default;

    ConnectionPtr m_connection;
    CommandTypeEnum m_type = adCmdUnknown;
    std::string m_text;
};
