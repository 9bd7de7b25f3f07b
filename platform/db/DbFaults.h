#pragma once

#include "ComError.h"

// Test seam for failures no real driver produces on demand (an allocation that fails, an
// exception that is not a ComError). Each injected fault hits the next call of its
// operation once; instance creations return the error's HRESULT, the others raise it.
enum class DbOperation { CreateConnection, OpenConnection, CreateCommand, SetActiveConnection };

void InjectDbFault(DbOperation operation, const ComError& error);
// The next call of the operation throws an exception that is not a ComError.
void InjectDbException(DbOperation operation);
void ClearDbFaults();

// Called by the operations themselves.
void RaiseInjectedFault(DbOperation operation);
HRESULT InjectedCreationResult(DbOperation operation);
