// The clip table's default records, template, "File" renumbering and the commands built on its
// row operations.
#include "src/ecl/ECLTable.h"

#include "src/controls/CmdUI.h"
#include "src/encoder/EncodingFlags.h"
#include "src/params/DefaultRecord.h"
#include "src/params/MpegDefaultFile.h"
#include "src/params/RecordText.h"
#include "src/params/ScheduleTypes.h"
#include "src/params/TimeCode.h"
#include "src/vlan/VTR.h"

#include <algorithm>
#include <cstring>

namespace {

// The result comes back as 1 or 0 even when state is null, so the update handlers can also be
// asked directly, without a command object.
int Answer(CCmdUI* state, bool enabled)
{
    if (state != nullptr)
        state->Enable(enabled);
    return enabled ? 1 : 0;
}

// Turns a time code into the text kept in a record's mark fields. An empty result from Format
// stays empty, because the first character is skipped only when there is one.
std::string MarkText(const CTimeCode& tc)
{
    char text[32] = {};
    tc.Format(text, 0, 13);
    // Without the sign position.
    return std::string(text[0] != 0 ? text + 1 : text);
}

} // namespace

void CECLTable::FillDefaultRecord(ECLRECORD* record)
{
    ::FillDefaultRecord(record);
}

// Mode 1 starts from the template and asks NextFileName for a clip name, so that new rows do not
// all carry the template's own "File". Every other mode gives the built-in defaults, name
// included. A null record is ignored.
void CECLTable::GetDefaultRecord(ECLRECORD* record, int mode)
{
    if (record == nullptr)
        return;
    if (mode == 1) {
        *record = m_template;
        SetRecordText(record->szClipName, NextFileName());
    } else {
        FillDefaultRecord(record);
    }
}

// The template keeps settings, not a clip's identity, so the name of the record handed in is
// replaced at once. The title is cut to its first 20 characters; a shorter one is kept whole.
void CECLTable::SetTemplateRecord(const ECLRECORD& record, std::string_view title)
{
    m_template = record;
    SetRecordText(m_template.szClipName, "File");
    m_strTemplateTitle = std::string(title.substr(0, 20));
}

// With no current row, or one that cannot be read, the caller gets the no-selection record
// instead. False therefore means only that record was null, not that nothing was selected.
bool CECLTable::GetCurrentRecord(ECLRECORD* record)
{
    if (record == nullptr)
        return false;
    const int row = GetCurRow();
    if (row < 0 || GetRecord(row, record) < 0)
        *record = m_noSelection;
    return true;
}

// Takes the current record and overwrites what belongs to one clip or one tape machine: name,
// marks, elapsed time, VTR fields and comments. The encoder parameters pass through unchanged,
// whether they came from a row or from the no-selection record.
void CECLTable::GetCurrentParameters(ECLRECORD* record)
{
    if (record == nullptr)
        return;
    GetCurrentRecord(record);
    SetRecordText(record->szClipName, "File");
    SetRecordText(record->szMarkIn, "00:00:00:00");
    SetRecordText(record->szMarkOut, "00:00:00:00");
    SetRecordText(record->szElapsedSmpte, "00:00:00:00");
    SetRecordText(record->szVtrName, "VTR Name");
    SetRecordText(record->szComments, "Comments");
    record->nVtrPreroll = 30;
    record->nVtrPostroll = 30;
    record->nVtrSeekAccuracy = 1;
    record->nVtrNumber = 1;
}

void CECLTable::ApplyDefaultSettings()
{
    // The row number counts from 1, while GetRecord and SetRecord count from 0: number 3 is row 2.
    // Zero or less means there is no current row.
    const int a = GetCurrentRowNumber();
    if (a > 0) {
        ECLRECORD record{};
        if (GetRecord(a - 1, &record) < 0)
            return;
        ECLRECORD updated = m_template;
        // Only the clip name survives; the marks, VTR fields and comments of the row are replaced
        // by the template's. The whole array is copied, so no bytes of the template's name remain.
        std::memcpy(updated.szClipName, record.szClipName, sizeof updated.szClipName);
        SetRecord(a - 1, updated, true, 1);
    } else {
        // Without a row the template becomes the record that GetCurrentRecord falls back on. This
        // branch records no undo step.
        m_noSelection = m_template;
    }
}

// Disabled while a batch is active and on an "APPEND" row, whatever the case of its name. With no
// current row it stays enabled, since the command then sets the no-selection record.
int CECLTable::OnUpdateApplyDefaultSettings(CCmdUI* state)
{
    bool enabled = !IsEclBatchActive();
    const int a = GetCurrentRowNumber();
    if (enabled && a > 0) {
        ECLRECORD record{};
        if (GetRecord(a - 1, &record) >= 0 && RecordTextEqualsNoCase(RecordText(record.szClipName), "APPEND"))
            enabled = false;
    }
    return Answer(state, enabled);
}

void CECLTable::NewDefault() { m_pDefaultFile->NewDefault(); }
int CECLTable::OpenDefault() { return m_pDefaultFile->OpenDefault(); }
int CECLTable::SaveDefault() { return m_pDefaultFile->SaveDefault(); }
int CECLTable::SaveDefaultAs() { return m_pDefaultFile->SaveDefaultAs(); }

int CECLTable::Undo()
{
    return m_changes.Undo(this);
}

int CECLTable::Redo()
{
    return m_changes.Redo(this);
}

int CECLTable::OnUpdateUndo(CCmdUI* state) const { return Answer(state, m_changes.GetUndoCount() > 0); }
int CECLTable::OnUpdateRedo(CCmdUI* state) const { return Answer(state, m_changes.GetRedoCount() > 0); }

void CECLTable::Copy()
{
    SetFocus();
    m_clipboard.Copy(this);
}

void CECLTable::Cut()
{
    SetFocus();
    m_clipboard.Cut(this);
}

void CECLTable::Paste()
{
    SetFocus();
    // The first visible row is noted before pasting and put back afterwards, so that the view
    // stays where the operator had it.
    const int top = GetTopRow();
    m_clipboard.Paste(this);
    if (top >= 0)
        SetTopRow(top);
}

int CECLTable::OnUpdateCopy(CCmdUI* state) const { return Answer(state, GetSelCount() > 0); }
int CECLTable::OnUpdateCut(CCmdUI* state) const { return Answer(state, GetSelCount() > 0); }
int CECLTable::OnUpdatePaste(CCmdUI* state) const { return Answer(state, m_clipboard.GetCount() > 0); }

// The change works on a copy, so nothing reaches the table until SetRecord. Returns false when
// there is no current row, or when reading or writing fails; the highlight is renewed even after a
// failed write.
bool CECLTable::AdjustCurrentRow(const std::function<void(ECLRECORD&)>& change, int group)
{
    const int row = GetCurRow();
    if (row < 0)
        return false;
    ECLRECORD record{};
    if (GetRecord(row, &record) < 0)
        return false;
    change(record);
    const bool ok = SetRecord(row, record, true, group) >= 0;
    HighlightOnly(row);
    return ok;
}

namespace {

// Points at the red field of a group; the callers reach green and blue as the next two integers,
// so the three must stay adjacent in ECLRECORD. Gain is group 1 and gamma group 2, although gamma
// has the lower column ids. Other groups give null, and the callers then change nothing.
std::int32_t* ColorGroup(ECLRECORD& r, int group)
{
    switch (group) {
    case 0: return &r.nPedestalR;
    case 1: return &r.nGainR;
    case 2: return &r.nGammaR;
    default: return nullptr;
    }
}

} // namespace

// Each channel stops at 127 by itself, so a group near the limit loses its spacing: 125, 126, 127
// becomes 126, 127, 127.
void CECLTable::IncrementColorGroup(int group)
{
    AdjustCurrentRow([group](ECLRECORD& r) {
        if (std::int32_t* rgb = ColorGroup(r, group))
            for (int i = 0; i < 3; ++i)
                if (rgb[i] < 127)
                    ++rgb[i];
    });
}

void CECLTable::DecrementColorGroup(int group)
{
    AdjustCurrentRow([group](ECLRECORD& r) {
        // A channel at -127 still goes down to -128 and stops there, so the lowest value is -128
        // while the highest is 127.
        if (std::int32_t* rgb = ColorGroup(r, group))
            for (int i = 0; i < 3; ++i)
                if (rgb[i] >= -127)
                    --rgb[i];
    });
}

// The vertical filter (0) stops at 2 and the horizontal one (1) at 6. Another filter number leaves
// the record as it was.
void CECLTable::IncrementFilter(int filter)
{
    AdjustCurrentRow([filter](ECLRECORD& r) {
        if (filter == 0 && r.nVertFilter < 2)
            ++r.nVertFilter;
        else if (filter == 1 && r.nHorFilter < 6)
            ++r.nHorFilter;
    });
}

void CECLTable::DecrementFilter(int filter)
{
    AdjustCurrentRow([filter](ECLRECORD& r) {
        // Any number other than 0 binds to the horizontal filter here, so the test below must also
        // check the number before it subtracts.
        std::int32_t& value = filter == 0 ? r.nVertFilter : r.nHorFilter;
        if ((filter == 0 || filter == 1) && value > 0)
            --value;
    });
}

void CECLTable::SetFromVtr(const VTR* vtr)
{
    if (vtr == nullptr || GetCurRow() < 0)
        return;
    const CTimeCode in = vtr->GetInPoint();
    CTimeCode out = vtr->GetOutPoint();
    // An out point before the in point is raised to it, which makes the elapsed time zero instead
    // of negative.
    if (out < in)
        out = in;
    const int mode = vtr->GetSmpteMode();
    // The length is a difference of frame counts: in at 100 and out at 250 give 150 frames, shown
    // in the out point's mode.
    const CTimeCode elapsed(out.GetFrames() - in.GetFrames(), out.GetMode());
    const int node = vtr->GetNode();
    const int accuracy = vtr->GetSeekAccuracy();
    const int preroll = vtr->GetPreroll().GetFrames();
    const int postroll = vtr->GetPostroll().GetFrames();
    std::string name = vtr->GetName();
    if (name.size() > 8)
        name.resize(8);
    CSmpteModeType smpte;
    smpte.SetFromTimeCodeMode(mode);
    const std::string modeText(smpte.GetText());

    AdjustCurrentRow([&](ECLRECORD& r) { SetRecordText(r.szMarkIn, MarkText(in)); });
    AdjustCurrentRow([&](ECLRECORD& r) { SetRecordText(r.szMarkOut, MarkText(out)); });
    AdjustCurrentRow([&](ECLRECORD& r) { SetRecordText(r.szElapsedSmpte, MarkText(elapsed)); });
    AdjustCurrentRow([&](ECLRECORD& r) { SetRecordText(r.szSmpteMode, modeText); });
    AdjustCurrentRow([&](ECLRECORD& r) { r.nVtrNumber = node; });
    AdjustCurrentRow([&](ECLRECORD& r) {
        r.nVtrSeekAccuracy = accuracy;
        r.nVtrPreroll = preroll;
        r.nVtrPostroll = postroll;
    });
    // This is the seventh write to the row. The six before it use the default group of 1, and this
    // one passes 7, the number of steps made here.
    AdjustCurrentRow([&](ECLRECORD& r) { SetRecordText(r.szVtrName, name.substr(0, 15)); }, 7);
}

void CECLTable::EnterEncodingStyle()
{
    SelectAll();
    SetStyle(kStyleEncoding);
    SetCellFrame(0);
}

void CECLTable::HighlightEncodingRow(int a)
{
    const int n = GetRowCountSafe();
    if (n == 0 || a < 0 || a >= n)
        return;
    SelectAll();
    // The highlight moves down the list, so the row above gets its default colours back: for row
    // 3, row 2 is reset. SetRowColors takes no row, so the position cell has to be moved first.
    if (a > 0) {
        SetPosCell(0, a - 1);
        SetCurCell(0, a - 1);
        SetRowColors({{grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor}});
    }
    m_nEncodingRow = a;
    SelectRow(a);
    SetPosCell(0, a);
    SetCurCell(0, a);
    SetRowColors({{0x800000, 0xFFFFFF, grid::kDefaultColor, grid::kDefaultColor}});
}

void CECLTable::EnterEncodingStyleAtCurrentRow()
{
    // With no current row the look still changes, but HighlightEncodingRow ignores the negative
    // row and colours nothing.
    EnterEncodingStyle();
    HighlightEncodingRow(GetCurRow());
}

void CECLTable::LeaveEncodingStyle()
{
    // The current row is read before the position moves to the encoding row, and is restored at
    // the end. The encoding row is checked against the row count before it is touched.
    const int r = GetCurRow();
    if (m_nEncodingRow >= 0 && m_nEncodingRow < GetRowCountSafe()) {
        SetPosCell(0, m_nEncodingRow);
        SetRowColors({{grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor}});
    }
    m_nEncodingRow = -1;
    SetStyle(kStyleEditing);
    SetCellFrame(kFrameEditing);
    if (r >= 0) {
        SetPosCell(0, r);
        SetCurCell(0, r);
        SelectRow(r);
    }
}

// Ends the encoding look with row a selected and current, in place of the row that was current
// before. An empty list or a row outside it returns early and leaves the look as it is.
void CECLTable::LeaveEncodingStyleAtRow(int a)
{
    const int n = GetRowCountSafe();
    if (n == 0 || a < 0 || a >= n)
        return;
    SelectRow(a);
    SetPosCell(0, a);
    SetCurCell(0, a);
    m_nEncodingRow = -1;
    SetRowColors({{grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor, grid::kDefaultColor}});
    SetStyle(kStyleEditing);
    SetCellFrame(kFrameEditing);
}
