/*
 * Hosts the property sheet with its ECL table and the toolbar, and turns commands and posted
 * messages into calls on them. OnInitialUpdate must run first, as it creates the sheet and takes
 * the table from it; InitEclPanel then opens the last list and connects the table to the panel.
 * Commands registered in the constructor pass through RegisterCommands, where each gets a handler
 * and a rule for when it is enabled. Edits still pending on a parameter page are stored before
 * saving, closing or applying settings. Table and encoder events arrive in OnMessage, which
 * switches the grid between its editing and encoding styles and keeps the sheet in step.
 */
#include "src/ecl_views/PanelECL.h"

#include "src/app/MainFrame.h"
#include "src/ecl/ECLTable.h"
#include "src/ecl/EclColumnDlg.h"
#include "src/ecl/EclEngineMessages.h"
#include "src/ecl/EclMessages.h"
#include "src/ecl_views/ECLPropertySheet.h"
#include "src/ecl_views/EclToolBar.h"
#include "src/ecl_views/PageEcl.h"
#include "src/encoder/Encoder.h"
#include "src/encoder/EncoderThreadMessages.h"
#include "src/res/Strings.h"

#include "platform/grid/DataTblDefs.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QToolBar>

#include <algorithm>

namespace {

// The sizes are fixed: the sheet is 210 high, and the toolbar takes the 50 pixels from 225 down.
constexpr QRect kSheetRect(CECLPropertySheet::kLeft, CECLPropertySheet::kTop, 690, 210);
constexpr QRect kToolBarRect(2, 225, 700, 50);

} // namespace

// The message window exists from the start, before there is a sheet or a table, so the message
// handlers have to check for both.
CPanelECL::CPanelECL(QWidget* parent)
    : CPanel(parent),
      m_window(std::make_unique<win::Window>([this](const win::Message& m) { return OnMessage(m); }))
{
    SetPanelSize(kWidth, kHeight);
    BuildToolBar();
    RegisterCommands();
}

CPanelECL::~CPanelECL()
{
    // Messages still queued for the panel go nowhere once it is being destroyed.
    m_window.reset();
    // The table came from the sheet, so this pointer is dropped before the sheet is deleted and
    // code that runs during the deletion finds no table.
    m_table = nullptr;
    delete m_sheet;
    m_sheet = nullptr;
    delete m_toolBar;
    m_toolBar = nullptr;
}

void CPanelECL::BuildToolBar()
{
    m_toolBar = BuildPanelToolBar(QStringLiteral("eclToolBar"), 32, QStringLiteral("ecl"),
                                  EclToolBarButtons(), EclButtonIcon, kToolBarRect);
    // Fly-by help: the command's prompt on the status bar.
    for (QAction* action : m_toolBar->actions()) {
        // An action without a command, such as a separator, gives id 0 and gets no status text.
        const res::Id id = action->data().toUInt();
        // Only the part before the line break is shown: "Save the list\nSave" gives "Save the
        // list". Without a break, find returns npos and the whole text is used.
        if (const auto text = id ? res::LoadString(id) : std::nullopt)
            action->setStatusTip(QString::fromStdString(text->substr(0, text->find('\n'))));
    }
}

// --- set-up ----------------------------------------------------------------------------------

void CPanelECL::OnInitialUpdate()
{
    // A second call does nothing, so the sheet, the labels and the title sink are created once.
    if (m_sheet)
        return;
    m_sheet = new CECLPropertySheet(this);
    m_sheet->setGeometry(kSheetRect);
    // Without a grid the panel stays up with a sheet that does nothing.
    m_sheet->Create();
    m_sheet->show();
    // Must follow Create. Later code tests both for a null table and for a table whose window
    // handle is 0, which are separate cases.
    m_table = m_sheet->GetTable();

    QFont small = font();
    small.setPointSize(8);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("eclTitle"));
    m_title->setFont(small);
    m_title->setGeometry(12, 0, 400, 13);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("eclRowCounter"));
    m_counter->setFont(small);
    m_counter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The left edge is counted back from kCounterRight by the label's width of 100, so the
    // right-aligned text ends at that position however long it is.
    m_counter->setGeometry(kCounterRight - 100, kCounterTop - 13, 100, 16);
    m_title->show();
    m_counter->show();
    // Both labels are lifted above the sheet, which is a sibling created before them.
    m_title->raise();
    m_counter->raise();

    if (m_table)
        m_table->File().SetTitleSink([this](const std::string& title) {
            if (m_title)
                m_title->setText(QString::fromLocal8Bit(title.c_str()));
        });

    // Under the main frame the toolbar's buttons take their enabled state from its queries.
    if (CMainFrame* frame = Frame())
        for (QAction* action : m_toolBar->actions())
            if (const res::Id id = action->data().toUInt())
                frame->Router().TrackAction(id, action);
    UpdateRowCounter();
}

// The list is opened before the sheet takes up the table and before the panel is named as the
// receiver of the table's messages, so the counter is brought up to date by hand at the end.
void CPanelECL::InitEclPanel()
{
    OpenLastEcl();
    if (!m_sheet || !m_table)
        return;
    m_sheet->SetTable();
    m_table->SetNotifyWnd(GetMessageWindow());
    UpdateRowCounter();
}

void CPanelECL::OpenLastEcl()
{
    if (m_table)
        m_table->OpenLastEcl();
}

// The pointer is kept for IsEncoderBusy and handed on to an existing sheet; the panel does not
// delete it.
void CPanelECL::SetEncoder(CEncoder* encoder)
{
    m_encoder = encoder;
    if (m_sheet)
        m_sheet->SetEncoder(encoder);
}

// The pending edit is stored first so that it is part of what gets saved. A failed save returns
// false and leaves the file open, so no changes are dropped.
bool CPanelECL::SaveAndCloseEcl()
{
    if (!m_table)
        return false;
    CommitPendingEdit();
    if (!m_table->SaveEcl())
        return false;
    m_table->File().Close();
    return true;
}

std::string CPanelECL::GetEclFileName() const
{
    return m_table ? m_table->File().GetPath() : std::string();
}

IClipRecordSource* CPanelECL::GetClipRecordSource()
{
    return m_table;
}

void CPanelECL::GetToolTipExtra(res::Id id, std::string& extra)
{
    // Cleared before the test so that a command without extra text does not show what the caller
    // had in the string.
    extra.clear();
    if (id == res::ID_APPLY_DEFAULT_SETTINGS && m_table)
        extra = m_table->GetTemplateTitle();
}

// --- display ---------------------------------------------------------------------------------

void CPanelECL::UpdateRowCounter()
{
    if (!m_counter)
        return;
    unsigned long n = 0, k = 0;
    if (m_table && m_table->GetSafeHwnd() != 0) {
        n = static_cast<unsigned long>(m_table->GetRowCountSafe());
        // A negative row number counts as 0, and the limit below keeps the position within the
        // list: row 5 of a list now 3 long reads "3 of 3", and no current row reads "0 of 3".
        k = static_cast<unsigned long>(std::max(m_table->GetCurrentRowNumber(), 0));
    }
    k = std::min(k, n);
    m_counter->setText(QString::asprintf("%lu of %lu", k, n));
}

QString CPanelECL::RowCounterText() const
{
    return m_counter ? m_counter->text() : QString();
}

QString CPanelECL::TitleText() const
{
    return m_title ? m_title->text() : QString();
}

// --- queries ---------------------------------------------------------------------------------

CMainFrame* CPanelECL::Frame() const
{
    // Null when the top-level window is not the main frame, for example when the panel stands
    // alone.
    return qobject_cast<CMainFrame*>(window());
}

bool CPanelECL::IsEncoderBusy() const
{
    // No encoder counts as not busy, so the list can be edited without one.
    return m_encoder && m_encoder->IsBusy();
}

bool CPanelECL::HasRows() const
{
    return m_table && m_table->GetRowCountSafe() > 0;
}

bool CPanelECL::IsTapedeckVisible() const
{
    const CMainFrame* frame = Frame();
    const CPanel* deck = frame ? frame->Panel(PanelKind::Tapedeck) : nullptr;
    return deck && deck->isVisible();
}

void CPanelECL::CommitPendingEdit()
{
    if (!m_sheet)
        return;
    // The values go to the row the page was loaded from, which the page itself remembers, and not
    // to whatever row the grid is on now. A sheet with no active parameter page has nothing to
    // store.
    if (CPageEcl* page = m_sheet->ActiveParameterPage())
        page->StoreRow(page->GetRow());
}

void CPanelECL::FocusToTable()
{
    // Stores the edit before the focus moves; FocusToPanel keeps the same order.
    CommitPendingEdit();
    if (m_table)
        m_table->SetFocus();
}

void CPanelECL::FocusToPanel()
{
    CommitPendingEdit();
    setFocus(Qt::OtherFocusReason);
}

// --- commands --------------------------------------------------------------------------------

void CPanelECL::RegisterCommands()
{
    using namespace res;
    // The rules build on one another and are copied into the stored handlers, since they are used
    // long after this method returns. They are evaluated at each query, so they follow the state
    // of that moment.
    const auto idle = [this] { return !IsEncoderBusy(); };
    const auto shownIdle = [this, idle] { return isVisible() && idle(); };
    const auto tableIdle = [this, idle] { return m_table && idle(); };
    // tableIdle comes first and stops the test when there is no table.
    const auto rowsIdle = [this, tableIdle] { return tableIdle() && HasRows(); };
    // Wraps the commands that can change the number of rows or the current row, so that the
    // counter is refreshed after each of them.
    const auto counted = [this](void (CPanelECL::*command)()) {
        return [this, command] {
            (this->*command)();
            UpdateRowCounter();
        };
    };
    const auto when = [](auto rule) { return [rule](CCmdUI& ui) { ui.Enable(rule()); }; };

    OnCommand(ID_ECL_NEW, counted(&CPanelECL::OnEclNew));
    OnUpdate(ID_ECL_NEW, when(shownIdle));
    OnCommand(ID_ECL_OPEN, counted(&CPanelECL::OnEclOpen));
    OnUpdate(ID_ECL_OPEN, when(shownIdle));
    // Saving changes neither the rows nor the position, so it goes without the counter wrapper.
    OnCommand(ID_ECL_SAVE, [this] { OnEclSave(); });
    OnUpdate(ID_ECL_SAVE, when(shownIdle));
    OnCommand(ID_ECL_SAVE_AS, [this] { OnEclSaveAs(); });
    OnUpdate(ID_ECL_SAVE_AS, when(shownIdle));

    OnCommand(ID_ECL_NEW_DEFAULT, [this] { if (m_table) m_table->NewDefault(); });
    OnCommand(ID_ECL_OPEN_DEFAULT, [this] { if (m_table) m_table->OpenDefault(); });
    OnCommand(ID_ECL_SAVE_DEFAULT, [this] { if (m_table) m_table->SaveDefault(); });
    OnCommand(ID_ECL_SAVE_DEFAULT_AS, [this] { if (m_table) m_table->SaveDefaultAs(); });
    // These depend on the encoder alone, so they can be enabled without a table; that is why their
    // handlers test for one themselves.
    for (Id id : {ID_ECL_NEW_DEFAULT, ID_ECL_OPEN_DEFAULT, ID_ECL_SAVE_DEFAULT, ID_ECL_SAVE_DEFAULT_AS})
        OnUpdate(id, when(idle));

    OnCommand(ID_EDIT_UNDO, counted(&CPanelECL::OnUndo));
    // tableIdle has to stand first, because it guards the use of m_table after it. The table is
    // given no UI object and only its answer is used.
    OnUpdate(ID_EDIT_UNDO, when([this, tableIdle] { return tableIdle() && m_table->OnUpdateUndo(nullptr); }));
    OnCommand(ID_EDIT_REDO, counted(&CPanelECL::OnRedo));
    OnUpdate(ID_EDIT_REDO, when([this, tableIdle] { return tableIdle() && m_table->OnUpdateRedo(nullptr); }));
    // Calls the table directly and not a panel method, so the counter wrapper does not fit and the
    // refresh is written out, as for paste.
    OnCommand(ID_EDIT_CUT, [this] {
        if (m_table)
            m_table->Cut();
        UpdateRowCounter();
    });
    OnUpdate(ID_EDIT_CUT, when([this, tableIdle] { return tableIdle() && m_table->OnUpdateCut(nullptr); }));
    OnCommand(ID_EDIT_COPY, [this] { if (m_table) m_table->Copy(); });
    OnUpdate(ID_EDIT_COPY, when([this, tableIdle] { return tableIdle() && m_table->OnUpdateCopy(nullptr); }));
    OnCommand(ID_EDIT_PASTE, [this] {
        if (m_table)
            m_table->Paste();
        UpdateRowCounter();
    });
    OnUpdate(ID_EDIT_PASTE, when([this, tableIdle] { return tableIdle() && m_table->OnUpdatePaste(nullptr); }));

    OnCommand(ID_COLUMN_CONFIGURATION, [this] { OnColumnConfiguration(); });
    OnUpdate(ID_COLUMN_CONFIGURATION, when(idle));

    OnCommand(ID_NEW_OUTPUT_FILE, counted(&CPanelECL::OnNewOutputFile));
    OnUpdate(ID_NEW_OUTPUT_FILE, when(tableIdle));
    OnCommand(ID_APPEND_CLIP, counted(&CPanelECL::OnAppendClip));
    OnUpdate(ID_APPEND_CLIP, when(rowsIdle));
    OnCommand(ID_INSERT_APPEND, counted(&CPanelECL::OnInsertAppend));
    OnUpdate(ID_INSERT_APPEND, when(rowsIdle));
    OnCommand(ID_DELETE_ROW, counted(&CPanelECL::OnDeleteRow));
    OnUpdate(ID_DELETE_ROW, when([this, tableIdle] { return tableIdle() && m_table->GetSelCount() > 0; }));
    OnCommand(ID_APPLY_VTR_SETTINGS, [this] { OnApplyVtrSettings(); });
    OnUpdate(ID_APPLY_VTR_SETTINGS, when([this, rowsIdle] { return IsTapedeckVisible() && rowsIdle(); }));

    using RowMove = void (*)(CECLPropertySheet&);
    // Lambdas that capture nothing convert to plain function pointers, which lets the four moves
    // share one table and one handler.
    const std::pair<Id, RowMove> rows[] = {
        {ID_GOTO_FIRST_ROW, [](CECLPropertySheet& sheet) { sheet.OnGotoFirstRow(); }},
        {ID_GOTO_PREVIOUS_ROW, [](CECLPropertySheet& sheet) { sheet.OnGotoPreviousRow(); }},
        {ID_GOTO_NEXT_ROW, [](CECLPropertySheet& sheet) { sheet.OnGotoNextRow(); }},
        {ID_GOTO_LAST_ROW, [](CECLPropertySheet& sheet) { sheet.OnGotoLastRow(); }},
    };
    for (const auto& [id, move] : rows) {
        OnCommand(id, [this, move = move] {
            if (m_sheet)
                move(*m_sheet);
            UpdateRowCounter();
        });
        OnUpdate(id, when(rowsIdle));
    }

    OnCommand(ID_APPLY_PAGE_TO_ENCODER, [this] { OnApplyPageToEncoder(); });
    OnUpdate(ID_APPLY_PAGE_TO_ENCODER, when(tableIdle));
    OnCommand(ID_APPLY_DEFAULT_SETTINGS, [this] { OnApplyDefaultSettings(); });
    OnUpdate(ID_APPLY_DEFAULT_SETTINGS, when([this, tableIdle] {
                 return tableIdle() && m_table->OnUpdateApplyDefaultSettings(nullptr) != 0;
             }));
}

void CPanelECL::OnEclNew()
{
    if (m_table)
        m_table->NewEcl();
}

void CPanelECL::OnEclOpen()
{
    if (!m_table)
        return;
    m_table->OpenEcl();
    // The page still holds values read before the new list was opened, so it is loaded again.
    if (m_sheet)
        m_sheet->UpdateActivePage();
}

void CPanelECL::OnEclSave()
{
    if (!m_table)
        return;
    // Brings the edit in progress into the table before it is written.
    FocusToTable();
    m_table->SaveEcl();
}

void CPanelECL::OnEclSaveAs()
{
    if (!m_table)
        return;
    FocusToPanel();
    m_table->SaveEclAs();
}

void CPanelECL::OnUndo()
{
    if (!m_table)
        return;
    const int row = m_table->Undo();
    // The change taken back may belong to any page, so the returned row is loaded into all of them
    // and not just the active one.
    if (m_sheet)
        m_sheet->LoadRowInAllPages(row);
}

void CPanelECL::OnRedo()
{
    if (!m_table)
        return;
    const int row = m_table->Redo();
    if (m_sheet)
        m_sheet->LoadRowInAllPages(row);
}

void CPanelECL::OnColumnConfiguration()
{
    if (!m_table)
        return;
    CEclColumnDlg dialog(m_table, this);
    // The list is saved before the dialog runs, whether the operator then accepts or cancels; the
    // column layout itself is stored only on acceptance.
    OnEclSave();
    if (dialog.exec() == QDialog::Accepted)
        m_table->SaveColumnConfiguration();
}

void CPanelECL::OnNewOutputFile()
{
    if (!m_table)
        return;
    ECLRECORD record{};
    // The new row starts from the default record, not from a copy of the current row.
    m_table->GetDefaultRecord(&record, 1);
    m_table->AddRecord(record, true, 1, false);
    if (m_sheet)
        m_sheet->OnGotoLastRow();
}

void CPanelECL::OnAppendClip()
{
    if (!m_table)
        return;
    m_table->AppendClip();
    if (m_sheet)
        m_sheet->OnGotoLastRow();
}

void CPanelECL::OnInsertAppend()
{
    if (!m_table)
        return;
    // The new row need not be the last one, so the pages go to the row that InsertAppend returns.
    const int row = m_table->InsertAppend();
    if (m_sheet)
        m_sheet->LoadRowInAllPages(row);
}

void CPanelECL::OnDeleteRow()
{
    if (m_table)
        m_table->DeleteSelectedRows();
}

void CPanelECL::OnApplyVtrSettings()
{
    // Tested again here because a command may arrive without its enabling rule having been asked.
    if (!IsTapedeckVisible())
        return;
    FocusToPanel();
    // The source of the deck's marks is optional; without one, or if it returns null, the sheet is
    // left unchanged.
    const VTR* deck = m_marksToVtr ? m_marksToVtr() : nullptr;
    if (deck && m_sheet)
        m_sheet->ApplyVtrSettings(deck);
}

void CPanelECL::OnApplyPageToEncoder()
{
    // The focus change stores the page's pending edit first, so the row is up to date before the
    // page is applied.
    FocusToPanel();
    if (m_sheet)
        m_sheet->ApplyActivePageToEncoder();
}

void CPanelECL::OnApplyDefaultSettings()
{
    if (!m_table)
        return;
    m_table->ApplyDefaultSettings();
    // The defaults have changed the table beneath the page, so the active page reads its values
    // again.
    if (m_sheet)
        m_sheet->UpdateActivePage();
}

void CPanelECL::IncrementColorGroup(int group)
{
    if (m_sheet)
        m_sheet->IncrementColorGroup(group);
}

void CPanelECL::DecrementColorGroup(int group)
{
    if (m_sheet)
        m_sheet->DecrementColorGroup(group);
}

void CPanelECL::IncrementFilter(int filter)
{
    if (m_sheet)
        m_sheet->IncrementFilter(filter);
}

void CPanelECL::DecrementFilter(int filter)
{
    if (m_sheet)
        m_sheet->DecrementFilter(filter);
}

// --- private messages ------------------------------------------------------------------------

win::LRESULT CPanelECL::OnMessage(const win::Message& msg)
{
    // The result is 0 for every message, handled or not. For a loaded clip and a finished batch,
    // wParam carries the clip index.
    switch (msg.message) {
    case WM_ECL_ROW_CHANGED:
        OnTableSelChanged();
        break;
    case WM_ECL_CLIP_LOADED:
        OnEclClipLoaded(static_cast<int>(msg.wParam));
        break;
    case WM_ECL_BATCH_STARTED:
        OnEclBatchStarted();
        break;
    case WM_ECL_BATCH_FINISHED:
        OnEclBatchFinished(static_cast<int>(msg.wParam));
        break;
    case WM_ENCODING_STARTED:
        OnEncodingStarted();
        break;
    case WM_ENCODING_STOPPED:
        OnEncodingStopped();
        break;
    case grid::WM_COMMAND: {
        // The grid's Ctrl+V, Ctrl+X and Ctrl+C, posted by the table; they run as the menu's would.
        const res::Id id = static_cast<res::Id>(grid::CommandId(msg.wParam));
        // Going through the frame takes the same route as a menu choice; a panel without a frame
        // handles the command itself.
        if (CMainFrame* frame = Frame())
            frame->SendCommand(id);
        else
            OnCmdMsg(id);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CPanelECL::OnTableSelChanged()
{
    UpdateRowCounter();
}

// A message that arrives after the grid has gone finds a table without a window; the table's
// calls then answer without effect and the sheet is left alone.
void CPanelECL::OnEclClipLoaded(int clip)
{
    if (!m_table || !m_sheet || m_table->GetSafeHwnd() == 0)
        return;
    m_sheet->ShowEncodingRow(clip);
    UpdateRowCounter();
}

void CPanelECL::OnEclBatchStarted()
{
    if (!m_table || m_table->GetSafeHwnd() == 0)
        return;
    try {
        // The style is switched before the sheet moves to the first row. If the switch throws, the
        // position and the counter stay as they were.
        m_table->EnterEncodingStyle();
    } catch (...) {
        return;
    }
    if (m_sheet)
        m_sheet->OnGotoFirstRow();
    UpdateRowCounter();
}

void CPanelECL::OnEclBatchFinished(int clip)
{
    if (!m_table || m_table->GetSafeHwnd() == 0)
        return;
    try {
        // Valid indexes run from 0 to one below the row count: in a list of 3, clip 2 is left at
        // its own row, while 3 and -1 take the other branch.
        if (clip >= 0 && clip < m_table->GetRowCountSafe())
            m_table->LeaveEncodingStyleAtRow(clip);
        else
            // The clip is not in the list (it changed meanwhile): the editing style comes back all
            // the same.
            m_table->LeaveEncodingStyle();
    } catch (...) {
        return;
    }
    if (m_sheet)
        m_sheet->LoadRowInAllPages(clip);
    UpdateRowCounter();
}

void CPanelECL::OnEncodingStarted()
{
    if (!m_table || m_table->GetSafeHwnd() == 0)
        return;
    try {
        // Unlike a batch, this starts at the current row, so the sheet does not move and only the
        // active page is refreshed.
        m_table->EnterEncodingStyleAtCurrentRow();
    } catch (...) {
        return;
    }
    if (m_sheet)
        m_sheet->UpdateActivePage();
}

void CPanelECL::OnEncodingStopped()
{
    if (!m_table || m_table->GetSafeHwnd() == 0)
        return;
    try {
        // Ends the style set by OnEncodingStarted; if it throws, the page is not refreshed.
        m_table->LeaveEncodingStyle();
    } catch (...) {
        return;
    }
    if (m_sheet)
        m_sheet->UpdateActivePage();
}

// --- close -----------------------------------------------------------------------------------

bool CPanelECL::CanClose()
{
    // Without a grid there is no list to save, so nothing holds up the close.
    if (!m_table || m_table->GetSafeHwnd() == 0)
        return true;
    // Must come before SaveModified, which could otherwise miss a value still being typed on a
    // page.
    FocusToTable();
    // A list the operator chose to save but that was not written keeps the program open; the save
    // has told why, and the next close asks again (save or discard).
    return m_table->SaveModified();
}

void CPanelECL::closeEvent(QCloseEvent* event)
{
    if (m_table && m_table->GetSafeHwnd() != 0) {
        // The edit is stored while the table still has its window, then the table closes, and the
        // base class handles the event last.
        CommitPendingEdit();
        m_table->OnClose();
    }
    CPanel::closeEvent(event);
}
