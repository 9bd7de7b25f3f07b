#include "sync/CMobile_VantryDlg.h"

#include "settings/TimeoutsFile.h"
#include "sync/SyncState.h"

#include "DialogTemplate.h"
#include "FarmVersion.h"

namespace {
const DialogTemplate kSyncTemplate = {
    CMobile_VantryDlg::IDD, "Corvane - Vantry - V" FARM_VERSION_TEXT, 320, 178, 8, {},
};
}

CMobile_VantryDlg::CMobile_VantryDlg(QWidget* parent) : QDialog(parent)
{
    for (const SyncStateName& state : kSyncStates)
        TimerIntervalMap[state.id] = GetConfigInt(QString::fromLatin1(state.name));
    for (const SyncStateName& state : kSyncStates)
        TimerNameMap[state.id] = QString::fromLatin1(state.name);
    BuildDialog(*this, kSyncTemplate);
}
