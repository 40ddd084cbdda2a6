// The yardstick of the start-up bench: a bare Qt main window with a menu bar, started and shown
// the way the program starts and shows its main frame.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare Main Window"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
    window.resize(640, 480);
    window.show();
    return QApplication::exec();
}
