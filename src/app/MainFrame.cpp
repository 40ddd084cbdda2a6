/*
 * Builds the main window, stacks the panels in it, and steers commands, focus and closing. Menus,
 * accelerators and toolbar all take their actions from the router by command id, and commands
 * travel along Chain, where the frame's entry hands forwarded ids to the panel named in the
 * forward table. Create comes first, then CreatePanels, InitPanels and the view-all command, which
 * fills m_shownPanels and lays the panels out. From CreatePanels on, a timer refreshes the visible
 * panels and then the command states. Once m_closing is set, the chain shrinks to the application
 * alone.
 */
#include "src/app/MainFrame.h"

#include "platform/win/DebugOutput.h"
#include "src/app/FrameCommands.h"
#include "src/app/KivDoc.h"
#include "src/app/KivView.h"
#include "src/app/PanelRegistry.h"
#include "src/controls/Panel.h"
#include "src/res/Bitmaps.h"
#include "src/res/Strings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

#include <exception>

namespace {

const char* const kCaption = "Kivostream Pro";

// The prompt and the tooltip of a command's string.
std::pair<QString, QString> PromptAndTip(res::Id id)
{
    // An id without a string gives two empty texts.
    const auto text = res::LoadString(id);
    if (!text)
        return {};
    const QString s = QString::fromStdString(*text);
    // The text before the newline is the prompt and the rest the tooltip: "Opens a clip\nOpen"
    // gives "Opens a clip" and "Open". Without a newline it is all prompt.
    const int newline = s.indexOf(QLatin1Char('\n'));
    if (newline < 0)
        return {s, QString()};
    return {s.left(newline), s.mid(newline + 1)};
}

} // namespace

CMainFrame::CMainFrame(CCmdTarget* app, CKivDoc* doc) : m_app(app), m_doc(doc)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowIcon(QIcon(res::LoadBitmap(QStringLiteral("KIVOSTREAM"))));
    // Holds only until StackPanels fixes the frame to the size of its panels.
    setFixedSize(kInitialWidth, kInitialHeight);

    // The chain is passed as a function rather than a list, because the active view and m_closing
    // change while the program runs.
    m_router = new CCommandRouter(this, [this] { return Chain(); });
    m_panelArea = new QWidget(this);
    m_panelArea->setObjectName(QStringLiteral("panelArea"));
    setCentralWidget(m_panelArea);
    m_view = new CKivView(m_panelArea);
    // The placeholder view is the active target until OnViewAll picks the tapedeck or the focus
    // enters a panel.
    SetActiveView(m_view, m_view);

    OnCommand(res::ID_VIEW_ALL, [this] { OnViewAll(); });
    OnUpdate(res::ID_VIEW_ALL,
             [this](CCmdUI& ui) { ui.SetCheck(m_arrangement == res::ID_VIEW_ALL); });
    OnCommand(res::ID_VIEW_TOOLBAR, [this] {
        m_toolBar->setVisible(m_toolBar->isHidden());
        RecalcLayout();
    });
    OnUpdate(res::ID_VIEW_TOOLBAR,
             [this](CCmdUI& ui) { ui.SetCheck(m_toolBar && !m_toolBar->isHidden()); });
    OnCommand(res::ID_VIEW_STATUS_BAR, [this] {
        statusBar()->setVisible(statusBar()->isHidden());
        RecalcLayout();
    });
    OnUpdate(res::ID_VIEW_STATUS_BAR,
             [this](CCmdUI& ui) { ui.SetCheck(!statusBar()->isHidden()); });

    // This is how clicking or tabbing into a panel makes it the first target for commands.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CMainFrame::~CMainFrame()
{
    // Focus moves while the window is torn down; it must not reach this half-destroyed frame.
    disconnect(qApp, nullptr, this, nullptr);
    m_timer.stop();
    // The panels go with their parent; nothing may route to them from here on.
    m_activeTarget = nullptr;
}

bool CMainFrame::Create()
{
    // Menus come before the toolbar, because BuildToolBar keeps a status tip that is already set
    // and fills in only an empty one.
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    if (!m_toolBar || !statusBar())
        return false;
    // File output starts enabled.
    QAction* fileOutput = m_router->Action(res::ID_ENCODER_FILE_OUTPUT);
    fileOutput->setCheckable(true);
    fileOutput->setChecked(true);
    // No panel exists yet, so queries forwarded to a panel find none on this pass.
    m_router->UpdateAll();
    return true;
}

void CMainFrame::BuildMenus()
{
    for (const frame::Menu& popup : frame::MainMenu()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
        // Refreshed as the menu opens, so it does not show states left over from the last timer
        // tick.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandUI(); });
        for (const frame::MenuItem& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = m_router->Action(item.id);
            action->setText(QString::fromLatin1(item.text));
            action->setStatusTip(PromptAndTip(item.id).first);
            menu->addAction(action);
        }
    }
    for (const frame::Accelerator& accelerator : frame::Accelerators()) {
        QAction* action = m_router->Action(accelerator.id);
        action->setShortcuts(QList<QKeySequence>(accelerator.keys.begin(), accelerator.keys.end()));
        // A shortcut works only when its action belongs to a widget, so the action is added to the
        // frame itself and does not depend on being in a menu.
        addAction(action);
    }
    m_router->Action(res::ID_VIEW_TOOLBAR)->setCheckable(true);
    m_router->Action(res::ID_VIEW_STATUS_BAR)->setCheckable(true);
}

void CMainFrame::BuildToolBar()
{
    m_toolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    for (const frame::ToolButton& button : frame::ToolBar()) {
        if (button.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_router->Action(button.id);
        action->setIcon(res::LoadIcon(QString::fromLatin1(button.bitmap)));
        const auto [prompt, tip] = PromptAndTip(button.id);
        action->setToolTip(tip);
        // Empty only for a command that BuildMenus gave no prompt, such as one that is on the
        // toolbar but in no menu.
        if (action->statusTip().isEmpty())
            action->setStatusTip(prompt);
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Also catches the toolbar being shown or hidden by other means than its menu command, so the
    // frame's height keeps up.
    connect(m_toolBar, &QToolBar::visibilityChanged, this, [this] { RecalcLayout(); });
}

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusbar"));
    bar->setSizeGripEnabled(false);
    // The stretch of 1 gives this label all spare width, which keeps the indicators at the right
    // edge.
    bar->addWidget(new QLabel(QStringLiteral("Ready"), bar), 1);
    // Qt cannot read the lock keys' state, so the indicators stay dimmed as when a lock is off.
    for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setObjectName(QString::fromLatin1(indicator));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }
}

// --- panels ----------------------------------------------------------------------------------

QPointer<CPanel>& CMainFrame::PanelRef(PanelKind kind)
{
    // Returns the member itself so that CreatePanels can store into it. Any kind but Viewer and
    // Tapedeck selects m_ecl.
    return kind == PanelKind::Viewer ? m_viewer : kind == PanelKind::Tapedeck ? m_tapedeck : m_ecl;
}

// Null when the panel was never made or has since been destroyed, because the QPointer clears
// itself; callers have to test the result.
CPanel* CMainFrame::Panel(PanelKind kind) const
{
    return kind == PanelKind::Viewer ? m_viewer.data()
           : kind == PanelKind::Tapedeck ? m_tapedeck.data()
                                         : m_ecl.data();
}

// False when a factory returned null or something threw. A kind with no registered factory is
// passed over and does not count as a failure.
bool CMainFrame::CreatePanels()
{
    bool ok = true;
    for (PanelKind kind : kAllPanels) {
        const PanelFactory factory = RegisteredPanel(kind);
        if (!factory)
            continue;
        // A panel that cannot be made is left out; the others still come up.
        try {
            CPanel* panel = factory(m_panelArea);
            if (!panel) {
                ok = false;
                continue;
            }
            panel->setParent(m_panelArea);
            panel->setObjectName(QStringLiteral("panel%1").arg(PanelId(kind)));
            panel->hide();
            panel->setGeometry(QRect(QPoint(0, 0), panel->PanelSize()));
            // Stored before OnInitialUpdate, so the panel can already be found through Panel()
            // while that runs.
            PanelRef(kind) = panel;
            panel->OnInitialUpdate();
        } catch (const std::exception& e) {
            win::OutputDebugString(std::string("panel creation failed: ") + e.what());
            ok = false;
        } catch (...) {
            win::OutputDebugString("panel creation failed");
            ok = false;
        }
    }
    // Must be set before RecalcLayout, which does nothing without it. At start-up m_shownPanels is
    // still empty here, so StackPanels returns early and the first real layout comes with
    // OnViewAll.
    m_panelsCreated = true;
    RecalcLayout();
    m_timer.start(kTimerMs, this);
    return ok;
}

// A pass of its own after CreatePanels, so every panel that could be made exists before the first
// one starts up. A panel that throws is logged and the rest still start.
void CMainFrame::InitPanels()
{
    // The deck link first, then the clip list, then the encoder thread.
    for (PanelKind kind : {PanelKind::Tapedeck, PanelKind::Ecl, PanelKind::Viewer}) {
        CPanel* panel = Panel(kind);
        if (!panel)
            continue;
        try {
            panel->InitPanel();
        } catch (const std::exception& e) {
            win::OutputDebugString(std::string("panel start-up failed: ") + e.what());
        } catch (...) {
            win::OutputDebugString("panel start-up failed");
        }
    }
}

void CMainFrame::OnViewAll()
{
    // m_arrangement starts at 0, so the first call does the layout and later ones return here.
    if (m_arrangement == res::ID_VIEW_ALL)
        return;
    m_arrangement = res::ID_VIEW_ALL;
    HidePanels();
    // HidePanels has emptied the list; it is refilled in kAllPanels order, which becomes the order
    // from top to bottom.
    for (PanelKind kind : kAllPanels)
        if (CPanel* panel = Panel(kind))
            m_shownPanels.emplace_back(panel);
    StackPanels();
    for (PanelKind kind : kAllPanels)
        if (CPanel* panel = Panel(kind))
            panel->show();
    if (m_tapedeck)
        SetActiveView(m_tapedeck, m_tapedeck);
}

void CMainFrame::HidePanels()
{
    m_shownPanels.clear();
    // Focus inside the ecl panel is moved to the tapedeck first, because Qt would otherwise pick
    // the next widget itself when the focused one is hidden.
    QWidget* focus = QApplication::focusWidget();
    if (m_ecl && focus && m_ecl->isAncestorOf(focus) && m_tapedeck)
        m_tapedeck->setFocus(Qt::OtherFocusReason);
    // The tapedeck goes last, so it can hold the focus while the other two are hidden.
    for (PanelKind kind : {PanelKind::Ecl, PanelKind::Viewer, PanelKind::Tapedeck})
        if (CPanel* panel = Panel(kind))
            panel->hide();
}

void CMainFrame::StackPanels()
{
    // Pointers to destroyed panels are dropped here, which lets the loop below use each entry
    // without a null test.
    std::erase_if(m_shownPanels, [](const QPointer<CPanel>& p) { return p.isNull(); });
    if (m_shownPanels.empty())
        return;
    // Qt's bars do not overlap the panels' borders, so the panels sit flush from the top of the
    // panel area and the frame is exactly as high as its menu, bars and panels.
    int total = menuBar()->sizeHint().height();
    // Tested with isHidden because isVisible is false for any child while the frame itself is not
    // shown, as during the first layout at start-up.
    if (m_toolBar && !m_toolBar->isHidden())
        total += m_toolBar->sizeHint().height();
    if (!statusBar()->isHidden())
        total += statusBar()->sizeHint().height();
    int y = 0;
    // Each panel starts where the one above it ends. Heights of 100, 150 and 200 give tops of 0,
    // 100 and 250 and leave y at 450; with bars and menu adding up to 70, the frame becomes 520
    // high.
    for (const QPointer<CPanel>& panel : m_shownPanels) {
        panel->setGeometry(0, y, panel->PanelSize().width(), panel->PanelSize().height());
        panel->raise();
        panel->show();
        y += panel->PanelSize().height();
    }
    total += y;
    m_panelArea->setFixedSize(kStackedWidth, y);
    // Replaces the constructor's fixed size; as minimum and maximum are equal, the user cannot
    // resize the frame.
    setFixedSize(kStackedWidth, total);
}

void CMainFrame::RecalcLayout()
{
    // The toolbar and status bar can change before the panels exist, and there is nothing to stack
    // then.
    if (m_panelsCreated)
        StackPanels();
}

// A null name gives the bare caption; otherwise the name follows a dash, decoded from the system's
// local 8-bit encoding.
void CMainFrame::UpdateTitle(const char* name)
{
    QString caption = QString::fromLatin1(kCaption);
    if (name)
        caption += QStringLiteral(" - ") + QString::fromLocal8Bit(name);
    setWindowTitle(caption);
}

// --- timer and close -------------------------------------------------------------------------

void CMainFrame::timerEvent(QTimerEvent* event)
{
    // Timers with another id belong to the base class and are passed on to it.
    if (event->timerId() == m_timer.timerId()) {
        RefreshPanels();
        // The commands' enabled states follow on the same tick: a timer of their own would wake
        // an idle program once more every fifth of a second.
        UpdateCommandUI();
    } else
        QMainWindow::timerEvent(event);
}

// Hidden panels are skipped, and the ecl panel takes no part in the refresh. Both calls share one
// try, so if the tapedeck throws, the viewer also waits for the next tick.
void CMainFrame::RefreshPanels()
{
    try {
        if (m_tapedeck && m_tapedeck->isVisible())
            m_tapedeck->UpdateFromTimer();
        if (m_viewer && m_viewer->isVisible())
            m_viewer->UpdateFromTimer();
    } catch (...) {
        // A failed refresh is skipped; the next tick tries again.
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Refused from the start, so each early return below leaves the window open; the event is
    // accepted only after both CanClose questions are passed.
    event->ignore();
    // A further close event after the decision is accepted without asking the panels again.
    if (m_closing) {
        event->accept();
        return;
    }
    try {
        // A field being edited in a panel loses the focus and commits.
        setFocus(Qt::OtherFocusReason);
        if (m_viewer && !m_viewer->CanClose())
            return;
        // The clip list's save offer comes before anything closes, so a failed save keeps the
        // whole program as it was.
        if (m_ecl && !m_ecl->CanClose())
            return;
        // Stopped before any panel closes, so no refresh reaches a panel that is going.
        m_timer.stop();
        // Set before the panels close: from here OnFocusChanged ignores focus moves and Chain
        // leaves the panels out, so no command reaches one that is closing.
        m_closing = true;
        if (m_viewer)
            m_viewer->close();
        if (m_ecl)
            m_ecl->close();
        event->accept();
        // The program ends with its main window, whatever other top-level windows (the decoder's
        // monitor, a detached preview) are still open.
        QCoreApplication::quit();
    } catch (...) {
        // The close is abandoned; the application stays open.
        event->ignore();
    }
}

// --- routing ---------------------------------------------------------------------------------

void CMainFrame::SetActiveView(QWidget* view, CCmdTarget* target)
{
    m_activeView = view;
    m_activeTarget = target;
}

CCmdTarget* CMainFrame::ActiveViewTarget() const
{
    // The target is a bare pointer that cannot tell when its object is gone. The widget's QPointer
    // stands in for that check, so SetActiveView must be given a widget and target that live and
    // die together.
    return m_activeView ? m_activeTarget : nullptr;
}

void CMainFrame::OnFocusChanged(QWidget* now)
{
    // A null widget means that no widget of the program has the focus. The last active panel then
    // stays the target, as it does when the focus goes to a widget outside the panels.
    if (!now || m_closing)
        return;
    for (PanelKind kind : kAllPanels) {
        CPanel* panel = Panel(kind);
        // isAncestorOf does not count the widget itself, hence the separate comparison.
        if (panel && (panel == now || panel->isAncestorOf(now))) {
            SetActiveView(panel, panel);
            return;
        }
    }
}

std::vector<CCmdTarget*> CMainFrame::Chain() const
{
    if (m_closing)
        return {m_app};
    // The active view comes first, so a panel's handler takes precedence over the frame's. Its
    // entry is null once the active widget has been destroyed.
    return {ActiveViewTarget(), m_doc, const_cast<CMainFrame*>(this), m_app};
}

// The frame's own handlers come first, then the forward table, which reaches the owning panel
// whether or not it is active. A missing panel counts as not handled.
bool CMainFrame::OnCmdMsg(res::Id id)
{
    if (CCmdTarget::OnCmdMsg(id))
        return true;
    const frame::Forward* forward = frame::FindForward(id);
    if (!forward || !forward->command)
        return false;
    CPanel* panel = Panel(forward->panel);
    return panel && panel->OnCmdMsg(id);
}

bool CMainFrame::OnUpdateCmdUI(CCmdUI& ui)
{
    if (CCmdTarget::OnUpdateCmdUI(ui))
        return true;
    const frame::Forward* forward = frame::FindForward(ui.Id());
    // The table holds separate flags for command and query, so an id may have one forwarded
    // without the other.
    if (!forward || !forward->update)
        return false;
    CPanel* panel = Panel(forward->panel);
    return panel && panel->OnUpdateCmdUI(ui);
}

// Runs nothing, but follows the same steps as OnCmdMsg. The two must change together, or a command
// could be reported as available that the frame would not run.
bool CMainFrame::HasCommand(res::Id id) const
{
    if (CCmdTarget::HasCommand(id))
        return true;
    const frame::Forward* forward = frame::FindForward(id);
    if (!forward || !forward->command)
        return false;
    const CPanel* panel = Panel(forward->panel);
    return panel && panel->HasCommand(id);
}
