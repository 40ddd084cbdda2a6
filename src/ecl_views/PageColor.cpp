/*
 * Shows and edits sixteen colour values and previews them in the encoder while they are changed.
 * One table, m_values, ties each value's edit and spin button to its member, its slot in the
 * adjust block and its record field, and most functions simply walk that table. Data takes two
 * paths: stored values go through the members to the record, while the live preview reads the
 * edits directly, sets the values of unchecked boxes to zero and posts the block to the encoder
 * window.
 */
#include "src/ecl_views/PageColor.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"
#include "src/params/VideoInputTypes.h"

#include "platform/win/Window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstdlib>

namespace {

using B = VideoAdjustBlock;

bool EncoderWindowThere()
{
    // The handle is loaded once, so both tests look at the same window even if another thread
    // changes the global in between.
    const win::HWND hwnd = g_hEncoderWnd.load();
    return hwnd != 0 && win::IsWindow(hwnd);
}

} // namespace

// The steps build on each other: the value table comes first, then the widgets made from it, then
// the layout that looks them up by id, and last the handlers.
CPageColor::CPageColor(QWidget* parent) : CPageEcl(kTemplateId, parent)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // The row order is also the keyboard order and the order of exchange, which is why green, blue
    // and red pedestal follow each other here although the page shows red first. A new value needs
    // a row here, a place in the layout and an entry in EditsOf and EnableControls.
    m_values = {
        {IDC_BRIGHTNESS, IDC_BRIGHTNESS_SPIN, &m_nBrightness, B::Brightness, &ECLRECORD::nBrightness},
        {IDC_CONTRAST, IDC_CONTRAST_SPIN, &m_nContrast, B::Contrast, &ECLRECORD::nContrast},
        {IDC_GAIN_B, IDC_GAIN_B_SPIN, &m_nGainB, B::BlueGain, &ECLRECORD::nGainB},
        {IDC_GAIN_G, IDC_GAIN_G_SPIN, &m_nGainG, B::GreenGain, &ECLRECORD::nGainG},
        {IDC_GAIN_R, IDC_GAIN_R_SPIN, &m_nGainR, B::RedGain, &ECLRECORD::nGainR},
        {IDC_GAMMA_B, IDC_GAMMA_B_SPIN, &m_nGammaB, B::BlueGamma, &ECLRECORD::nGammaB},
        {IDC_GAMMA_G, IDC_GAMMA_G_SPIN, &m_nGammaG, B::GreenGamma, &ECLRECORD::nGammaG},
        {IDC_GAMMA_R, IDC_GAMMA_R_SPIN, &m_nGammaR, B::RedGamma, &ECLRECORD::nGammaR},
        {IDC_HUE, IDC_HUE_SPIN, &m_nHue, B::Hue, &ECLRECORD::nHue},
        {IDC_PED_G, IDC_PED_G_SPIN, &m_nPedG, B::GreenPedestal, &ECLRECORD::nPedestalG},
        {IDC_PED_B, IDC_PED_B_SPIN, &m_nPedB, B::BluePedestal, &ECLRECORD::nPedestalB},
        {IDC_PED_R, IDC_PED_R_SPIN, &m_nPedR, B::RedPedestal, &ECLRECORD::nPedestalR},
        {IDC_SATURATION, IDC_SATURATION_SPIN, &m_nSaturation, B::Saturation, &ECLRECORD::nSaturation},
        {IDC_U, IDC_U_SPIN, &m_nU, B::ULevel, &ECLRECORD::nU},
        {IDC_V, IDC_V_SPIN, &m_nV, B::VLevel, &ECLRECORD::nV},
        {IDC_Y, IDC_Y_SPIN, &m_nY, B::YLevel, &ECLRECORD::nY},
    };
    // Edits and spins are stored under their own ids, so later code can go from an edit id through
    // ValueOf to the matching spin.
    for (const Value& v : m_values) {
        auto* edit = Named(new QLineEdit(this), v.editId);
        edit->setFixedWidth(38);
        auto* spin = Named(new CSpinButton(this), v.spinId);
        spin->SetRange(kMinimum, kMaximum);
        m_edits[v.editId] = edit;
        m_spins[v.spinId] = spin;
    }
    auto box = [this](int id, const char* caption) {
        auto* b = Named(new QCheckBox(QString::fromUtf8(caption), this), id);
        // Boxes start checked, because SendLiveColor sends zero for the values of an unchecked
        // one. The locks are cleared again below, so the three colours of a row step separately at
        // first.
        b->setChecked(true);
        m_boxes[id] = b;
        return b;
    };
    for (int id : {IDC_Y_CHECK, IDC_U_CHECK, IDC_V_CHECK, IDC_PED_ROW, IDC_GAIN_ROW, IDC_GAMMA_ROW,
                   IDC_BRIGHTNESS_CHECK, IDC_CONTRAST_CHECK, IDC_HUE_CHECK, IDC_SATURATION_CHECK})
        box(id, "");
    box(IDC_RED, "Red");
    box(IDC_GREEN, "Green");
    box(IDC_BLUE, "Blue");
    for (int id : {IDC_PED_LOCK, IDC_GAIN_LOCK, IDC_GAMMA_LOCK})
        box(id, "Lock")->setChecked(false);

    // The id must have a row in m_values, since the result of ValueOf is used without a test.
    auto valueWidget = [this](int editId) {
        const Value* v = ValueOf(editId);
        return WithSpin(m_edits[editId], m_spins[v->spinId]);
    };

    // Y, U, V in an untitled group.
    auto* yuv = new QGroupBox;
    auto* y = new QGridLayout(yuv);
    y->setContentsMargins(6, 4, 6, 4);
    const std::pair<int, int> yuvRows[] = {{IDC_Y_CHECK, IDC_Y}, {IDC_U_CHECK, IDC_U}, {IDC_V_CHECK, IDC_V}};
    const char* yuvNames[] = {"Y", "U", "V"};
    for (int i = 0; i < 3; ++i) {
        y->addWidget(m_boxes[yuvRows[i].first], i, 0);
        y->addWidget(new QLabel(QString::fromUtf8(yuvNames[i])), i, 1);
        y->addWidget(valueWidget(yuvRows[i].second), i, 2);
    }

    // The RGB block: a column box above each colour, a group per row with its row box and lock.
    auto* rgb = new QGridLayout;
    rgb->setVerticalSpacing(2);
    rgb->addWidget(m_boxes[IDC_RED], 0, 1, Qt::AlignHCenter);
    rgb->addWidget(m_boxes[IDC_GREEN], 0, 2, Qt::AlignHCenter);
    rgb->addWidget(m_boxes[IDC_BLUE], 0, 3, Qt::AlignHCenter);
    const struct {
        const char* title;
        int rowBox;
        int lock;
        int edits[3];
    } rows[] = {
        {"Pedestal", IDC_PED_ROW, IDC_PED_LOCK, {IDC_PED_R, IDC_PED_G, IDC_PED_B}},
        {"Gain", IDC_GAIN_ROW, IDC_GAIN_LOCK, {IDC_GAIN_R, IDC_GAIN_G, IDC_GAIN_B}},
        {"Gamma", IDC_GAMMA_ROW, IDC_GAMMA_LOCK, {IDC_GAMMA_R, IDC_GAMMA_G, IDC_GAMMA_B}},
    };
    for (int r = 0; r < 3; ++r) {
        auto* group = new QGroupBox(QString::fromUtf8(rows[r].title));
        auto* g = new QHBoxLayout(group);
        g->setContentsMargins(6, 0, 6, 2);
        g->addWidget(m_boxes[rows[r].rowBox]);
        for (int id : rows[r].edits)
            g->addWidget(valueWidget(id));
        g->addWidget(m_boxes[rows[r].lock]);
        // Grid row 0 holds the colour boxes, so group r goes to row r + 1. It spans all five
        // columns, which lets its edits sit under the red, green and blue boxes of columns 1 to 3.
        rgb->addWidget(group, r + 1, 0, 1, 5);
    }
    rgb->setColumnMinimumWidth(0, 26);

    auto* color = new QGroupBox(QStringLiteral("Color"));
    auto* c = new QGridLayout(color);
    c->setContentsMargins(6, 2, 6, 4);
    c->setVerticalSpacing(2);
    const struct {
        int box;
        const char* label;
        int edit;
    } basics[] = {{IDC_BRIGHTNESS_CHECK, "Brightness", IDC_BRIGHTNESS}, {IDC_CONTRAST_CHECK, "Contrast", IDC_CONTRAST},
                  {IDC_HUE_CHECK, "Hue", IDC_HUE}, {IDC_SATURATION_CHECK, "Saturation", IDC_SATURATION}};
    for (int i = 0; i < 4; ++i) {
        c->addWidget(m_boxes[basics[i].box], i, 0);
        c->addWidget(new QLabel(QString::fromUtf8(basics[i].label)), i, 1);
        c->addWidget(valueWidget(basics[i].edit), i, 2);
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(yuv, 0, Qt::AlignTop);
    layout->addLayout(rgb);
    layout->addWidget(color, 0, Qt::AlignTop);
    layout->addStretch();

    QWidget* previous = nullptr;
    // Links each edit to the one before it in the table; the first has no predecessor.
    for (const Value& v : m_values) {
        if (previous != nullptr)
            setTabOrder(previous, m_edits[v.editId]);
        previous = m_edits[v.editId];
        WatchEdit(m_edits[v.editId], v.editId);
    }
    // The locks are watched as well, but OnPageCommand leaves them out.
    for (const auto& [id, b] : m_boxes)
        WatchButton(b, id);

    const struct {
        int spins[3];
        int lock;
    } locked[] = {{{IDC_PED_R_SPIN, IDC_PED_G_SPIN, IDC_PED_B_SPIN}, IDC_PED_LOCK},
                  {{IDC_GAIN_R_SPIN, IDC_GAIN_G_SPIN, IDC_GAIN_B_SPIN}, IDC_GAIN_LOCK},
                  {{IDC_GAMMA_R_SPIN, IDC_GAMMA_G_SPIN, IDC_GAMMA_B_SPIN}, IDC_GAMMA_LOCK}};
    for (const auto& row : locked)
        for (int k = 0; k < 3; ++k) {
            const int self = row.spins[k];
            // The other two spins of the row, found by wrapping round: for blue, k = 2, they are
            // (2 + 1) % 3 = 0, red, and (2 + 2) % 3 = 1, green.
            const int p1 = row.spins[(k + 1) % 3];
            const int p2 = row.spins[(k + 2) % 3];
            const int lock = row.lock;
            // The ids are captured by value because the handler outlives this loop and its local
            // table.
            m_spins[self]->SetDeltaHandler(
                [this, self, lock, p1, p2](SpinDeltaNotification& n) { OnLockedSpin(self, n, lock, p1, p2); });
        }
    SetDefaults();
}

// Gives null for an id that is not an edit of this page. Callers that use the result directly pass
// ids from the page's own fixed lists.
const CPageColor::Value* CPageColor::ValueOf(int editId) const
{
    for (const Value& v : m_values)
        if (v.editId == editId)
            return &v;
    return nullptr;
}

// Uses find rather than the index operator, so a foreign id gives null and adds no empty entry.
// OnPageCommand relies on this to tell edits from other controls.
QLineEdit* CPageColor::EditOf(int editId) const
{
    const auto it = m_edits.find(editId);
    return it != m_edits.end() ? it->second : nullptr;
}

QCheckBox* CPageColor::BoxOf(int boxId) const
{
    const auto it = m_boxes.find(boxId);
    return it != m_boxes.end() ? it->second : nullptr;
}

// All edits are normalised before the first is exchanged. The exchange stops at the first failure:
// members earlier in the table have then been handled, later ones have not.
bool CPageColor::DoDataExchange(bool save)
{
    for (const Value& v : m_values)
        NormalizeIntegerText(save, m_edits[v.editId]);
    for (const Value& v : m_values)
        if (!PageExchange::Int(save, m_edits[v.editId], *v.member))
            return false;
    return true;
}

// Zero is the neutral setting here, the same number the preview sends for an unchecked value.
// Edits and boxes are not touched.
void CPageColor::SetDefaults()
{
    for (const Value& v : m_values)
        *v.member = 0;
}

void CPageColor::RecordToPage(const ECLRECORD* record)
{
    // The field is a pointer to a record member, so one loop copies all values without naming
    // them.
    for (const Value& v : m_values)
        *v.member = record->*v.field;
    EnableControls(record);
}

void CPageColor::PageToRecord(ECLRECORD* record)
{
    for (const Value& v : m_values)
        record->*v.field = *v.member;
}

// Three rules cover the page: basic colour, YUV and RGB. A box or lock gets the same rule as the
// values it governs, and an edit is always switched together with its spin. An exception ends the
// pass and stays inside.
void CPageColor::EnableControls(const ECLRECORD* record)
{
    try {
        IEncoderControl* encoder = GetPageEncoder();
        auto edit = [&](int id, auto rule) {
            // The rule is passed in as a lambda, so the same helper serves all three groups; the
            // id must be in m_values for the spin to be found.
            EnableWith(m_edits[id], m_spins[ValueOf(id)->spinId], [&](IParamControl* c) { rule(c, record, encoder); });
        };
        auto basic = [](IParamControl* c, const ECLRECORD* r, IEncoderControl* e) { CBasicColor::EnableControl(c, r, e); };
        auto yuv = [](IParamControl* c, const ECLRECORD* r, IEncoderControl* e) { CYUVColor::EnableControl(c, r, e); };
        auto rgb = [](IParamControl* c, const ECLRECORD* r, IEncoderControl* e) { CRgbColor::EnableControl(c, r, e); };
        for (int id : {IDC_BRIGHTNESS, IDC_CONTRAST, IDC_HUE, IDC_SATURATION})
            edit(id, basic);
        for (int id : {IDC_Y, IDC_U, IDC_V})
            edit(id, yuv);
        for (int id : {IDC_PED_R, IDC_PED_G, IDC_PED_B, IDC_GAIN_R, IDC_GAIN_G, IDC_GAIN_B, IDC_GAMMA_R, IDC_GAMMA_G,
                       IDC_GAMMA_B})
            edit(id, rgb);
        auto boxes = [&](std::initializer_list<int> ids, auto rule) {
            for (int id : ids)
                EnableWith(m_boxes[id], [&](IParamControl* c) { rule(c, record, encoder); });
        };
        boxes({IDC_RED, IDC_GREEN, IDC_BLUE}, rgb);
        boxes({IDC_PED_ROW, IDC_GAIN_ROW, IDC_GAMMA_ROW}, rgb);
        boxes({IDC_PED_LOCK, IDC_GAIN_LOCK, IDC_GAMMA_LOCK}, rgb);
        boxes({IDC_Y_CHECK, IDC_U_CHECK, IDC_V_CHECK}, yuv);
        boxes({IDC_BRIGHTNESS_CHECK, IDC_CONTRAST_CHECK, IDC_HUE_CHECK, IDC_SATURATION_CHECK}, basic);
    } catch (...) {
    }
}

// Maps a box to the edits it governs. An RGB value belongs to two boxes, its row and its colour:
// green gain is listed under both IDC_GAIN_ROW and IDC_GREEN.
std::vector<int> CPageColor::EditsOf(int boxId) const
{
    switch (boxId) {
    case IDC_Y_CHECK: return {IDC_Y};
    case IDC_U_CHECK: return {IDC_U};
    case IDC_V_CHECK: return {IDC_V};
    case IDC_PED_ROW: return {IDC_PED_R, IDC_PED_G, IDC_PED_B};
    case IDC_GAIN_ROW: return {IDC_GAIN_R, IDC_GAIN_G, IDC_GAIN_B};
    case IDC_GAMMA_ROW: return {IDC_GAMMA_R, IDC_GAMMA_G, IDC_GAMMA_B};
    case IDC_RED: return {IDC_PED_R, IDC_GAIN_R, IDC_GAMMA_R};
    case IDC_GREEN: return {IDC_PED_G, IDC_GAIN_G, IDC_GAMMA_G};
    case IDC_BLUE: return {IDC_PED_B, IDC_GAIN_B, IDC_GAMMA_B};
    case IDC_BRIGHTNESS_CHECK: return {IDC_BRIGHTNESS};
    case IDC_CONTRAST_CHECK: return {IDC_CONTRAST};
    case IDC_HUE_CHECK: return {IDC_HUE};
    case IDC_SATURATION_CHECK: return {IDC_SATURATION};
    // The locks end here. An unchecked lock therefore sets nothing to zero when SendLiveColor goes
    // through the boxes.
    default: return {};
    }
}

// Refills the whole block, so zeros left from an earlier preview do not remain. The members are
// left alone.
void CPageColor::ReadBlock()
{
    // The edits as they stand, each read as a number within the value range, so the preview shows
    // what was just typed.
    for (const Value& v : m_values)
        m_block.value[v.slot] = std::clamp(IntegerText(m_edits[v.editId]), kMinimum, kMaximum);
}

// Does not test the window itself; callers ask EncoderWindowThere first.
void CPageColor::Post()
{
    // The encoder thread gets its own copy of the block; the page's block is refilled for every update.
    const VideoAdjustBlock copy = m_block;
    win::PostMessage(g_hEncoderWnd.load(), WM_ENCODER_VIDEO_ADJUST, 0, 0, copy);
}

void CPageColor::OnColorCheck(int boxId)
{
    // Without an encoder window the click has no further effect, and the edits stay enabled or
    // disabled as they were.
    if (!EncoderWindowThere())
        return;
    ReadBlock();
    const bool on = BoxOf(boxId) != nullptr && BoxOf(boxId)->isChecked();
    for (int id : EditsOf(boxId)) {
        m_edits[id]->setEnabled(on);
        m_spins[ValueOf(id)->spinId]->setEnabled(on);
        if (!on)
            m_block.value[ValueOf(id)->slot] = 0;
    }
    // Draws the new enabled state at once rather than at the next paint event.
    repaint();
    // SendLiveColor fills the block again and goes through all the boxes, so those unchecked
    // earlier count as well as the one just clicked.
    SendLiveColor();
}

// A value is sent as zero if any box that governs it is unchecked. With Green off and the three
// row boxes on, green pedestal, gain and gamma go out as 0 while red and blue keep their numbers.
// The edits keep their text, so checking the box again brings the values back.
void CPageColor::SendLiveColor()
{
    if (!EncoderWindowThere())
        return;
    ReadBlock();
    for (const auto& [id, box] : m_boxes) {
        if (box->isChecked())
            continue;
        for (int edit : EditsOf(id))
            m_block.value[ValueOf(edit)->slot] = 0;
    }
    Post();
}

// With the lock on, the partners move by the same step from their own positions and not to the
// same value: a step of +1 on red asks for 6, 3 and 1 where the row held 5, 2 and 0.
void CPageColor::OnLockedSpin(int spinId, SpinDeltaNotification& step, int lockId, int partner1, int partner2)
{
    if (BoxOf(lockId)->isChecked())
        for (int partner : {partner1, partner2})
            m_spins[partner]->SetPos(m_spins[partner]->GetPos() + step.iDelta);
    // The stepped value goes into the preview too, not only the partners'.
    m_spins[spinId]->SetPos(step.iPos + step.iDelta);
    // This must come after the positions are set, because the preview is read from the edits.
    SendLiveColor();
}

// Leaving an edit tidies its text, and clicking a value box updates the preview. A lock changes
// how later steps behave but no current value, so its click is ignored here.
void CPageColor::OnPageCommand(int code, int controlId)
{
    if (code == kEditKillFocus) {
        if (QLineEdit* edit = EditOf(controlId)) {
            // atoi's reading of the first 15 characters, then the value range.
            const long value = std::strtol(edit->text().left(15).toLatin1().constData(), nullptr, 10);
            // Text after the number is cut off and text without one counts as zero: 12abc becomes
            // 12, and an empty edit becomes 0. A number too large for long comes back from strtol
            // as the largest long and is then clamped to kMaximum.
            edit->setText(QString::number(std::clamp<long>(value, kMinimum, kMaximum)));
        }
        return;
    }
    if (code == kButtonClicked && BoxOf(controlId) != nullptr && controlId != IDC_PED_LOCK
        && controlId != IDC_GAIN_LOCK && controlId != IDC_GAMMA_LOCK)
        OnColorCheck(controlId);
}

// Stores the row whether or not an encoder window exists. The block is then filled from the
// members and not from the edits, and unchecked boxes do not set anything to zero, so the encoder
// gets the full values instead of the preview's.
void CPageColor::ApplyToEncoder()
{
    try {
        StoreRow(GetRow());
        for (const Value& v : m_values)
            m_block.value[v.slot] = *v.member;
        if (EncoderWindowThere())
            Post();
    } catch (...) {
    }
}
