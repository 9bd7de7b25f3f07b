#pragma once

#include <array>

// The sync's states: each is a one-shot timer whose id is the state.
enum SyncState : int {
    FindListener = 1000,
    ListenerDiscovery = 1001,
    ConnectToListener = 1002,
    ConnectingToListener = 1003,
    SendIdentify = 10035,
    WaitingForData = 1004,
    ProcessFiles = 1005,
    WaitingForExecute = 1006,
    SendMilkData = 1007,
};

struct SyncStateName {
    SyncState id;
    const char* name;  // also its key in the timeouts file
};

// The nine states in the order the dialog reads their timeouts.
inline constexpr std::array<SyncStateName, 9> kSyncStates = {{
    {FindListener, "FindListener"},
    {ListenerDiscovery, "ListenerDiscovery"},
    {ConnectToListener, "ConnectToListener"},
    {ConnectingToListener, "ConnectingToListener"},
    {SendIdentify, "SendIdentify"},
    {WaitingForData, "WaitingForData"},
    {ProcessFiles, "ProcessFiles"},
    {WaitingForExecute, "WaitingForExecute"},
    {SendMilkData, "SendMilkData"},
}};
