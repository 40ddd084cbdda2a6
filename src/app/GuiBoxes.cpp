/*
 * Answers the win layer's message-box, beep and file-dialog requests with Qt dialogs.
 * InstallBoxHandlers registers ShowBox and ShowFileDialog with that layer and creates a window
 * that runs closures sent to it. Both functions wrap their work in a closure for OnGuiThread,
 * which runs it in place on the GUI thread, or else sends it to that window and waits for the
 * result. The window's handle is shared through an atomic; while it is zero, a blocking Qt call
 * carries the closure instead.
 */
#include "src/app/GuiBoxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>
#include <QThread>

#include "platform/win/Window.h"

#include <atomic>
#include <functional>
#include <memory>

namespace gui {

namespace {

// The closure travels as the message's payload, so both message parameters stay zero. The window
// answers 1 to this message and 0 to others, which tells the sender whether its closure ran.
constexpr win::UINT kRunOnGuiThread = win::WM_USER + 0x7F0;

// A window of the GUI thread that runs requests from other threads.
std::unique_ptr<win::Window>& GuiWindow()
{
    static std::unique_ptr<win::Window> window;
    return window;
}
// Asking threads read only this handle; the window object itself is touched just by
// InstallBoxHandlers and RemoveBoxHandlers.
std::atomic<win::HWND> g_guiWindow{0};

// Blocks until fn has run, which is why fn and result can be captured by reference. Result must be
// default-constructible and assignable, so it cannot be void.
template <typename Result, typename Fn>
Result OnGuiThread(Fn fn)
{
    // On the GUI thread itself fn must run in place: a blocking queued call to one's own thread
    // would deadlock.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    Result result{};
    // Carried by the message layer rather than a Qt queued call: a GUI thread that is itself
    // waiting in SendMessage on the asking thread still serves it, so the two cannot deadlock.
    const std::function<void()> call = [&result, &fn] { result = fn(); };
    // A nonzero answer means the closure ran and result is set. With no window or a zero answer
    // the Qt call below takes over.
    if (const win::HWND hwnd = g_guiWindow.load(); hwnd && win::SendMessage(hwnd, kRunOnGuiThread, 0, 0, call))
        return result;
    QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
    return result;
}

// Types not listed, MB_OK among them, get a lone Ok button.
QMessageBox::StandardButtons Buttons(win::UINT type)
{
    switch (type & win::MB_TYPEMASK) {
    case win::MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case win::MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case win::MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case win::MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

// The mask keeps only the icon bits, so MB_YESNO | MB_ICONERROR gives Critical and never reaches
// the second switch.
QMessageBox::Icon Icon(win::UINT type)
{
    switch (type & 0xF0) {
    case win::MB_ICONERROR: return QMessageBox::Critical;
    case win::MB_ICONQUESTION: return QMessageBox::Question;
    case win::MB_ICONWARNING: return QMessageBox::Warning;
    case win::MB_ICONINFORMATION: return QMessageBox::Information;
    default: break;
    }
    // No icon asked for: the one its buttons imply, a question for a choice, else a notice.
    switch (type & win::MB_TYPEMASK) {
    case win::MB_YESNO:
    case win::MB_YESNOCANCEL:
    case win::MB_OKCANCEL: return QMessageBox::Question;
    case win::MB_RETRYCANCEL: return QMessageBox::Warning;
    default: return QMessageBox::Information;
    }
}

int Answer(int button)
{
    switch (button) {
    case QMessageBox::Ok: return win::IDOK;
    case QMessageBox::Yes: return win::IDYES;
    case QMessageBox::No: return win::IDNO;
    case QMessageBox::Retry: return win::IDRETRY;
    default: return win::IDCANCEL;
    }
}

// Lists the box's buttons in a fixed order and takes the second for MB_DEFBUTTON2, else the first.
// MB_YESNO | MB_DEFBUTTON2 lists Yes, No and gives No; MB_OK | MB_DEFBUTTON2 has no second entry
// and falls back to Ok.
QMessageBox::StandardButton DefaultButton(win::UINT type)
{
    const QMessageBox::StandardButtons buttons = Buttons(type);
    QList<QMessageBox::StandardButton> order;
    for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No, QMessageBox::Retry,
                   QMessageBox::Cancel})
        if (buttons & b)
            order.push_back(b);
    const int index = (type & win::MB_DEFBUTTON2) ? 1 : 0;
    return order.value(index, order.value(0));
}

} // namespace

// The top-level widget of the box's owner when the owner is a window of this thread inside a
// widget, else the active window.
QWidget* BoxParent(win::HWND owner)
{
    for (QObject* o = owner ? win::WindowObject(owner) : nullptr; o; o = o->parent())
        if (auto* widget = qobject_cast<QWidget*>(o))
            return widget->window();
    return QApplication::activeWindow();
}

int ShowBox(const win::BoxRequest& request)
{
    if (request.kind == win::BoxRequest::Kind::Beep) {
        // A beep has no answer; the 0 is there because OnGuiThread needs a value to return.
        OnGuiThread<int>([] {
            QApplication::beep();
            return 0;
        });
        return 0;
    }
    return OnGuiThread<int>([&request] {
        QMessageBox box(Icon(request.type), QString::fromStdString(request.caption),
                        QString::fromStdString(request.text), Buttons(request.type),
                        BoxParent(request.owner));
        box.setDefaultButton(DefaultButton(request.type));
        // A box without Cancel closes (Escape, close box) with its only or default button.
        if (!(Buttons(request.type) & QMessageBox::Cancel))
            box.setEscapeButton(box.button(DefaultButton(request.type)));
        // exec runs a nested event loop, so the GUI thread goes on handling timers and messages
        // while the box is open.
        const int pressed = box.exec();
        return Answer(pressed);
    });
}

// Takes the parts in pairs of name and patterns. "Images (*.a)|*.a;*.b|All|*.*||" splits into six
// parts, the last pair is empty and skipped, and the result is "Images (*.a *.b);;All (*.*)".
QString QtFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList filters;
    // A last part without a partner is dropped, such as the empty one after a single closing bar.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (name.isEmpty() && patterns.isEmpty())
            continue;
        // The name's own pattern text is cut off, or it would show twice once the patterns are
        // appended.
        const int paren = name.indexOf(QLatin1Char('('));
        if (paren >= 0)
            name = name.left(paren).trimmed();
        QString qtPatterns = patterns;
        qtPatterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The two-argument arg fills both places in one pass, so a percent sign and digit inside
        // the name is not taken for a placeholder.
        filters << QStringLiteral("%1 (%2)").arg(name, qtPatterns);
    }
    return filters.join(QStringLiteral(";;"));
}

// Gives nullopt when the dialog is cancelled or nothing is selected, else the first selected path
// as UTF-8.
std::optional<std::string> ShowFileDialog(const win::FileDialogRequest& request)
{
    return OnGuiThread<std::optional<std::string>>([&request]() -> std::optional<std::string> {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title));
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (!request.overwritePrompt)
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (!request.defaultExtension.empty())
            dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
        const QString filter = QtFilter(request.filter);
        if (!filter.isEmpty())
            dialog.setNameFilters(filter.split(QStringLiteral(";;")));
        if (!request.initialPath.empty()) {
            const QFileInfo info(QString::fromStdString(request.initialPath));
            // A folder is opened with no file preselected. Any other path, even of a file that
            // does not exist yet, opens its folder and preselects its name.
            if (info.isDir()) {
                dialog.setDirectory(info.absoluteFilePath());
            } else {
                dialog.setDirectory(info.absolutePath());
                dialog.selectFile(info.fileName());
            }
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first().toStdString();
    });
}

bool InstallBoxHandlers()
{
    // Setting a handler returns the one it replaces, so an earlier handler is found by swapping
    // and then put back.
    win::BoxHandler previousBox = win::SetBoxHandler(ShowBox);
    if (previousBox) {
        win::SetBoxHandler(std::move(previousBox));
        return false;
    }
    win::FileDialogHandler previousDialog = win::SetFileDialogHandler(ShowFileDialog);
    if (previousDialog) {
        // The box handler was free but this one was not; both changes are undone, so the two are
        // installed together or not at all.
        win::SetFileDialogHandler(std::move(previousDialog));
        win::SetBoxHandler({});
        return false;
    }
    if (!GuiWindow()) {
        GuiWindow() = std::make_unique<win::Window>([](const win::Message& msg) -> win::LRESULT {
            if (msg.message != kRunOnGuiThread)
                return 0;
            std::any_cast<const std::function<void()>&>(msg.payload)();
            return 1;
        });
        // Published only once the window exists, so a thread that reads a nonzero handle has a
        // window to send to.
        g_guiWindow = GuiWindow()->Handle();
    }
    return true;
}

void RemoveBoxHandlers()
{
    // Cleared before the window goes, so later requests take the Qt call instead.
    g_guiWindow = 0;
    GuiWindow().reset();
    win::SetBoxHandler({});
    win::SetFileDialogHandler({});
}

} // namespace gui
