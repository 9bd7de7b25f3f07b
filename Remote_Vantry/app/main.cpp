#include "app/CMobile_VantryApp.h"
#include "app/UpdateHandOver.h"
#include "settings/VantryNames.h"

#include "BrokenPipe.h"
#include "CommandLine.h"
#include "ExeDir.h"

#include <QApplication>

int main(int argc, char** argv)
{
    IgnoreBrokenPipes();
    const std::string commandLine = CommandLineText(argc, argv);
    // The pre-update instance shows nothing and reads no settings: no Qt application for it.
    if (commandLine == kPreUpdateOption)
        return PreUpdate(GetExeDirFsName()) ? 0 : 1;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    theApp.InitInstance(commandLine);
    return theApp.ExitCode();
}
