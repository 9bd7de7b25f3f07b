#pragma once

// The Windows Sockets number of an errno value, as users and support know the codes from the
// messages that show them (10035 would block, 10061 refused, ...). An errno without a
// counterpart is returned as it is.
int WinsockErrorCode(int errnoValue);
