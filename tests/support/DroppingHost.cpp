#include "DroppingHost.h"

#include "IsolatedNetwork.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <fstream>

namespace {
const QString kDevice = QStringLiteral("dropping0");

// Runs ip with the arguments; empty when it succeeded, else what went wrong.
std::string RunIp(const QStringList& arguments)
{
    QProcess ip;
    ip.setProcessChannelMode(QProcess::MergedChannels);
    ip.start(QStringLiteral("ip"), arguments);
    if (!ip.waitForFinished(10000))
        return "ip " + arguments.join(' ').toStdString() + ": " + ip.errorString().toStdString();
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return "ip " + arguments.join(' ').toStdString() + ": " + ip.readAll().trimmed().toStdString();
    return {};
}

// A dummy device drops all it is sent; an ifb device drops all that tc did not redirect to it,
// which serves where the kernel has no dummy driver.
std::string AddDroppingDevice()
{
    std::string whyNot = RunIp({QStringLiteral("link"), QStringLiteral("add"), kDevice, QStringLiteral("type"),
                                QStringLiteral("dummy")});
    if (!whyNot.empty() && !RunIp({QStringLiteral("link"), QStringLiteral("add"), kDevice, QStringLiteral("type"),
                                   QStringLiteral("ifb")})
                                .empty())
        return whyNot;
    // The device's own address is local; every other one of its subnet goes to the device.
    whyNot = RunIp({QStringLiteral("address"), QStringLiteral("add"), QStringLiteral("192.0.2.1/24"),
                    QStringLiteral("dev"), kDevice});
    if (whyNot.empty())
        whyNot = RunIp({QStringLiteral("link"), QStringLiteral("set"), kDevice, QStringLiteral("up")});
    return whyNot;
}

// Once per process, as the namespace it lives in.
bool AddDroppingDeviceOnce(std::string& whyNot)
{
    static const std::string s_whyNot = AddDroppingDevice();
    whyNot = s_whyNot;
    return s_whyNot.empty();
}
}

DroppingHost::DroppingHost() = default;

bool DroppingHost::Start(std::string& whyNot)
{
    if (!m_folder.isValid()) {
        whyNot = "no temporary folder: " + m_folder.errorString().toStdString();
        return false;
    }
    if (!EnterIsolatedNetwork(whyNot) || !AddDroppingDeviceOnce(whyNot))
        return false;
    WriteClientConfiguration();
    return true;
}

std::string DroppingHost::ClientConfigFolder() const
{
    return m_folder.path().toStdString();
}

void DroppingHost::WriteClientConfiguration() const
{
    const QString folder = m_folder.path();
    QFile::copy(QStringLiteral(SANE_TEST_CONF), folder + QStringLiteral("/test.conf"));
    std::ofstream((folder + QStringLiteral("/dll.conf")).toStdString()) << "test\nnet\n";
    std::ofstream((folder + QStringLiteral("/net.conf")).toStdString()) << kAddress << "\n";
}
