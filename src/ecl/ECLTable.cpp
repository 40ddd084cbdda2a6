/*
 * Keeps the clip list in a grid window, with a full record for each row beside it in m_records.
 * Reads overlay the grid's cells on that record, and writes, inserts and deletes change both, so
 * the two must stay aligned by index. Row access goes through the grid's position cell, which
 * these calls move as a side effect. Edits pass through RecordChange, which feeds the undo list
 * and sets the modified flag. Column layout changes rebuild the grid and put the rows back.
 */
#include "src/ecl/ECLTable.h"

#include "src/ecl/EclColumns.h"
#include "src/ecl/EclMessages.h"
#include "src/ecl/EclTableConfigurationFile.h"
#include "src/params/DefaultRecord.h"
#include "src/params/MpegDefaultFile.h"
#include "src/params/RecordText.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Window.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kSavePrompt = "Do you want to save the changes you made to the ECL file?";
constexpr const char* kAppCaption = "Kivostream Pro";

// A row with this name, in any letter case, follows the encoder settings of the clip above it; see
// PropagateEncoderParams.
bool IsAppendName(const ECLRECORD& record)
{
    return RecordTextEqualsNoCase(RecordText(record.szClipName), "APPEND");
}

grid::TBLCOLORS DefaultColors()
{
    return {{grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor}};
}

} // namespace

CECLTable::CECLTable()
{
    ::FillDefaultRecord(&m_noSelection);
    SetRecordText(m_noSelection.szClipName, "File");
    m_template = m_noSelection;
    m_columns = ecl::BuiltInLayout();
    // The default-settings object hands its set to SetTemplateRecord while it is made.
    m_pDefaultFile = std::make_unique<CMpegDefaultFile>(this);
}

CECLTable::~CECLTable()
{
    m_pDefaultFile.reset();
    DestroyWindow();
}

bool CECLTable::CreateGrid(QWidget* parent, win::HWND notify)
{
    if (!Create(kStyleEditing, 8, 10, 658, 150, parent, notify, kControlId))
        return false;
    SetNotifyWnd(notify);
    ResetTable();
    return true;
}

int CECLTable::GetRowCountSafe() const
{
    const int n = GetRowCount();
    return n < 0 ? 0 : n;
}

// Callers that pass undo as false, such as a load, do not come through here and so leave both the
// history and the modified flag alone.
void CECLTable::RecordChange(int row, const ECLRECORD& record, int kind, int group)
{
    m_changes.AddChange(std::make_unique<CECLObj>(row, record, kind, group));
    m_bModified = 1;
}

// --- records and rows ---------------------------------------------------------------------

void CECLTable::ConvertRecord(ECLRECORD* record, unsigned char* packedRow, int direction) const
{
    if (record == nullptr || packedRow == nullptr)
        return;
    // Both directions follow m_layoutIds, so the packed bytes match the columns as last defined; 1
    // packs, any other value unpacks.
    if (direction == 1)
        ecl::PackRecord(*record, m_layoutIds, packedRow);
    else
        ecl::UnpackRecord(packedRow, m_layoutIds, record);
}

// A negative row is not an error: it gives the no-selection record and 1. Otherwise the position
// cell moves to the row, so a caller that needs the old position must read it first.
int CECLTable::GetRecord(int row, ECLRECORD* record)
{
    if (record == nullptr)
        return -1;
    if (row < 0) {
        *record = m_noSelection;
        return 1;
    }
    SetPosCell(0, row);
    return ReadRowAt(row, record);
}

int CECLTable::GetRowRecord(int, ECLRECORD* record)
{
    if (record == nullptr)
        return -1;
    return ReadRowAt(GetPosRow(), record);
}

// GetRowData reads at the grid's position, so p must be the row the position is on. A negative
// grid result is passed on; a negative p gives -1.
int CECLTable::ReadRowAt(int p, ECLRECORD* record)
{
    const win::LRESULT result = GetRowData(m_packed.data());
    if (result < 0 || p < 0)
        return static_cast<int>(result < 0 ? result : -1);
    // The row's whole record is the base; the grid's cells carry what the user edited in place.
    if (static_cast<std::size_t>(p) < m_records.size())
        *record = m_records[static_cast<std::size_t>(p)];
    ConvertRecord(record, m_packed.data(), 0);
    return static_cast<int>(result);
}

// Writes at the position cell, whatever row is passed. The full record is stored only after the
// grid took the row, so a refused write changes nothing in m_records.
int CECLTable::PutRowRecord(int, const ECLRECORD& record)
{
    const int p = GetPosRow();
    ECLRECORD copy = record;
    ConvertRecord(&copy, m_packed.data(), 1);
    const win::LRESULT result = SetRowData(m_packed.data());
    if (result >= 0 && p >= 0 && static_cast<std::size_t>(p) < m_records.size())
        m_records[static_cast<std::size_t>(p)] = record;
    return static_cast<int>(result);
}

int CECLTable::AppendRowRecord(int, const ECLRECORD& record)
{
    ECLRECORD copy = record;
    ConvertRecord(&copy, m_packed.data(), 1);
    const win::LRESULT result = InsertRow(m_packed.data());
    if (result >= 0) {
        // The grid's result is the new row's index and the record goes in at the same one: with
        // three records and result 1, old records 1 and 2 become 2 and 3.
        const auto at = std::min(static_cast<std::size_t>(result), m_records.size());
        m_records.insert(m_records.begin() + static_cast<std::ptrdiff_t>(at), record);
    }
    return static_cast<int>(result);
}

int CECLTable::AddRecord(const ECLRECORD& record, bool undo, int group, bool noScroll)
{
    SetPosCell(0, grid::kAppendRow);
    const int r = AppendRowRecord(0, record);
    // Leaves five rows above the new one: row 9 makes row 4 the top row, while rows 0 to 5 need no
    // scroll. Bulk loads pass noScroll to skip this for each row.
    if (!noScroll && r >= 0) {
        if (r > 5)
            SetTopRow(r - 5);
        SetCurCell(0, r);
    }
    if (undo && r >= 0)
        RecordChange(r, record, CECLObj::kAdd, group);
    return r;
}

int CECLTable::InsertRecord(int row, const ECLRECORD& record, bool undo, int group)
{
    SetPosCell(0, row);
    const int r = AppendRowRecord(0, record);
    if (r >= 0) {
        SetPosCell(0, r);
        SetCurCell(0, r);
        if (undo)
            RecordChange(r, record, CECLObj::kInsert, group);
    }
    return r;
}

// A negative row replaces the no-selection record, with no undo step. For a real row the old
// record is read first, since the undo step must hold what was there before the write.
int CECLTable::SetRecord(int row, const ECLRECORD& record, bool undo, int group)
{
    if (row < 0) {
        m_noSelection = record;
        return 1;
    }
    ECLRECORD old{};
    const int read = GetRecord(row, &old);
    if (read < 0)
        return read;
    SetPosCell(0, row);
    const int result = PutRowRecord(0, record);
    if (result < 0)
        return result;
    if (undo)
        RecordChange(row, old, CECLObj::kReplace, group);
    // No difference in the clip fields means that only settings can have changed, so the APPEND
    // rows below follow.
    if (!ECLRECORD::ClipFieldsDiffer(&old, &record))
        PropagateEncoderParams(row, record);
    return result;
}

// Copies the settings into the unbroken run of APPEND rows below. With a clip in row 2, APPEND in
// 3 and 4 and a clip in 5, a change to row 2 reaches 3 and 4 and stops at 5. An APPEND row itself
// passes nothing on.
void CECLTable::PropagateEncoderParams(int row, const ECLRECORD& record)
{
    if (IsAppendName(record))
        return;
    const int n = GetRowCountSafe();
    for (int i = row + 1; i < n; ++i) {
        ECLRECORD next{};
        if (GetRecord(i, &next) < 0 || !IsAppendName(next))
            break;
        ECLRECORD::CopyEncoderParams(&record, &next);
        SetPosCell(0, i);
        PutRowRecord(0, next);
    }
}

int CECLTable::DeleteRecord(int row, bool undo, int group)
{
    ECLRECORD old{};
    if (GetRecord(row, &old) < 0)
        return -1;
    SetPosCell(0, row);
    // The index is taken before the delete, which may move the position; m_records must lose the
    // same row the grid does.
    const int p = GetPosRow();
    const int result = static_cast<int>(DeleteRow());
    if (result >= 0) {
        if (p >= 0 && static_cast<std::size_t>(p) < m_records.size())
            m_records.erase(m_records.begin() + p);
        if (undo)
            RecordChange(row, old, CECLObj::kDelete, group);
    }
    return result;
}

std::string CECLTable::NextFileName()
{
    return "File" + std::to_string(++m_nRenumber);
}

void CECLTable::DeleteSelectedRows()
{
    const int a = GetCurrentRowNumber();
    const int n = GetSelCount();
    if (n <= 0)
        return;
    m_bModified = 1;
    std::vector<int> rows(static_cast<std::size_t>(n), -1);
    GetSelItems(rows.data());
    std::sort(rows.begin(), rows.end());
    PrepareDelete();
    // The rows are known now; dropping their highlights first keeps each row delete cheap.
    SelectAll();
    // Steps are recorded afterwards so that the group holds exactly the rows that went, with the
    // renaming of a new leading "APPEND" row in the same group: one Undo takes the whole delete
    // back, one Redo does it again.
    std::vector<std::pair<int, ECLRECORD>> deleted;
    // Highest row first, so the rows still to go keep their numbers: of rows 2 and 5, deleting 2
    // first would turn 5 into 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0)
            continue;
        ECLRECORD old{};
        if (GetRecord(*it, &old) < 0)
            continue;
        if (DeleteRecord(*it, false, 1) >= 0)
            deleted.emplace_back(*it, old);
    }
    bool renamed = false;
    ECLRECORD before{};
    if (GetRowCountSafe() > 0 && GetRecord(0, &before) >= 0 && IsAppendName(before)) {
        ECLRECORD after = before;
        SetRecordText(after.szClipName, NextFileName());
        renamed = SetRecord(0, after, false, 1) >= 0;
    }
    // The last step recorded must carry the whole size. Three deletes alone are recorded as 1, 1,
    // 3; with a rename g is 4, the loop never reaches it, and the deletes carry 1, 1, 1 and the
    // rename 4.
    const int g = static_cast<int>(deleted.size()) + (renamed ? 1 : 0);
    int i = 0;
    for (const auto& [row, record] : deleted)
        RecordChange(row, record, CECLObj::kDelete, ++i == g ? g : 1);
    if (renamed)
        RecordChange(0, before, CECLObj::kReplace, g);
    const int count = GetRowCountSafe();
    if (count > 0) {
        // The number in a is one-based, so a - 1 is the old current row. With four rows left and a
        // at 6 the last row, 3, is taken; a at 0 gives -1 and is clamped to 0.
        const int row = std::clamp(std::min(count - 1, a - 1), 0, count - 1);
        SetPosCell(0, row);
        SetCurCell(0, row);
    }
    PostRowChanged();
}

int CECLTable::AppendClip()
{
    const int n = GetRowCountSafe();
    ECLRECORD record{};
    if (n > 0) {
        if (GetRecord(n - 1, &record) < 0)
            return -1;
        // The new row repeats the last row's record under this name, so it starts with the same
        // settings.
        SetRecordText(record.szClipName, "APPEND");
    } else {
        GetDefaultRecord(&record, 0);
    }
    return AddRecord(record, true, 1, false);
}

int CECLTable::InsertAppend()
{
    const int r = std::max(GetCurrentRowNumber() - 1, 0);
    ECLRECORD record{};
    // The row above supplies the settings. At r 0 this asks for row -1, which GetRecord answers
    // with the no-selection record.
    GetRecord(r - 1, &record);
    SetRecordText(record.szClipName, "APPEND");
    const int result = InsertRecord(r, record, true, 1);
    HighlightOnly(r);
    return result;
}

// One-based number of the current row, 0 for none. The current cell counts while focus is in the
// grid or nowhere; otherwise the position cell does. A position on the append row of a filled list
// is moved to the first row, so this call can change the position.
int CECLTable::GetCurrentRowNumber()
{
    const int k = GetCurRow();
    if (k == -3 || k == -22)
        return 0;
    if (IsFocusInGridOrNowhere())
        return k < 0 ? 0 : k + 1;
    const int p = GetPosRow();
    if (p == grid::kAppendRow) {
        if (GetRowCountSafe() == 0)
            return 0;
        SetPosCell(0, 0);
        return 1;
    }
    return p < 0 ? 0 : p + 1;
}

bool CECLTable::SetNotifyWnd(win::HWND hwnd)
{
    if (!win::IsWindow(hwnd))
        return false;
    m_hNotifyWnd = hwnd;
    return true;
}

void CECLTable::PostRowChanged()
{
    // Posted, not sent, so the receiver handles it later from its message queue and not inside
    // this call.
    if (win::IsWindow(m_hNotifyWnd))
        win::PostMessage(m_hNotifyWnd, WM_ECL_ROW_CHANGED,
                         static_cast<win::WPARAM>(GetCurrentRowNumber()),
                         static_cast<win::LPARAM>(m_hWnd));
}

// Gives a row that exists, or -1 for an empty list. Position 7 in a list of 5 moves both cells to
// row 4; a negative position answers with the last row but moves nothing.
int CECLTable::ClampPositionRow()
{
    const int last = GetRowCountSafe() - 1;
    const int p = GetPosRow();
    if (last < 0)
        return -1;
    if (p > last) {
        SetPosCell(0, last);
        SetCurCell(0, last);
        return last;
    }
    if (p < 0)
        return last;
    return p;
}

void CECLTable::DefineColumns()
{
    Reset();
    m_records.clear();
    SetColumnCount(ecl::kColumnCount);
    SetDefaultColors(DefaultColors());
    SetCellFrame(kFrameEditing);
    m_layoutIds.clear();
    for (int i = 0; i < ecl::kColumnCount; ++i) {
        const ecl::EtcColumn& c = m_columns[static_cast<std::size_t>(i)];
        if (ecl::kBuiltInFlags & ecl::kFlagReadOnly) {
            SetPosCell(i, 0);
            grid::TBLCOLORS grey = DefaultColors();
            grey.color[1] = kGrayText;
            SetColumnColors(grey);
        }
        grid::ECLCOLUMNINFO info;
        info.firstWord = c.firstWord;
        info.flags = c.flags;
        info.type = c.type;
        info.dataSize = c.dataSize;
        info.width = c.width;
        info.id = c.id;
        info.reserved1 = c.word16;
        info.reserved2 = c.word20;
        for (std::size_t s = 0; s < 5; ++s)
            info.strings[s] = c.strings[s].empty() ? nullptr : c.strings[s].c_str();
        SetColumnInfo(i, info);
        // Collected in grid order, because packing and unpacking lay out the fields by this list.
        m_layoutIds.push_back(c.id);
    }
    SetPosCell(0, grid::kAppendRow);
}

void CECLTable::ResetTable()
{
    Reset();
    m_records.clear();
    // The layout must be loaded before DefineColumns, which builds the grid from m_columns. The
    // undo steps go because they name rows of the list just dropped.
    LoadColumnConfiguration();
    m_changes.RemoveAll();
    DefineColumns();
}

void CECLTable::HighlightOnly(int row) const
{
    SelectAll();
    SelectRow(row);
}

void CECLTable::OnGridNotify(int code)
{
    if (code < 5 || code > 51)
        return;
    switch (code) {
    case grid::TBLN_CURRENT_ROW_CLICKED:
        HighlightOnly(GetCurRow());
        if (SetEditMode(0) != 0)
            SetEditMode(3);
        break;
    // An edit request starts an edit at once if none is running. In the other cases mode 3 is set
    // first, and for an edit request the current cell then moves to the clicked one before editing
    // starts there. Read-only columns do not enter mode 1 here.
    case grid::TBLN_CELL_MOUSE: {
        const int row = GetNotifyRow();
        const int column = GetNotifyColumn();
        const int kind = GetNotifyKind();
        const bool readOnly = (GetColumnFlags(column) & grid::kColumnReadOnly) != 0;
        const bool editing = SetEditMode(0) > 0;
        if (kind == grid::kNotifyKindEdit && !editing) {
            if (!readOnly)
                SetEditMode(1);
        } else {
            SetEditMode(3);
            if (kind == grid::kNotifyKindEdit) {
                SetCurCell(column, row);
                if (!readOnly)
                    SetEditMode(1);
            }
        }
        break;
    }
    case grid::TBLN_EDIT_ENDED:
        ValidateCell(0);
        break;
    case grid::TBLN_ROW_HEADER:
        HighlightOnly(GetCurRow());
        if (m_nEncodingRow >= 0)
            SetCurCell(0, m_nEncodingRow);
        break;
    case grid::TBLN_EDIT_BEGIN: {
        const int row = GetNotifyRow();
        const int column = GetNotifyColumn();
        const int type = GetColumnType(column);
        // The text from before the edit is kept for ValidateCell, which puts it back when the new
        // text is refused.
        if (type == 130 || type == 131 || type == 135 || type == 147) {
            SetPosCell(column, row);
            std::array<char, 1024> text{};
            if (GetCellText(text.data()) >= 0)
                m_strSavedCellText.assign(text.data(), strnlen(text.data(), text.size()));
        }
        // The whole row is recorded as the edit begins, while its cells still hold the old values
        // that an undo has to restore.
        ECLRECORD before{};
        if (row >= 0 && GetRecord(row, &before) >= 0)
            RecordChange(row, before, CECLObj::kReplace, 1);
        break;
    }
    case grid::TBLN_KEY_MOVE:
    case grid::TBLN_SCROLL_MOVE:
        HighlightOnly(GetCurRow());
        break;
    case grid::TBLN_MODIFIED:
        m_bModified = 1;
        break;
    case grid::TBLN_ROW_CHANGED:
        PostRowChanged();
        break;
    case grid::TBLN_KEY: {
        const int key = GetNotifyKind();
        if ((key & grid::kNotifyKeyCtrl) == 0)
            break;
        const int ch = key & ~grid::kNotifyKeyCtrl;
        // The table does not cut, copy or paste here itself: it posts a command, to the main
        // window if one is set, and only if the matching update check allows it.
        const win::HWND target = m_hMainWnd != 0 ? m_hMainWnd : m_hNotifyWnd;
        if (ch == 'V' && OnUpdatePaste(nullptr))
            win::PostMessage(target, grid::WM_COMMAND, 148);
        else if (ch == 'X' && OnUpdateCut(nullptr))
            win::PostMessage(target, grid::WM_COMMAND, 57635);
        else if (ch == 'C' && OnUpdateCopy(nullptr))
            win::PostMessage(target, grid::WM_COMMAND, 57634);
        break;
    }
    case grid::TBLN_QUERY_A:
    case grid::TBLN_QUERY_B:
    case grid::TBLN_QUERY_C:
        SetNotifyResult(1);
        break;
    case grid::TBLN_FOCUS:
        if (GetSelCount() == 0)
            SelectRow(GetCurRow());
        break;
    default:
        break;
    }
}

namespace {

// Whether a name is one the encoder could write or read. The probe file is made with an exclusive
// create, so only a file this check made itself is ever removed.
bool IsUsableFileName(const std::string& name)
{
    if (name.empty())
        return false;
    const int readFd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (readFd >= 0) {
        ::close(readFd);
        return true;
    }
    // A file that exists but could not be opened for reading fails here as well, because O_EXCL
    // refuses an existing name.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(name.c_str());
    return true;
}

} // namespace

int CECLTable::ValidateCell(int which)
{
    int column = 0;
    if (which == 0) {
        column = GetNotifyColumn();
        SetPosCell(column, GetNotifyRow());
    } else {
        column = GetPosColumn();
    }
    const int id = GetColumnId(column);
    std::array<char, 1024> text{};
    if (GetCellText(text.data()) < 0)
        return 0;
    const std::string cell(text.data(), strnlen(text.data(), text.size()));
    bool putBack = false;
    // Columns 0 and 4 keep the typed text only if it is a usable file name. The ids in the next
    // test always go back to the saved text; any other id, such as 3 or 20, keeps what was typed.
    if (id == 0 || id == 4)
        putBack = !IsUsableFileName(cell);
    else if (id == 1 || id == 2 || (id >= 6 && id <= 19) || (id >= 22 && id <= 25))
        putBack = true;
    if (putBack)
        SetCellText(m_strSavedCellText.c_str());
    return 0;
}

// True means the caller may drop the list: it was unchanged, was saved, or the user declined.
// Declining clears the flag, so the question is not asked again for the same changes. False means
// the save failed or was cancelled.
bool CECLTable::SaveModified()
{
    if (!m_bModified)
        return true;
    const int answer = win::MessageBox(kSavePrompt, kAppCaption, win::MB_YESNO | win::MB_ICONQUESTION);
    if (answer == win::IDYES)
        return SaveEcl(); // clears the flag only when the list was written
    m_bModified = 0;
    return true;
}

void CECLTable::OnClose()
{
    // Must come before DestroyWindow, because saving reads the rows from the grid.
    SaveModified();
    DestroyWindow();
}

std::vector<ECLRECORD> CECLTable::GetAllRecords()
{
    // Each read moves the position cell, and a row that cannot be read is left out, so the result
    // can be shorter than the row count.
    const int n = GetRowCountSafe();
    std::vector<ECLRECORD> records;
    records.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        ECLRECORD record{};
        if (GetRecord(i, &record) >= 0)
            records.push_back(record);
    }
    return records;
}

// --- files ----------------------------------------------------------------------------------

std::vector<ECLRECORD> CECLTable::WriteRecords()
{
    return GetAllRecords();
}

void CECLTable::ReadRecords(const std::vector<ECLRECORD>& records)
{
    m_bModified = 0;
    Reset();
    m_records.clear();
    // Removes rows still in the grid after Reset; a refused delete ends the loop, which would
    // otherwise never finish.
    while (GetRowCount() > 0) {
        SetPosCell(0, 0);
        if (DeleteRow() < 0)
            break;
    }
    // Every record is loaded, also when every column is hidden: the rows keep their records and
    // the next save writes them all.
    // Pending messages are served now and then, so a long list does not freeze the program,
    // without repainting the grid for every row.
    m_records.reserve(records.size());
    auto last = std::chrono::steady_clock::now();
    bool first = true;
    for (const ECLRECORD& record : records) {
        if (AddRecord(record, false, 1, true) < 0)
            break;
        if (first) {
            SetCurCell(0, 0);
            SelectRow(0);
            first = false;
        }
        const auto now = std::chrono::steady_clock::now();
        // Handlers run from here see a partly loaded list. The clock restarts after they return,
        // so their time does not count towards the next 100 milliseconds.
        if (now - last > std::chrono::milliseconds(100)) {
            QCoreApplication::processEvents();
            last = std::chrono::steady_clock::now();
        }
    }
    SelectAll();
    SetCurCell(0, 0);
    SelectRow(0);
}

void CECLTable::NewEcl() { m_file.New(this); }
bool CECLTable::OpenEcl() { return m_file.OpenEcl(this); }
bool CECLTable::SaveEcl() { return m_file.Save(this); }
bool CECLTable::SaveEclAs() { return m_file.SaveAs(this); }

void CECLTable::OpenLastEcl()
{
    m_file.OpenLast(this);
    SetPosCell(0, 0);
    SetCurCell(0, 0);
}

std::string CECLTable::SaveForBatch()
{
    // The list is written even when it is unchanged; an empty result means the save failed or was
    // cancelled.
    if (!SaveEcl())
        return {};
    return m_file.GetPath();
}

// --- column layout --------------------------------------------------------------------------

int CECLTable::LoadColumnConfiguration()
{
    ecl::EtcLayout layout;
    if (CEclTableConfigurationFile::LoadColumns(&layout)) {
        m_columns = layout;
        return 1;
    }
    m_columns = ecl::BuiltInLayout();
    return 0;
}

bool CECLTable::SaveColumnConfiguration()
{
    // Widths are matched by column id, so descriptors already rearranged for the next rebuild
    // still take the width of the column that shows the same field.
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i) {
        const int id = GetColumnId(i);
        const int width = GetColumnWidth(i);
        if (width < 0)
            continue;
        for (ecl::EtcColumn& c : m_columns)
            if (c.id == id)
                c.width = static_cast<std::int16_t>(width);
    }
    return CEclTableConfigurationFile::SaveColumns(m_columns);
}

// Builds the new column order from titles: shown ones first, then hidden ones, then the rest. Two
// shown, one hidden and one untitled column fill slots 0, 1, 2 and 3. The titles are looked up in
// the grid as it stands, so this must finish before the rebuild.
void CECLTable::ApplyColumnSelection(const std::vector<std::string>& shown,
                                     const std::vector<std::string>& hidden)
{
    ecl::EtcLayout layout = m_columns;
    std::array<bool, ecl::kColumnCount> placed{};
    std::size_t slot = 0;
    auto place = [&](const std::string& title, bool hide) {
        const int column = FindColumn(title.c_str());
        if (column < 0)
            return;
        const int id = GetColumnId(column);
        const int b = ecl::BuiltInIndexOf(id);
        // Skips unknown ids, a title listed twice and anything past the last slot, so no column is
        // placed twice.
        if (b < 0 || placed[static_cast<std::size_t>(b)] || slot >= layout.size())
            return;
        ecl::EtcColumn c = ecl::BuiltInLayout()[static_cast<std::size_t>(b)];
        c.flags = hide ? (c.flags | ecl::kFlagHidden) : (c.flags & ~ecl::kFlagHidden);
        const int width = GetColumnWidth(column);
        if (width >= 0)
            c.width = static_cast<std::int16_t>(width);
        layout[slot++] = c;
        placed[static_cast<std::size_t>(b)] = true;
    };
    for (const std::string& title : shown)
        place(title, false);
    for (const std::string& title : hidden)
        place(title, true);
    // Columns the dialog could not list (no title) keep their place after the listed ones, so the
    // layout always holds every column once.
    for (const ecl::EtcColumn& old : m_columns) {
        const int b = ecl::BuiltInIndexOf(old.id);
        if (b >= 0 && !placed[static_cast<std::size_t>(b)] && slot < layout.size()) {
            layout[slot++] = old;
            placed[static_cast<std::size_t>(b)] = true;
        }
    }
    m_columns = layout;
    CEclTableConfigurationFile::SaveColumns(m_columns);
    RebuildKeepingRows();
}

void CECLTable::RebuildKeepingRows()
{
    // The rows go back in after the rebuild, so a column change never loses the list, saved or
    // not.
    const std::vector<ECLRECORD> records = GetAllRecords();
    const int modified = m_bModified;
    // The descriptors as they stand are shown, also when the layout file could not be written.
    m_changes.RemoveAll();
    // This clears m_records and m_layoutIds, so the rows had to be read before it, while the old
    // column order still matched the grid.
    DefineColumns();
    for (const ECLRECORD& record : records)
        AddRecord(record, false, 1, true);
    // Puts the flag back in case the refilling set it, so a layout change alone does not count as
    // an edit of the list.
    m_bModified = modified;
    if (!records.empty()) {
        SetPosCell(0, 0);
        SetCurCell(0, 0);
        HighlightOnly(0);
    }
}

// Returns the columns to the built-in layout but keeps their present widths, matched by id because
// a column may stand at a different index there.
void CECLTable::DefaultColumns()
{
    ecl::EtcLayout layout = ecl::BuiltInLayout();
    const int count = GetColumnCount();
    for (int i = 0; i < count; ++i) {
        const int id = GetColumnId(i);
        const int width = GetColumnWidth(i);
        const int b = ecl::BuiltInIndexOf(id);
        if (b >= 0 && width >= 0)
            layout[static_cast<std::size_t>(b)].width = static_cast<std::int16_t>(width);
    }
    m_columns = layout;
    CEclTableConfigurationFile::SaveColumns(m_columns);
    RebuildKeepingRows();
}
