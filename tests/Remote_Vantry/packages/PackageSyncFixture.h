#pragma once

#include "SyncDialogFixture.h"
#include "ZipBuilder.h"

#include <string>
#include <vector>

// A whole sync against the reference listener in its isolated network, with the packages the
// listener serves written into "listener/" of the program folder.
class PackageSyncFixture : public SyncDialogFixture {
protected:
    // The program folder's name begins with folderName.
    explicit PackageSyncFixture(const QString& folderName = QStringLiteral("farm"));
    void SetUp() override;

    // The scenario's opening: the broadcast, the connection and the identification.
    static std::string Opening();
    // The listener's serve step for a package written by WriteZip, and the client's answer.
    static std::string Serve(const std::string& file, const std::string& name, const std::string& type,
                             int chunk = 10000);
    static std::string ServeAnswered(const std::string& file, const std::string& name, const std::string& type,
                                     int chunk = 10000);

    // Writes listener/<file>; the path the scenario names.
    std::string Package(const std::string& file, const std::vector<ZipEntryPlan>& entries) const;
    // A package of exactly size bytes: one stored entry of random bytes.
    std::string PackageOfSize(const std::string& file, const std::string& entry, size_t size) const;
    // An sh script as a package of one entry.
    std::string Script(const std::string& file, const std::string& entry, const std::string& text) const;

    // Runs the scenario to its end: the sync's operation text; the listener's verdict must pass.
    std::string Sync(const std::string& scenario, int timeoutMs = 60000);

    // One sync that serves the loader package load.zip and whose milk upload the listener saves
    // as listener/<upload>, ended by the receipt.
    static std::string MilkSync(const std::string& upload);
    // The Milk.dat the listener took in that upload.
    std::string UploadedMilk(const std::string& upload) const;

    static std::string RandomBytes(size_t size, unsigned seed);
    // Bytes as a scenario's send-raw writes them.
    static std::string Escaped(const std::string& bytes);
    std::string ReceivedNames() const;
    // The program's temporary files left in the program folder (".staged-..."), by name.
    std::string TemporaryFiles() const;
};
