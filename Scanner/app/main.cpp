#include "app/CScannerApp.h"

#include "BrokenPipe.h"
#include "CommandLine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    IgnoreBrokenPipes();
    // Taken before QApplication strips the options it knows.
    const std::string argumentText = CommandLineText(argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    theApp.InitInstance(argumentText);
    // Now, not with the application object: a process that gave SANE up ends without destructors.
    theApp.RemoveLockFile();
    return 0;
}
