/*
 * Runs a print scheduler of the test's own out of a temporary folder, with queues that print to
 * files. Start writes the configuration, points CUPS_SERVER at a socket in that folder, launches
 * cupsd and polls until it answers; queues can be added after that. A job goes through a shell
 * filter that copies the document and logs the job's options, and CompletedJobs reads those log
 * lines back. The destructor stops the scheduler and restores the environment.
 */
#include "PrivateCups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <dlfcn.h>

#include <cstdlib>

namespace {
// Where the distribution keeps the scheduler's helpers; cupsd starts every filter through
// daemon/cups-exec under its ServerBin, so ours links to the real one.
const char* const kSystemServerBin = "/usr/lib/cups";

// Hands Qt's PDF on as it came and tells the log what the job asked for.
const char* const kPassThroughFilter = R"(#!/bin/sh
echo "INFO: farm-job queue=$PRINTER id=$1 copies=$4 options=$5" >&2
if [ -n "$6" ]; then exec cat "$6"; else exec cat; fi
)";

// The cupsFilter2 line names the script that WriteConfiguration puts into bin/filter, so a PDF is
// handed over without conversion. Sizes are in points, and the imageable area equals the paper,
// 595 by 842 for A4, which leaves no margins.
const char* const kPassThroughPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "FARMPDF.PPD"
*Manufacturer: "Farm office tests"
*Product: "(Pass-through PDF)"
*ModelName: "Pass-through PDF"
*ShortNickName: "Pass-through PDF"
*NickName: "Pass-through PDF"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 passthrough"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*ImageableArea Letter/Letter: "0 0 612 792"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)PPD";

// Setting the permissions explicitly keeps the umask from narrowing them; the filter must be
// executable by other users.
bool WriteText(const QString& path, const QByteArray& text, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
           && file.setPermissions(permissions);
}

// libcups remembers the server it was first pointed at, and keeps its connection open; it must
// read CUPS_SERVER again. Qt's print plugin loads it privately, hence the look-up by name.
void ForgetCupsServer()
{
    // RTLD_NOLOAD gives a handle only to a copy already in the process, so nothing is loaded
    // merely to be reset.
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return;  // not loaded yet: it will read CUPS_SERVER when it is
    using SetServer = void (*)(const char*);
    if (auto set = reinterpret_cast<SetServer>(dlsym(cups, "cupsSetServer")))
        set(nullptr);
    // Gives back just the reference taken above; the library stays loaded for its other users.
    dlclose(cups);
}

QString FindTool(const QString& name)
{
    const QString found = QStandardPaths::findExecutable(name);
    // The sbin folders are often not in an ordinary user's PATH, so they are tried second. The
    // result is empty when neither search finds the tool.
    return found.isEmpty() ? QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin"}) : found;
}
}

PrivateCups::PrivateCups() : m_dir(QDir::tempPath() + QStringLiteral("/farm_cups_XXXXXX")) {}

PrivateCups::~PrivateCups()
{
    // The scheduler is stopped while its folder still exists. It gets 5 seconds to end by itself
    // before it is killed.
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(5000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(2000);
        }
    }
    if (!m_bPointed)
        return;
    // qgetenv gives an empty array both for an unset variable and for an empty one; m_hadServer
    // tells them apart.
    if (m_hadServer)
        qputenv("CUPS_SERVER", m_previousServer);
    else
        qunsetenv("CUPS_SERVER");
    // Otherwise a loaded libcups would go on using the socket of the stopped scheduler.
    ForgetCupsServer();
}

std::string PrivateCups::Path(const std::string& relative) const
{
    return (m_dir.path() + "/").toStdString() + relative;
}

std::string PrivateCups::SocketPath() const
{
    return Path("cups.sock");
}

// AddQueue makes this path the queue's device, so all jobs of one queue go to the same file.
std::string PrivateCups::OutputOf(const std::string& queue) const
{
    return Path("out/" + queue + ".pdf");
}

bool PrivateCups::WriteConfiguration(std::string& why) const
{
    const QString root = m_dir.path();
    for (const char* folder : {"spool", "cache", "state", "log", "ppd", "out", "bin/filter"})
        QDir(root).mkpath(folder);
    // A scheduler run as root starts its filters as an unprivileged user: they must reach ours.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::ExeOther;
    for (const QString folder : {root, root + "/bin", root + "/bin/filter", root + "/ppd"})
        QFile::setPermissions(folder, open);
    // Just daemon is linked, so that bin/filter can be a folder of our own. The link cannot be
    // made twice, so the configuration is written once per object.
    if (!QFile::link(QString(kSystemServerBin) + "/daemon", root + "/bin/daemon")) {
        why = "cannot link the scheduler's helpers from " + std::string(kSystemServerBin);
        return false;
    }
    // FileDevice Yes permits the file: devices AddQueue sets up. The spool, cache, state and logs
    // all lie under root, so the system's own scheduler is not touched.
    const QByteArray files = "FileDevice Yes\n"
                             "ServerRoot " + root.toUtf8() + "\n"
                             "RequestRoot " + root.toUtf8() + "/spool\n"
                             "CacheDir " + root.toUtf8() + "/cache\n"
                             "StateDir " + root.toUtf8() + "/state\n"
                             "ServerBin " + root.toUtf8() + "/bin\n"
                             "DataDir /usr/share/cups\n"
                             "ErrorLog " + root.toUtf8() + "/log/error_log\n"
                             "AccessLog " + root.toUtf8() + "/log/access_log\n"
                             "PageLog " + root.toUtf8() + "/log/page_log\n";
    // Listening on a Unix socket alone opens no network port, and the access rules let lpadmin
    // work without a password. The log level must let INFO lines through, because CompletedJobs
    // depends on what the filter logs.
    const QByteArray server = "Listen " + QByteArray::fromStdString(SocketPath()) + "\n"
                              "LogLevel debug\n"
                              "Browsing No\n"
                              "WebInterface No\n"
                              "DefaultAuthType None\n"
                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                          | QFileDevice::ReadOther;
    if (!WriteText(root + "/cups-files.conf", files, readable) || !WriteText(root + "/cupsd.conf", server, readable)
        || !WriteText(root + "/bin/filter/passthrough", kPassThroughFilter, open)
        || !WriteText(root + "/ppd/passthrough.ppd", kPassThroughPpd, readable)) {
        why = "cannot write the scheduler's files into " + root.toStdString();
        return false;
    }
    return true;
}

bool PrivateCups::Start(std::string& why)
{
    const QString cupsd = FindTool("cupsd");
    if (cupsd.isEmpty() || FindTool("lpadmin").isEmpty() || FindTool("lpstat").isEmpty()) {
        why = "cupsd, lpadmin or lpstat is not installed";
        return false;
    }
    // Without cups-exec the scheduler could start and yet run no filter, so its absence is
    // reported here.
    if (!QFileInfo::exists(QString(kSystemServerBin) + "/daemon/cups-exec")) {
        why = std::string(kSystemServerBin) + "/daemon/cups-exec is missing";
        return false;
    }
    if (!m_dir.isValid()) {
        why = "cannot make a temporary folder";
        return false;
    }
    if (!WriteConfiguration(why))
        return false;

    // From here on the whole process uses this scheduler; a failure further down leaves it so
    // until the destructor runs.
    PointCupsHere();
    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so m_cupsd is the scheduler itself and can be watched
    // and terminated.
    m_cupsd.start(cupsd, {"-f", "-c", m_dir.filePath("cupsd.conf"), "-s", m_dir.filePath("cups-files.conf")});
    if (!m_cupsd.waitForStarted(60000)) {
        why = "cupsd does not start: " + m_cupsd.errorString().toStdString();
        return false;
    }
    if (!WaitUntilAnswering(15000)) {
        // The end of the log goes into the reason, since the log is removed with the folder.
        QFile log(m_dir.filePath("log/error_log"));
        log.open(QIODevice::ReadOnly);
        const QByteArray errors = log.readAll();
        why = "cupsd did not come up: " + m_cupsd.readAll().toStdString() + " "
              + errors.right(600).toStdString();
        return false;
    }
    return true;
}

void PrivateCups::PointCupsHere()
{
    // A second call, such as Start after PointAtNoScheduler, would save our own socket as the
    // previous server, and the destructor would then restore that.
    if (m_bPointed)
        return;
    m_bPointed = true;
    m_hadServer = qEnvironmentVariableIsSet("CUPS_SERVER");
    m_previousServer = qgetenv("CUPS_SERVER");
    qputenv("CUPS_SERVER", QByteArray::fromStdString(SocketPath()));
    ForgetCupsServer();
}

// While no cupsd has been started, nothing listens on the socket, so connections through libcups
// fail.
void PrivateCups::PointAtNoScheduler()
{
    PointCupsHere();
}

bool PrivateCups::WaitUntilAnswering(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Once cupsd is known to have ended, the rest of the time-out is not waited out.
        if (m_cupsd.state() == QProcess::NotRunning)
            return false;
        QString output;
        if (RunTool("lpstat", {"-r"}, &output) && output.contains("scheduler is running"))
            return true;
        QThread::msleep(100);
    }
    return false;
}

// True only when the tool ended normally with exit code 0. The output is filled in for a failing
// exit code too, but stays untouched when the tool cannot start or takes over a minute.
// CUPS_SERVER is set for the child alone.
bool PrivateCups::RunTool(const QString& program, const QStringList& arguments, QString* output) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CUPS_SERVER", QString::fromStdString(SocketPath()));
    tool.setProcessEnvironment(environment);
    tool.start(FindTool(program), arguments);
    if (!tool.waitForFinished(60000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(tool.readAllStandardOutput());
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

bool PrivateCups::AddQueue(const std::string& queue, int copiesDefault, std::string& why)
{
    const QString device = "file://" + QString::fromStdString(OutputOf(queue));
    // After -p, -E enables the queue and lets it accept jobs; placed before it, the option would
    // ask for encryption.
    if (!RunTool("lpadmin", {"-p", QString::fromStdString(queue), "-E", "-v", device, "-P",
                             m_dir.filePath("ppd/passthrough.ppd"), "-o",
                             "copies-default=" + QString::number(copiesDefault)})) {
        why = "lpadmin cannot add the queue " + queue;
        return false;
    }
    return true;
}

bool PrivateCups::RemoveQueue(const std::string& queue)
{
    return RunTool("lpadmin", {"-x", QString::fromStdString(queue)});
}

std::vector<std::string> PrivateCups::AllJobs(const std::string& queue) const
{
    QString listing;
    RunTool("lpstat", {"-W", "all", "-o", QString::fromStdString(queue)}, &listing);
    std::vector<std::string> jobs;
    // A line starts with the job's name, such as Farm-12, and the part before the first space is
    // kept. No output gives an empty list.
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts))
        jobs.push_back(line.section(' ', 0, 0).toStdString());
    return jobs;
}

std::vector<PrivateCups::Job> PrivateCups::CompletedJobs(const std::string& queue, size_t count, int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    // The line "[Job 3] farm-job queue=Farm id=3 copies=2 options=media=A4" yields 3, 2 and
    // "media=A4". The name is escaped so that a dot matches only a dot, and the space before id
    // keeps Farm from matching Farm2.
    const QRegularExpression line("\\] farm-job queue=" + QRegularExpression::escape(QString::fromStdString(queue))
                                  + " id=(\\d+) copies=(\\d+) options=(.*)$");
    std::vector<Job> jobs;
    do {
        QString completed;
        RunTool("lpstat", {"-W", "completed", "-o", QString::fromStdString(queue)}, &completed);
        // lpstat prints a line per job, so the line breaks count them. Once enough are complete,
        // every matching log entry is returned, which can be more than count.
        if (size_t(completed.count('\n')) >= count) {
            QFile log(m_dir.filePath("log/error_log"));
            log.open(QIODevice::ReadOnly);
            for (const QString& entry : QString::fromUtf8(log.readAll()).split('\n')) {
                const QRegularExpressionMatch match = line.match(entry);
                if (match.hasMatch())
                    jobs.push_back({match.captured(1).toStdString(), match.captured(2).toInt(),
                                    match.captured(3).toStdString()});
            }
            return jobs;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    // Reached only on time-out, with an empty list, because entries are added just before the
    // return inside the loop.
    return jobs;
}
