/*
 * Keeps at most one pending fault per operation in a process-wide map. The inject functions store
 * a fault, replacing an earlier one; the operations take it out before acting on it, so it strikes
 * once.
 */
#include "DbFaults.h"

#include <map>
#include <optional>
#include <stdexcept>

namespace {
struct Fault {
    std::optional<ComError> error;   // none: a non-COM exception
};

std::map<DbOperation, Fault>& Faults()
{
    static std::map<DbOperation, Fault> faults;
    return faults;
}

std::optional<Fault> Take(DbOperation operation)
{
    auto found = Faults().find(operation);
    if (found == Faults().end())
        return std::nullopt;
    // The copy must come before the erase, which destroys the stored fault.
    Fault fault = found->second;
    Faults().erase(found);
    return fault;
}
}

void InjectDbFault(DbOperation operation, const ComError& error)
{
    Faults()[operation] = Fault{error};
}

void InjectDbException(DbOperation operation)
{
    Faults()[operation] = Fault{std::nullopt};
}

void ClearDbFaults()
{
    Faults().clear();
}

void RaiseInjectedFault(DbOperation operation)
{
    const std::optional<Fault> fault = Take(operation);
    if (!fault)
        return;
    if (fault->error)
        throw *fault->error;
    throw std::runtime_error("injected failure");
}

HRESULT InjectedCreationResult(DbOperation operation)
{
    const std::optional<Fault> fault = Take(operation);
    if (!fault)
        return S_OK;
    // Just the code survives on this path; the description is dropped.
    if (fault->error)
        return fault->error->Error();
    throw std::runtime_error("injected failure");
}
