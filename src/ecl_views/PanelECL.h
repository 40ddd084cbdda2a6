#pragma once
// The bottom panel of the main window: the clip list's property sheet with the clip table, the ECL
// toolbar, the list's title and the "k of n" row counter. It runs the clip-list commands of the
// E&CL, &Edit and &View menus and of its toolbar, each enabled only when it may run; while the
// encoder is busy the editing commands are off and the table follows the clip being encoded.

#include "src/app/EclPanelLink.h"
#include "src/controls/Panel.h"

#include "platform/win/Window.h"

#include <functional>
#include <memory>
#include <string>

class CECLPropertySheet;
class CECLTable;
class CMainFrame;
class QLabel;
class QToolBar;
class VTR;

class CPanelECL : public CPanel, public IEclPanelLink {
    Q_OBJECT
public:
    static constexpr int kWidth = 730;
    static constexpr int kHeight = 280;
    static constexpr int IDR_ECL_TOOLBAR = 192;
    // Where the counter's text ends (right-aligned) and its baseline row.
    static constexpr int kCounterRight = 680;
    static constexpr int kCounterTop = 20;

    explicit CPanelECL(QWidget* parent = nullptr);
    ~CPanelECL() override;

    void OnInitialUpdate() override;
    void InitPanel() override { InitEclPanel(); }
    bool CanClose() override;
    void GetToolTipExtra(res::Id id, std::string& extra) override;

    void InitEclPanel();
    void OpenLastEcl();
    void UpdateRowCounter();

    // IEclPanelLink.
    bool SaveAndCloseEcl() override;
    std::string GetEclFileName() const override;
    IClipRecordSource* GetClipRecordSource() override;
    win::HWND GetMessageWindow() const override { return m_window->Handle(); }
    void SetEncoder(CEncoder* encoder) override;

    CECLTable* GetTable() const { return m_table; }
    CECLPropertySheet* Sheet() const { return m_sheet; }
    QToolBar* EclToolBar() const { return m_toolBar; }
    QString RowCounterText() const;
    QString TitleText() const;

    // The tape-deck panel's part of Apply VTR Settings: it sets its displayed marks as its
    // current deck's in and out points and returns that deck (null for none).
    using MarksToVtr = std::function<const VTR*()>;
    void SetMarksToVtr(MarksToVtr apply) { m_marksToVtr = std::move(apply); }

    // Edit-keyboard forwarders.
    void IncrementColorGroup(int group);
    void DecrementColorGroup(int group);
    void IncrementFilter(int filter);
    void DecrementFilter(int filter);

    // The private messages, as the panel's window handles them.
    void OnTableSelChanged();
    void OnEclClipLoaded(int clip);
    void OnEclBatchStarted();
    void OnEclBatchFinished(int clip);
    void OnEncodingStarted();
    void OnEncodingStopped();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolBar();
    void RegisterCommands();
    win::LRESULT OnMessage(const win::Message& msg);
    CMainFrame* Frame() const;
    bool IsEncoderBusy() const;
    bool HasRows() const;
    bool IsTapedeckVisible() const;
    // A parameter page's pending edit is stored, then the focus goes to the grid.
    void CommitPendingEdit();
    void FocusToTable();
    void FocusToPanel();

    void OnEclNew();
    void OnEclOpen();
    void OnEclSave();
    void OnEclSaveAs();
    void OnUndo();
    void OnRedo();
    void OnColumnConfiguration();
    void OnNewOutputFile();
    void OnAppendClip();
    void OnInsertAppend();
    void OnDeleteRow();
    void OnApplyVtrSettings();
    void OnApplyPageToEncoder();
    void OnApplyDefaultSettings();

    CECLPropertySheet* m_sheet = nullptr;
    QToolBar* m_toolBar = nullptr;
    CECLTable* m_table = nullptr; // the table page's
    QLabel* m_title = nullptr;
    QLabel* m_counter = nullptr;
    CEncoder* m_encoder = nullptr;
    MarksToVtr m_marksToVtr;
    std::unique_ptr<win::Window> m_window;
};
