#pragma once
// The application's one top-level window: menu, accelerators, toolbar and status bar, and under
// the toolbar the stacked fixed-size panels. It creates and initialises the panels, drives the
// 250 ms refresh, asks the panels before it closes, and routes every command and enable/check
// query through the active panel, the document, its own forwarders and the application.

#include "src/app/CommandRouter.h"
#include "src/app/PanelKind.h"
#include "src/controls/CmdTarget.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QPointer>

#include <vector>

class CKivDoc;
class CKivView;
class CPanel;
class QLabel;
class QToolBar;

class CMainFrame : public QMainWindow, public CCmdTarget {
    Q_OBJECT
public:
    static constexpr int kInitialWidth = 750;
    static constexpr int kInitialHeight = 600;
    static constexpr int kStackedWidth = 730;
    static constexpr int kTimerMs = 250;

    // app is the last target of the command chain; doc the document the panels are views of.
    CMainFrame(CCmdTarget* app, CKivDoc* doc);
    ~CMainFrame() override;

    // Toolbar, status bar and menus; false when the frame cannot be built.
    bool Create();
    bool CreatePanels();
    void InitPanels();
    void OnViewAll();
    void RecalcLayout();
    void UpdateTitle(const char* name);

    CPanel* Panel(PanelKind kind) const;
    CKivView* View() const { return m_view; }
    CCmdTarget* ActiveViewTarget() const;
    QWidget* ActiveView() const { return m_activeView; }
    void SetActiveView(QWidget* view, CCmdTarget* target);
    bool IsTimerRunning() const { return m_timer.isActive(); }
    res::Id Arrangement() const { return m_arrangement; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QWidget* PanelArea() const { return m_panelArea; }

    // Routing.
    CCommandRouter& Router() { return *m_router; }
    // Runs a command synchronously through the chain; true when a target ran it.
    bool SendCommand(res::Id id) { return m_router->Route(id); }
    // Refreshes the enabled and checked state of every command now.
    void UpdateCommandUI() { m_router->UpdateAll(); }

    bool OnCmdMsg(res::Id id) override;
    bool OnUpdateCmdUI(CCmdUI& ui) override;
    bool HasCommand(res::Id id) const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    QMenu* createPopupMenu() override { return nullptr; }

private:
    std::vector<CCmdTarget*> Chain() const;
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    void HidePanels();
    void StackPanels();
    void RefreshPanels();
    void OnFocusChanged(QWidget* now);
    QPointer<CPanel>& PanelRef(PanelKind kind);

    QToolBar* m_toolBar = nullptr;
    std::vector<QPointer<CPanel>> m_shownPanels;
    res::Id m_arrangement = 0;
    QBasicTimer m_timer;
    QPointer<CPanel> m_viewer;
    QPointer<CPanel> m_tapedeck;
    QPointer<CPanel> m_ecl;
    bool m_panelsCreated = false;

    CCmdTarget* m_app;
    CKivDoc* m_doc;
    QWidget* m_panelArea = nullptr;
    CKivView* m_view = nullptr;
    QPointer<QWidget> m_activeView;
    CCmdTarget* m_activeTarget = nullptr;
    CCommandRouter* m_router = nullptr;
    bool m_closing = false;
};
