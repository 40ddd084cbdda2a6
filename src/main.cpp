// Kivostream Pro: the MPEG encoding station.

#include "src/app/KivApp.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivostream Pro"));
    CKivApp app(QApplication::arguments());
    if (!app.InitInstance())
        return 1;
    const int code = QApplication::exec();
    const int exitCode = app.ExitInstance();
    return code != 0 ? code : exitCode;
}
