#pragma once

#include <QString>
#include <QStringList>

#include <utility>

// Why the milk file stayed at the end of a sync the listener called complete.
enum class MilkKept {
    No,                 // it went on the listener's receipt, none was sent, or it is gone
    NotSentInFull,      // the listener ended the sync before it had the whole archive
    ChangedDuringSync,  // it is no longer the file that was zipped: the listener lacks the rest
    OpenElsewhere,      // another program has it open and may write to it still
    MaybeOpenElsewhere, // a program of its owner that cannot be looked at may have it open
    NotDeleted,         // the delete failed: its records go again with the next sync
};

// What became of the milk file at that end; reason: the system's, when it could not be deleted.
struct MilkOutcome {
    MilkOutcome(MilkKept milkKept = MilkKept::No, QString why = {}) : kept(milkKept), reason(std::move(why)) {}
    MilkKept kept;
    QString reason;
};

// What the operation line says when a sync has run to its end: plain "Sync Complete." only when
// every received file was stored and unpacked and the milk file sent went; otherwise each thing
// that was not so: how many received files were not unpacked and their names, and why the milk
// file (milkName, as it lies in the program folder) was kept.
QString SyncCompleteText(const QStringList& refusedFiles, const MilkOutcome& milk = {},
                         const QString& milkName = {});
