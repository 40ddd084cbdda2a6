#pragma once
// The clip list: one grid row per clip over the 93 columns, each row keeping its whole record
// beside the grid row, so that fields no shown column carries are never lost. Row operations
// record undo steps; encoder parameters follow into the "APPEND" rows after a clip; the grid's
// notifications are handled here. Lives on the user-interface thread.

#include "src/ecl/DataTbl.h"
#include "src/ecl/ECLChangeList.h"
#include "src/ecl/ECLClipBoard.h"
#include "src/ecl/ECLFile.h"
#include "src/ecl/EclFormat.h"
#include "src/encoder/ClipRecordSource.h"
#include "src/params/DefaultSettingsTable.h"
#include "src/params/EclRecord.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCmdUI;
class CMpegDefaultFile;
class VTR;

class CECLTable : public CDataTbl, public IDefaultSettingsTable, public IClipRecordSource {
public:
    // Style words and frame colours of the two looks.
    static constexpr std::uint32_t kStyleEditing = 0x503042F0;
    static constexpr std::uint32_t kStyleEncoding = 0x503040F0;
    static constexpr grid::COLORREF kFrameEditing = 0x8080;
    static constexpr grid::COLORREF kGrayText = 0x808080;
    static constexpr int kControlId = 138;

    CECLTable();
    ~CECLTable() override;

    // The grid window inside parent, at the table page's place, notifications to notify; then
    // the columns are defined.
    bool CreateGrid(QWidget* parent, win::HWND notify);

    // Records and rows.
    int GetRecord(int row, ECLRECORD* record);
    int GetRowRecord(int unused, ECLRECORD* record);
    int PutRowRecord(int unused, const ECLRECORD& record);
    int AppendRowRecord(int unused, const ECLRECORD& record);
    void ConvertRecord(ECLRECORD* record, unsigned char* packedRow, int direction) const;
    int AddRecord(const ECLRECORD& record, bool undo, int group, bool noScroll);
    int InsertRecord(int row, const ECLRECORD& record, bool undo, int group);
    int SetRecord(int row, const ECLRECORD& record, bool undo, int group);
    int DeleteRecord(int row, bool undo, int group);
    void DeleteSelectedRows();
    int AppendClip();
    int InsertAppend();
    int GetCurrentRowNumber();
    bool SetNotifyWnd(win::HWND hwnd);
    // Where Ctrl+V / X / C post their commands; the notify window when not set.
    void SetMainWnd(win::HWND hwnd) { m_hMainWnd = hwnd; }
    void PostRowChanged();
    int ClampPositionRow();
    void ResetTable();
    void OnGridNotify(int code);
    int ValidateCell(int which);
    bool IsModified() const { return m_bModified != 0; }
    void SetModified(bool modified) { m_bModified = modified ? 1 : 0; }
    // The save prompt; false when the operator chose to save and the save did not happen.
    bool SaveModified();
    // WM_CLOSE: the save prompt, then the grid window goes.
    void OnClose();
    int GetRowCountSafe() const;
    // Every row's whole record, in row order.
    std::vector<ECLRECORD> GetAllRecords();

    // Files.
    std::vector<ECLRECORD> WriteRecords();
    void ReadRecords(const std::vector<ECLRECORD>& records);
    void NewEcl();
    bool OpenEcl();
    bool SaveEcl();
    bool SaveEclAs();
    void OpenLastEcl();
    // Saves the list for a batch: the path written now, or empty when it was not saved (an
    // untitled list whose Save As was cancelled, a failed write).
    std::string SaveForBatch();
    CECLFile& File() { return m_file; }

    // Column layout.
    int LoadColumnConfiguration();
    bool SaveColumnConfiguration();
    void ApplyColumnSelection(const std::vector<std::string>& shown, const std::vector<std::string>& hidden);
    void DefaultColumns();
    const ecl::EtcLayout& Columns() const { return m_columns; }
    const std::vector<std::int32_t>& LayoutIds() const { return m_layoutIds; }

    // Defaults, template and commands.
    void GetDefaultRecord(ECLRECORD* record, int mode);
    static void FillDefaultRecord(ECLRECORD* record);
    void SetTemplateRecord(const ECLRECORD& record, std::string_view title) override;
    const ECLRECORD& GetTemplateRecord() const { return m_template; }
    const std::string& GetTemplateTitle() const { return m_strTemplateTitle; }
    const ECLRECORD& GetNoSelectionRecord() const { return m_noSelection; }
    bool GetCurrentRecord(ECLRECORD* record) override;
    void GetCurrentParameters(ECLRECORD* record) override;
    void ApplyDefaultSettings();
    int OnUpdateApplyDefaultSettings(CCmdUI* state);
    void NewDefault();
    int OpenDefault();
    int SaveDefault();
    int SaveDefaultAs();
    CMpegDefaultFile* DefaultFile() { return m_pDefaultFile.get(); }
    int Undo();
    int Redo();
    int OnUpdateUndo(CCmdUI* state) const;
    int OnUpdateRedo(CCmdUI* state) const;
    void Copy();
    void Cut();
    void Paste();
    int OnUpdateCopy(CCmdUI* state) const;
    int OnUpdateCut(CCmdUI* state) const;
    int OnUpdatePaste(CCmdUI* state) const;
    void IncrementColorGroup(int group);
    void DecrementColorGroup(int group);
    void IncrementFilter(int filter);
    void DecrementFilter(int filter);
    void SetFromVtr(const VTR* vtr);
    void EnterEncodingStyle();
    void EnterEncodingStyleAtCurrentRow();
    void HighlightEncodingRow(int row);
    void LeaveEncodingStyle();
    void LeaveEncodingStyleAtRow(int row);
    int GetEncodingRow() const { return m_nEncodingRow; }

    // Records one undo step and marks the list modified.
    void RecordChange(int row, const ECLRECORD& record, int kind, int group);
    CECLChangeList& ChangeList() { return m_changes; }
    CECLClipBoard& ClipBoard() { return m_clipboard; }
    int GetRenumberCounter() const { return m_nRenumber; }

private:
    void DefineColumns();
    int ReadRowAt(int row, ECLRECORD* record);
    void RebuildKeepingRows();
    void PropagateEncoderParams(int row, const ECLRECORD& record);
    void HighlightOnly(int row) const;
    std::string NextFileName();
    // Reads the current row, lets change edit it, writes it back with one undo step of group.
    bool AdjustCurrentRow(const std::function<void(ECLRECORD&)>& change, int group = 1);
    void LoadDescriptorsFrom(const ecl::EtcLayout& layout);

    CECLFile m_file;
    ECLRECORD m_template{};
    ECLRECORD m_noSelection{};
    std::string m_strTemplateTitle;
    CECLChangeList m_changes;
    CECLClipBoard m_clipboard;
    int m_nRenumber = 0;
    win::HWND m_hNotifyWnd = 0;
    win::HWND m_hMainWnd = 0;
    int m_bModified = 0;
    std::unique_ptr<CMpegDefaultFile> m_pDefaultFile;
    int m_nEncodingRow = -1;
    std::string m_strSavedCellText;
    ecl::EtcLayout m_columns;
    // The column ids the grid was defined with, in its order: the packed row's layout.
    std::vector<std::int32_t> m_layoutIds;
    // The packed row every row message goes through.
    std::vector<unsigned char> m_packed = std::vector<unsigned char>(ecl::kPackedRowBuffer, 0);
    // One whole record per grid row.
    std::vector<ECLRECORD> m_records;
};
