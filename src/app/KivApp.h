#pragma once
// The application object: the start-up order of the whole system and its shut-down.

#include "src/app/RecentFileList.h"
#include "src/controls/CmdTarget.h"

#include <QStringList>

#include <memory>

class CKivDoc;
class CMainFrame;

class CKivApp : public CCmdTarget {
public:
    // arguments: the command line, program name first.
    explicit CKivApp(QStringList arguments);
    ~CKivApp() override;
    CKivApp(const CKivApp&) = delete;
    CKivApp& operator=(const CKivApp&) = delete;

    // Builds and shows the frame with its panels; false ends the program before its loop.
    bool InitInstance();
    // Writes the standard profile settings back; the exit code.
    int ExitInstance();
    void OnAbout();

    CMainFrame* MainFrame() const { return m_frame.get(); }
    CKivDoc* Document() const { return m_doc.get(); }
    const CRecentFileList& RecentFiles() const { return m_recentFiles; }
    int PreviewPages() const { return m_previewPages; }

private:
    bool ProcessShellCommand();

    QStringList m_arguments;
    CRecentFileList m_recentFiles{4};
    int m_previewPages = 0;
    std::unique_ptr<CKivDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    bool m_ownBoxHandlers = false;
};
