/*
 * Edits the row's filter settings and keeps the encoder's horizontal and vertical filters in step
 * with them. Values go from the record to the members and then to the controls, and a commit takes
 * them back the other way. EnableControls also sends the two filters, so merely loading a row
 * changes the encoder, while the other settings wait for ApplyToEncoder. Spin steps go straight to
 * the encoder, and filter values reported by encoder messages come back into the edits through
 * OnMessage.
 */
#include "src/ecl_views/PageFilters.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/encoder/EncoderMessages.h"
#include "src/params/EncoderInterface.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

CPageFilters::CPageFilters(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_horizontal(Named(new QLineEdit, IDC_HORZ_FILTER)), m_vertical(Named(new QLineEdit, IDC_VERT_FILTER)),
      m_extDelay(Named(new QLineEdit, IDC_EXT_DELAY)), m_horizontalSpin(Named(new CSpinButton, IDC_HORZ_SPIN)),
      m_verticalSpin(Named(new CSpinButton, IDC_VERT_SPIN)), m_extDelaySpin(Named(new CSpinButton, IDC_EXT_DELAY_SPIN)),
      m_altDct(Named(new QCheckBox(QStringLiteral("Alternate DCT Coefficients Table")), IDC_ALT_DCT)),
      m_detelecine(Named(new QCheckBox(QStringLiteral("Detelecine")), IDC_DETELECINE)),
      m_sceneDetect(Named(new QCheckBox(QStringLiteral("Automatic Scene Change Detection")), IDC_SCENE_DETECT)),
      m_fadeDetect(Named(new QCheckBox(QStringLiteral("Auto Fade Detection")), IDC_FADE_DETECT)),
      m_concealment(Named(new QCheckBox(QStringLiteral("Concealment")), IDC_CONCEALMENT)),
      m_window([this](const win::Message& m) { return OnMessage(m); })
{
    setWindowTitle(QString::fromLatin1(kTitle));
    for (QLineEdit* edit : {m_horizontal, m_vertical, m_extDelay})
        edit->setFixedWidth(40);
    auto* spatial = new QGroupBox(QStringLiteral("Spatial Filters"));
    auto* s = new QGridLayout(spatial);
    s->addWidget(new QLabel(QStringLiteral("Horizontal Filter")), 0, 0);
    s->addWidget(WithSpin(m_horizontal, m_horizontalSpin), 0, 1);
    s->addWidget(new QLabel(QStringLiteral("Vertical")), 1, 0);
    s->addWidget(WithSpin(m_vertical, m_verticalSpin), 1, 1);
    s->addWidget(m_altDct, 2, 0, 1, 2);
    s->addWidget(m_concealment, 3, 0, 1, 2);
    auto* temporal = new QGroupBox(QStringLiteral("Temporal Filters"));
    auto* t = new QGridLayout(temporal);
    t->addWidget(m_detelecine, 0, 0, 1, 3);
    t->addWidget(m_sceneDetect, 1, 0, 1, 3);
    t->addWidget(m_fadeDetect, 2, 0, 1, 3);
    t->addWidget(new QLabel(QStringLiteral("Ext Filter video-delay compensation")), 3, 0);
    t->addWidget(m_extDelay, 3, 1);
    t->addWidget(new QLabel(QStringLiteral("Frames")), 3, 2);
    // The delay's spin exists for its range but is not shown.
    m_extDelaySpin->setParent(this);
    // Without an explicit hide, Qt would show this child together with the page.
    m_extDelaySpin->hide();
    m_extDelaySpin->SetBuddy(m_extDelay);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(spatial, 0, Qt::AlignTop);
    layout->addWidget(temporal, 0, Qt::AlignTop);
    layout->addStretch();

    // The two filter ranges use the same limits as the clamps in SendFilters and OnFilterSpin;
    // change them together.
    m_verticalSpin->SetRange(0, kMaxVertical);
    m_horizontalSpin->SetRange(0, kMaxHorizontal);
    m_extDelaySpin->SetRange(0, 20);
    m_horizontalSpin->SetDeltaHandler([this](SpinDeltaNotification& n) { OnFilterSpin(n, true); });
    m_verticalSpin->SetDeltaHandler([this](SpinDeltaNotification& n) { OnFilterSpin(n, false); });

    // The tab order is a single chain from the DCT box to the concealment box. It is set after the
    // layouts because both widgets of a pair must be in the same window.
    setTabOrder(m_altDct, m_detelecine);
    setTabOrder(m_detelecine, m_horizontal);
    setTabOrder(m_horizontal, m_vertical);
    setTabOrder(m_vertical, m_extDelay);
    setTabOrder(m_extDelay, m_sceneDetect);
    setTabOrder(m_sceneDetect, m_fadeDetect);
    setTabOrder(m_fadeDetect, m_concealment);

    WatchEdit(m_horizontal, IDC_HORZ_FILTER);
    WatchEdit(m_vertical, IDC_VERT_FILTER);
    WatchEdit(m_extDelay, IDC_EXT_DELAY);
    // Each box's command id is read back from its object name, so the name must stay a plain
    // number.
    for (QCheckBox* box : {m_altDct, m_detelecine, m_sceneDetect, m_fadeDetect, m_concealment})
        WatchButton(box, box->objectName().toInt());
    SetDefaults();
}

bool CPageFilters::DoDataExchange(bool save)
{
    PageExchange::Check(save, m_altDct, m_bAltDct);
    PageExchange::Check(save, m_detelecine, m_bDetelecine);
    // The first refused number ends the exchange, and the controls after it are not read. If the
    // vertical filter is refused, the first two boxes and the horizontal filter have already been
    // taken over, but the delay and the last three boxes have not. StoreRow then reloads the row,
    // and OnKillActive keeps the page open.
    if (!PageExchange::Int(save, m_horizontal, m_nHorizontal) || !PageExchange::Int(save, m_vertical, m_nVertical)
        || !PageExchange::Int(save, m_extDelay, m_nExtDelay))
        return false;
    PageExchange::Check(save, m_sceneDetect, m_bSceneDetect);
    PageExchange::Check(save, m_fadeDetect, m_bFadeDetect);
    PageExchange::Check(save, m_concealment, m_bConcealment);
    return true;
}

void CPageFilters::SetDefaults()
{
    m_bAltDct = 0;
    m_bDetelecine = 0;
    m_nHorizontal = 0;
    m_nVertical = 0;
    m_nExtDelay = 30;
    m_bSceneDetect = 0;
    m_bFadeDetect = 0;
    m_bConcealment = 0;
}

void CPageFilters::RecordToPage(const ECLRECORD* record)
{
    m_nHorizontal = record->nHorFilter;
    m_nVertical = record->nVertFilter;
    m_bAltDct = record->nAltDctCoefficientTable;
    m_bDetelecine = record->nDetelecine;
    m_bSceneDetect = record->nAutoSceneDetection;
    m_nExtDelay = record->nExtFilterDelayComp;
    m_bFadeDetect = record->nAutoFadeDetection;
    // This must come after the filter members are set, because EnableControls sends them to the
    // encoder; called earlier, it would send the previous row's values.
    EnableControls(record);
}

void CPageFilters::PageToRecord(ECLRECORD* record)
{
    record->nHorFilter = m_nHorizontal;
    record->nVertFilter = m_nVertical;
    record->nDetelecine = m_bDetelecine;
    record->nAutoSceneDetection = m_bSceneDetect;
}

void CPageFilters::EnableControls(const ECLRECORD* record)
{
    try {
        IEncoderControl* encoder = GetPageEncoder();
        // The edit and its spin go in together so that one rule sets both.
        EnableWith(m_vertical, m_verticalSpin, [&](IParamControl* c) { CVideoFilter::EnableControl(c, record, encoder); });
        EnableWith(m_horizontal, m_horizontalSpin,
                   [&](IParamControl* c) { CVideoFilter::EnableControl(c, record, encoder); });
        EnableWith(m_altDct, [&](IParamControl* c) { CAlternateDctCoefficientTable::EnableControl(c, record); });
        EnableWith(m_concealment, [&](IParamControl* c) { CConcealment::EnableControl(c, record); });
        EnableWith(m_detelecine, [&](IParamControl* c) { CDetelecine::EnableControl(c, record); });
        EnableWith(m_sceneDetect, [&](IParamControl* c) { CEclDataType::EnableControl(c, record); });
        EnableWith(m_fadeDetect, [&](IParamControl* c) { CAutoFadeDetection::EnableControl(c, record); });
        EnableWith(m_extDelay, m_extDelaySpin,
                   [&](IParamControl* c) { CExternalFilterVideoDelayCompensation::EnableControl(c, record); });
        // A committed change gets here twice, since StoreRow calls EnableControls and then
        // RecordToPage, which ends with it. The second pass sends the values just taken from the
        // record. If one of the rules above throws, nothing is sent.
        SendFilters();
    } catch (...) {
    }
}

void CPageFilters::SendFilters()
{
    IEncoderControl* encoder = GetPageEncoder();
    if (encoder == nullptr)
        return;
    // Only the value sent is limited; the member stays as it is. A member of -5 goes out as 0 and
    // still reads -5 on the page.
    encoder->SetHorizontalFilter(std::clamp(m_nHorizontal, 0, kMaxHorizontal));
    encoder->SetVerticalFilter(std::clamp(m_nVertical, 0, kMaxVertical));
}

// Previews a spin step on the encoder without touching the members or the record; the value is
// stored with the next commit.
void CPageFilters::OnFilterSpin(SpinDeltaNotification& step, bool horizontal)
{
    IEncoderControl* encoder = GetPageEncoder();
    if (encoder == nullptr)
        return;
    // iPos is the position before the step, so the new value is the sum. Stepping down from 0
    // gives 0 + -1 = -1, which is held at 0.
    const int value = std::clamp(step.iPos + step.iDelta, 0, horizontal ? kMaxHorizontal : kMaxVertical);
    if (horizontal)
        encoder->SetHorizontalFilter(value);
    else
        encoder->SetVerticalFilter(value);
}

win::LRESULT CPageFilters::OnMessage(const win::Message& message)
{
    if (message.message != WM_ENCODER_VERT_FILTER && message.message != WM_ENCODER_HORZ_FILTER)
        return 0;
    // Reading the controls first keeps text that is typed but not yet committed, since the write
    // below refreshes every control. With 3 typed in the horizontal edit and a vertical message
    // carrying 5, the page ends up showing 3 and 5.
    UpdateData(true);
    const int value = static_cast<int>(message.wParam);
    if (message.message == WM_ENCODER_VERT_FILTER)
        m_nVertical = value;
    else
        m_nHorizontal = value;
    // This updates the page only. The record takes the new value at the next store, and nothing is
    // sent back to the encoder from here.
    UpdateData(false);
    return 0;
}

void CPageFilters::ApplyToEncoder()
{
    try {
        // Reads the controls into the members before they are sent. On an inactive page the store
        // returns at once, and the members go out as they stand.
        StoreRow(GetRow());
        IEncoderControl* encoder = GetPageEncoder();
        if (encoder == nullptr)
            return;
        // The store cannot be relied on to send the filters: when the record is unchanged it
        // returns before it reaches EnableControls.
        SendFilters();
        encoder->SetAlternateDctTable(m_bAltDct);
        encoder->SetAutoSceneDetection(m_bSceneDetect);
        encoder->SetDetelecine(m_bDetelecine);
        encoder->SetAutoFadeDetection(m_bFadeDetect);
        encoder->SetExternalFilterDelay(m_nExtDelay);
    } catch (...) {
    }
}
