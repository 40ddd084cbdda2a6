/*
 * Starts the program and shuts it down. InitInstance sets up style, resources, box handlers and
 * profile values, has ProcessShellCommand make the document and frame, and then brings up the
 * panels; ExitInstance writes the profile back. The document is made before the frame and
 * destroyed after it, because the frame holds a bare pointer to it.
 */
#include "src/app/KivApp.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"
#include "src/app/AboutDlg.h"
#include "src/app/AppStyle.h"
#include "src/app/GuiBoxes.h"
#include "src/app/KivDoc.h"
#include "src/app/KivView.h"
#include "src/app/MainFrame.h"
#include "src/res/Bitmaps.h"

#include <QApplication>
#include <QFileInfo>

namespace {
const char* const kSettings = "Settings";
const char* const kPreviewPages = "PreviewPages";
} // namespace

CKivApp::CKivApp(QStringList arguments) : m_arguments(std::move(arguments))
{
    OnCommand(res::ID_APP_ABOUT, [this] { OnAbout(); });
    // Exit takes the same path as the close box, so the frame's closeEvent can still refuse.
    OnCommand(res::ID_APP_EXIT, [this] {
        if (m_frame)
            m_frame->close();
    });
}

CKivApp::~CKivApp()
{
    // The frame first: its panels may still reach the document while they go.
    m_frame.reset();
    m_doc.reset();
    if (m_ownBoxHandlers)
        gui::RemoveBoxHandlers();
}

bool CKivApp::InitInstance()
{
    QApplication::setStyle(new CAppStyle);
    res::InitResources();
    m_ownBoxHandlers = gui::InstallBoxHandlers();

    // Standard profile settings, with a recent-file list of four.
    m_recentFiles.ReadList();
    m_previewPages = win::GetProfileInt(kSettings, kPreviewPages, 0);

    // The document names no file type, so there is nothing to register with the desktop.
    if (!ProcessShellCommand())
        return false;

    // CreatePanels must come first, since the steps after it work on the panels it made; the frame
    // is shown last, already laid out.
    m_frame->View()->hide();
    m_frame->CreatePanels();
    m_frame->InitPanels();
    m_frame->SendCommand(res::ID_VIEW_ALL);
    m_frame->UpdateTitle(nullptr);
    m_frame->show();
    return true;
}

bool CKivApp::ProcessShellCommand()
{
    m_doc = std::make_unique<CKivDoc>();
    m_frame = std::make_unique<CMainFrame>(this, m_doc.get());
    if (!m_frame->Create()) {
        m_frame.reset();
        return false;
    }
    QString file;
    // The first argument after the program name without a leading dash is the file; later ones are
    // ignored.
    for (int i = 1; i < m_arguments.size(); ++i) {
        if (!m_arguments[i].startsWith(QLatin1Char('-'))) {
            file = m_arguments[i];
            break;
        }
    }
    if (file.isEmpty())
        return m_doc->OnNewDocument();
    if (!m_doc->OnOpenDocument(file)) {
        win::MessageBox("Cannot open the file \"" + file.toStdString() + "\".", "Kivostream Pro",
                        win::MB_OK | win::MB_ICONERROR);
        m_frame.reset();
        return false;
    }
    // Stored as an absolute path, so the entry still holds from another working directory.
    m_recentFiles.Add(QFileInfo(file).absoluteFilePath().toStdString());
    return true;
}

int CKivApp::ExitInstance()
{
    m_recentFiles.WriteList();
    // Zero is also the default for a missing entry, so it is not written.
    if (m_previewPages != 0)
        win::WriteProfileInt(kSettings, kPreviewPages, m_previewPages);
    return 0;
}

void CKivApp::OnAbout()
{
    CAboutDlg dialog(m_frame.get());
    dialog.exec();
}
