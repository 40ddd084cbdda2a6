/*
 * Lets the operator edit the video settings of one ECL row and send them to the encoder. The
 * member values stand between the record and the widgets: RecordToPage fills them, DoDataExchange
 * moves them to or from the widgets, and PageToRecord writes them back. Radio groups are held as
 * button indexes, where -1 means that no button is checked, and parameter classes turn these into
 * record names or driver codes. EnableControls depends on both the record and the encoder, and
 * also sets the spin ranges and fills the width list. ApplyToEncoder reads the stored row as well,
 * for what the page itself does not hold.
 */
#include "src/ecl_views/PageVideo.h"

#include "src/ecl/ECLTable.h"
#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/EncoderInterface.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/Registrations.h"
#include "src/params/StreamTypes.h"
#include "src/params/VideoInputTypes.h"
#include "src/params/WindowTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The number a list text starts with, or fallback when it starts with none (no entry shown).
int LeadingNumber(const QString& text, int fallback)
{
    // The byte array needs a name because end is later compared with a pointer into it. "720 wide"
    // gives 720; an empty text leaves end at the start and gives the fallback.
    const QByteArray bytes = text.toLatin1();
    char* end = nullptr;
    const long value = std::strtol(bytes.constData(), &end, 10);
    return end == bytes.constData() ? fallback : static_cast<int>(value);
}

} // namespace

// The validator belongs to the edit and is destroyed with it. The pattern lets in digits only, so
// no sign can be typed, but it also accepts an empty text and sets no upper limit.
QLineEdit* CPageVideo::NumberEdit(int id)
{
    auto* edit = Named(new QLineEdit(this), id);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

void CPageVideo::SizeNumberEdits()
{
    // The 12 extra pixels leave room around the digits. The width is fixed, so it has to be
    // computed again whenever the font changes, which changeEvent does.
    const int width = fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12;
    for (QLineEdit* edit : {m_gopSize, m_iFrame, m_sequenceHeader, m_horzOffset, m_horzSize, m_vertOffset, m_vertSize})
        edit->setFixedWidth(width);
}

void CPageVideo::changeEvent(QEvent* event)
{
    CPageEcl::changeEvent(event);
    // The base class handles the event first. Other kinds of change do not affect the width of the
    // digits and are passed over.
    if (event->type() == QEvent::FontChange)
        SizeNumberEdits();
}

// The order of the buttons in each radio list matters: EnableControls picks input and aspect
// buttons by position, and the group's member value is an index into the same list. Index 2 of the
// input group is Component, for example, so moving an entry means changing the defaults and
// EnableControls too.
CPageVideo::CPageVideo(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_analog(MakeRadios(this, {{IDC_ANALOG_700, "700.0 mV 100% Ref"}, {IDC_ANALOG_714, "714.3 mV 100% Ref"}})),
      m_aspect(MakeRadios(this, {{IDC_ASPECT_1_1, "1:1"}, {IDC_ASPECT_4_3, "4:3"}, {IDC_ASPECT_16_9, "16:9"}})),
      m_format(MakeRadios(this, {{IDC_NTSC, "NTSC"}, {IDC_PAL, "PAL"}, {IDC_PAL_M, "PAL-M"}})),
      m_input(MakeRadios(this, {{IDC_COMPOSITE, "Composite"}, {IDC_SVIDEO, "S-Video"}, {IDC_COMPONENT, "Component"},
                                {IDC_ITU_R601, "ITU R-601"}})),
      m_allClosed(Named(new QCheckBox(QStringLiteral("All GOP's Closed")), IDC_ALL_GOPS_CLOSED)),
      m_stabilizer(Named(new QCheckBox(QStringLiteral("Enable Sync Stabilizer")), IDC_STABILIZER)),
      m_autoColor(Named(new QCheckBox(QStringLiteral("Automatic Color Detection")), IDC_AUTO_COLOR)),
      m_removeSetup(Named(new QCheckBox(QStringLiteral("Remove Setup Pedestal (For USA)")), IDC_REMOVE_SETUP)),
      m_altQuant(Named(new QCheckBox(QStringLiteral("Alternate Non-Intra Quantizer Matrices")), IDC_ALT_QUANT)),
      m_gopSize(NumberEdit(IDC_GOP_SIZE)), m_iFrame(NumberEdit(IDC_IFRAME_DISTANCE)),
      m_sequenceHeader(NumberEdit(IDC_SEQUENCE_HEADER)), m_horzOffset(NumberEdit(IDC_HORZ_OFFSET)),
      m_horzSize(NumberEdit(IDC_HORZ_SIZE)), m_vertOffset(NumberEdit(IDC_VERT_OFFSET)), m_vertSize(NumberEdit(IDC_VERT_SIZE)),
      m_horzOffsetSpin(Named(new CSpinButton, IDC_HORZ_OFFSET_SPIN)), m_horzSizeSpin(Named(new CSpinButton, IDC_HORZ_SIZE_SPIN)),
      m_vertOffsetSpin(Named(new CSpinButton, IDC_VERT_OFFSET_SPIN)), m_vertSizeSpin(Named(new CSpinButton, IDC_VERT_SIZE_SPIN)),
      m_reference(Named(new QComboBox, IDC_REFERENCE_DISTANCE)), m_mpeg2Width(Named(new QComboBox, IDC_MPEG2_WIDTH))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    // These texts are read back by LeadingNumber, so an added entry must begin with its number.
    m_reference->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // The width list is still empty here, as EnableControls fills it for a record; the minimum
    // length keeps the combo wide enough for four characters meanwhile.
    m_mpeg2Width->setMinimumContentsLength(4);
    SizeNumberEdits();

    auto* gop = new QGroupBox(QStringLiteral("GOP Parameters"));
    auto* g = new QFormLayout(gop);
    TightGroupLayout(g);
    g->addRow(QStringLiteral("GOP Size"), m_gopSize);
    g->addRow(QStringLiteral("I-Frame Distance"), m_iFrame);
    g->addRow(QStringLiteral("Reference Distance"), m_reference);
    g->addRow(m_allClosed);

    auto* header = new QGroupBox(QStringLiteral("Sequence Header Interval"));
    auto* h = new QHBoxLayout(header);
    TightGroupLayout(h);
    h->addWidget(new QLabel(QStringLiteral("Every")));
    h->addWidget(m_sequenceHeader);
    h->addWidget(new QLabel(QStringLiteral("GOP's")));
    h->addStretch();

    auto* window = new QGroupBox(QStringLiteral("Window"));
    auto* w = new QGridLayout(window);
    TightGroupLayout(w);
    w->addWidget(new QLabel(QStringLiteral("H")), 0, 1, Qt::AlignHCenter);
    w->addWidget(new QLabel(QStringLiteral("V")), 0, 2, Qt::AlignHCenter);
    w->addWidget(new QLabel(QStringLiteral("Offset")), 1, 0);
    w->addWidget(WithSpin(m_horzOffset, m_horzOffsetSpin), 1, 1);
    w->addWidget(WithSpin(m_vertOffset, m_vertOffsetSpin), 1, 2);
    w->addWidget(new QLabel(QStringLiteral("Size")), 2, 0);
    w->addWidget(WithSpin(m_horzSize, m_horzSizeSpin), 2, 1);
    w->addWidget(WithSpin(m_vertSize, m_vertSizeSpin), 2, 2);

    auto* resolution = new QGroupBox(QStringLiteral("MPEG2 Horizontal Resolution"));
    auto* r = new QHBoxLayout(resolution);
    TightGroupLayout(r);
    r->addWidget(m_mpeg2Width);
    r->addStretch();

    // Four columns, the one-row groups under the taller ones.
    auto* layout = new QHBoxLayout(this);
    TightPageLayout(layout);
    layout->addLayout(MakeColumn({gop, header}));
    layout->addLayout(MakeColumn({MakeGroup("Options", {m_autoColor, m_removeSetup, m_altQuant, m_stabilizer}),
                              MakeGroup("Format", Widgets(m_format), 3), resolution}));
    layout->addLayout(MakeColumn({window, MakeGroup("Input Select", Widgets(m_input), 2),
                              MakeGroup("Aspect Ratio", Widgets(m_aspect), 3)}));
    layout->addLayout(MakeColumn({MakeGroup("Analog Component Type", Widgets(m_analog))}));
    layout->addStretch();

    // The window spins step by 16 and keep offset plus size within the input.
    const std::pair<CSpinButton*, CSpinButton*> partners[] = {{m_horzOffsetSpin, m_horzSizeSpin},
                                                              {m_horzSizeSpin, m_horzOffsetSpin},
                                                              {m_vertOffsetSpin, m_vertSizeSpin},
                                                              {m_vertSizeSpin, m_vertOffsetSpin}};
    // Each spin appears once as the one being moved, with the other spin of its axis as partner,
    // since the room left for an offset depends on the size and the reverse. The pointers are
    // copied into the handler under new names because a structured binding cannot be captured
    // directly in C++17.
    for (const auto& [spin, partner] : partners)
        spin->SetDeltaHandler([spin = spin, partner = partner](SpinDeltaNotification& n) {
            // The wrappers are made anew for each step and live only as long as the call.
            CParamSpin self(spin);
            CParamSpin other(partner);
            CWindowDisplayType::OnSpinDeltaPos(&self, &other, &n);
        });

    // This list serves twice: it gives the tab order, and the loop further down watches exactly
    // the controls in it. A new control left out of it would get neither.
    std::vector<QWidget*> order{m_allClosed};
    for (const auto* group : {&m_analog, &m_aspect, &m_format})
        for (QAbstractButton* b : *group)
            order.push_back(b);
    for (QWidget* x : std::initializer_list<QWidget*>{m_gopSize, m_horzOffset, m_horzSize, m_iFrame, m_reference,
                                                       m_sequenceHeader, m_vertOffset, m_vertSize, m_stabilizer})
        order.push_back(x);
    for (QAbstractButton* b : m_input)
        order.push_back(b);
    for (QWidget* x : std::initializer_list<QWidget*>{m_autoColor, m_removeSetup, m_altQuant, m_mpeg2Width})
        order.push_back(x);
    // Starts at 1 because each step links a widget to the one before it.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (QWidget* x : order) {
        // The object name holds the control id as decimal text, so a widget put in the list needs
        // a numeric name; any other text would give id 0.
        const int id = x->objectName().toInt();
        // Check boxes and radio buttons are both QAbstractButton, so this one test covers the two
        // kinds.
        if (auto* b = qobject_cast<QAbstractButton*>(x))
            WatchButton(b, id);
        else if (auto* e = qobject_cast<QLineEdit*>(x))
            WatchEdit(e, id);
        else if (auto* c = qobject_cast<QComboBox*>(x))
            WatchCombo(c, id);
    }
    // The reference and width texts have no initial value in the class, so the page relies on this
    // call to give them one.
    SetDefaults();
}

// Stops at the first number that fails. Fields handled before it have already been exchanged and
// those after it have not: a bad vertical offset leaves the GOP size updated but the stabilizer
// untouched. Callers must therefore not use the members after a false result.
bool CPageVideo::DoDataExchange(bool save)
{
    using namespace PageExchange;
    Check(save, m_allClosed, m_bAllClosed);
    Radio(save, m_analog, m_nAnalog);
    Radio(save, m_aspect, m_nAspect);
    Radio(save, m_format, m_nFormat);
    // The || chain short-circuits, so the edits are read in this order and none is tried after a
    // failure.
    if (!Int(save, m_gopSize, m_nGopSize) || !Int(save, m_horzOffset, m_nHorzOffset) || !Int(save, m_horzSize, m_nHorzSize)
        || !Int(save, m_iFrame, m_nIFrame))
        return false;
    ComboText(save, m_reference, m_strReference);
    if (!Int(save, m_sequenceHeader, m_nSequenceHeader) || !Int(save, m_vertOffset, m_nVertOffset)
        || !Int(save, m_vertSize, m_nVertSize))
        return false;
    Check(save, m_stabilizer, m_bStabilizer);
    Radio(save, m_input, m_nInput);
    Check(save, m_autoColor, m_bAutoColor);
    Check(save, m_removeSetup, m_bRemoveSetup);
    Check(save, m_altQuant, m_bAltQuant);
    ComboText(save, m_mpeg2Width, m_strMpeg2Width);
    return true;
}

void CPageVideo::SetDefaults()
{
    // The check box values are 0 or 1, and the radio values are button positions: aspect 1 is 4:3,
    // input 2 is Component and format 0 is NTSC.
    m_bAllClosed = 0;
    m_nAnalog = 0;
    m_nAspect = 1;
    m_nFormat = 0;
    m_nGopSize = 15;
    m_nHorzOffset = 0;
    m_nHorzSize = 352;
    m_nIFrame = 15;
    // Kept as text because the exchange works with the combo's text, not its index.
    m_strReference = QStringLiteral("3");
    m_nSequenceHeader = 1;
    m_nVertOffset = 0;
    m_nVertSize = 240;
    m_bStabilizer = 1;
    m_nInput = 2;
    m_bAutoColor = 1;
    m_bRemoveSetup = 1;
    m_bAltQuant = 0;
    m_strMpeg2Width = QStringLiteral("352");
}

// Numbers are copied as they are, while the four radio groups are looked up through the parameter
// classes, because the record does not hold button indexes. The widgets show the new values only
// after an exchange.
void CPageVideo::RecordToPage(const ECLRECORD* record)
{
    m_bAutoColor = record->nAutoColorDetection;
    m_bRemoveSetup = record->nRemoveSetupPedestal;
    m_bAltQuant = record->nAltNonIntraQuantMatrix;
    m_bAllClosed = record->nAllGopsClosed;
    m_nGopSize = record->nGopSize;
    m_nHorzOffset = record->nWindowHorOffset;
    m_nVertOffset = record->nWindowVertOffset;
    m_nHorzSize = record->nWindowHorzSize;
    m_nVertSize = record->nWindowVertSize;
    m_nIFrame = record->nIFrameDistance;
    m_nSequenceHeader = record->nSequenceHeaderInterval;
    m_bStabilizer = record->nEnableVideoStabilizer;
    m_strReference = QString::number(record->nReferenceDistance);
    m_strMpeg2Width = QString::number(record->nMpeg2HorizontalResolution);
    m_nFormat = CVideoFormat().SetFromRecord(record);
    m_nAnalog = CAnalogComponentType().SetFromRecord(record);
    m_nInput = CInputSourceType(record).GetIndex();
    m_nAspect = CVideoAspectRatio(record).GetIndex();
    // Comes last and also rebuilds the list of MPEG-2 widths for this record; the width to be
    // shown stays in m_strMpeg2Width meanwhile.
    EnableControls(record);
}

// Writes the members only, so the widgets must have been exchanged into them beforehand.
void CPageVideo::PageToRecord(ECLRECORD* record)
{
    CVideoFormat format;
    // The button position is translated by the class and the record is written from the class's
    // own value, so the order of the buttons is not what gets stored.
    format.SetFromButtonIndex(m_nFormat);
    format.WriteToRecord(record);
    CAnalogComponentType analog;
    analog.SetFromButtonIndex(m_nAnalog);
    SetRecordText(record->szAnalogCompType, analog.GetText());
    // A group with no button checked (a name the page has no button for) leaves the record's name.
    if (m_nAspect >= 0) {
        CVideoAspectRatio aspect;
        aspect.SetValue(m_nAspect);
        SetRecordText(record->szVideoAspectRatio, aspect.GetText());
    }
    if (m_nInput >= 0) {
        CInputSourceType input;
        input.SetValue(m_nInput);
        SetRecordText(record->szInputSelect, input.GetText());
    }
    // The record's present value is the fallback, so an empty combo leaves the field unchanged,
    // while "352" stores 352. The reference distance works in the same way.
    record->nMpeg2HorizontalResolution = LeadingNumber(m_strMpeg2Width, record->nMpeg2HorizontalResolution);
    record->nReferenceDistance = LeadingNumber(m_strReference, record->nReferenceDistance);
    record->nAutoColorDetection = m_bAutoColor;
    record->nRemoveSetupPedestal = m_bRemoveSetup;
    record->nAltNonIntraQuantMatrix = m_bAltQuant;
    record->nAllGopsClosed = m_bAllClosed;
    record->nGopSize = m_nGopSize;
    record->nWindowHorOffset = m_nHorzOffset;
    record->nWindowVertOffset = m_nVertOffset;
    record->nWindowHorzSize = m_nHorzSize;
    record->nWindowVertSize = m_nVertSize;
    record->nIFrameDistance = m_nIFrame;
    record->nSequenceHeaderInterval = m_nSequenceHeader;
    record->nEnableVideoStabilizer = m_bStabilizer;
}

// The record decides most states, and the encoder is consulted as well for the ranges, the input
// buttons, the 1:1 button, the width list and the analog group. An exception is swallowed, and the
// controls not yet reached keep their previous state.
void CPageVideo::EnableControls(const ECLRECORD* record)
{
    try {
        IEncoderControl* encoder = GetPageEncoder();
        {
            // The wrappers are needed only while the four ranges are set; the block ends their
            // life before the enabling starts.
            CParamSpin hs(m_horzSizeSpin), vs(m_vertSizeSpin), ho(m_horzOffsetSpin), vo(m_vertOffsetSpin);
            CWindowHorizontalSizeType(record).SetSpinRange(record, &hs, encoder);
            CWindowVerticalSizeType(record).SetSpinRange(record, &vs, encoder);
            CWindowHorizontalOffsetType(record).SetSpinRange(record, &ho, encoder);
            CWindowVerticalOffsetType(record).SetSpinRange(record, &vo, encoder);
        }
        // Shared by the controls that have no rule of their own. Both lambdas hold record by
        // reference, so they must not be kept beyond this call.
        auto common = [&](IParamControl* c) { CEclDataType::EnableControl(c, record); };
        auto window = [&](IParamControl* c) { CWindowTypeBase::EnableControl(c, record); };
        EnableWith(m_mpeg2Width, [&](IParamControl* c) { CMpegType(record).EnableForMpeg2(c); });
        EnableWith(m_horzOffset, m_horzOffsetSpin, window);
        EnableWith(m_vertOffset, m_vertOffsetSpin, window);
        EnableWith(m_horzSize, m_horzSizeSpin, window);
        EnableWith(m_vertSize, m_vertSizeSpin, window);
        EnableWith(m_altQuant, [&](IParamControl* c) { CAltNonIntraQuantizerMatrix::EnableControl(c, record); });
        for (QAbstractButton* b : m_format)
            EnableWith(b, common);
        // The positions follow the list in the constructor: 0 Composite, 1 S-Video, 2 Component, 3
        // ITU R-601.
        EnableWith(m_input[0], [&](IParamControl* c) { CInputSourceType::EnableCompositeButton(c, record, encoder); });
        EnableWith(m_input[1], [&](IParamControl* c) { CInputSourceType::EnableSVideoButton(c, record, encoder); });
        EnableWith(m_input[2], [&](IParamControl* c) { CInputSourceType::EnableComponentButton(c, record, encoder); });
        EnableWith(m_input[3], [&](IParamControl* c) { CInputSourceType::EnableItuR601Button(c, record, encoder); });
        for (QWidget* x : std::initializer_list<QWidget*>{m_gopSize, m_iFrame, m_reference, m_allClosed})
            EnableWith(x, common);
        EnableWith(m_autoColor, [&](IParamControl* c) { CAutomaticColorDetection::EnableControl(c, record); });
        for (QWidget* x : std::initializer_list<QWidget*>{m_removeSetup, m_stabilizer, m_sequenceHeader})
            EnableWith(x, common);
        // Positions again follow the constructor, 0 for 1:1, 1 for 4:3 and 2 for 16:9; 4:3 alone
        // uses the common rule.
        EnableWith(m_aspect[0], [&](IParamControl* c) { CVideoAspectRatio::Enable1To1Button(c, record, encoder); });
        EnableWith(m_aspect[1], common);
        EnableWith(m_aspect[2], [&](IParamControl* c) { CVideoAspectRatio::Enable16To9Button(c, record); });
        {
            CParamComboBox widths(m_mpeg2Width);
            CMpeg2HorizontalResolutionType::EnableControl(&widths, record, encoder);
            CMpeg2HorizontalResolutionType(record).FillCombo(record, &widths, encoder);
            // Selects the first width of the new list. The width that belongs to the record is not
            // lost, as it is held in m_strMpeg2Width and not in the combo.
            widths.SetCurSel(0);
        }
        for (QAbstractButton* b : m_analog)
            EnableWith(b, [&](IParamControl* c) { CAnalogComponentType::EnableControl(c, record, encoder); });
    } catch (...) {
    }
}

void CPageVideo::ApplyToEncoder()
{
    try {
        if (!UpdateData(true))
            return;
        ECLRECORD row{};
        // The stored row supplies the detelecine setting and the fallbacks below, so nothing is
        // sent if it cannot be read.
        if (GetTable() == nullptr || GetTable()->GetRecord(GetRow(), &row) < 0)
            return;
        const int reference = LeadingNumber(m_strReference, row.nReferenceDistance);
        const int width = LeadingNumber(m_strMpeg2Width, row.nMpeg2HorizontalResolution);
        if (IEncoderControl* encoder = GetPageEncoder()) {
            // The video format is sent only for a row without detelecine; otherwise detelecine is
            // switched on in its place.
            if (row.nDetelecine == 0) {
                CVideoFormat format;
                format.SetFromButtonIndex(m_nFormat);
                encoder->SetVideoFormat(format.GetIndex());
            } else {
                encoder->SetDetelecine(1);
            }
            encoder->SetGopSize(m_nGopSize);
            encoder->SetIFrameDistance(m_nIFrame);
            encoder->SetReferenceDistance(reference);
            encoder->SetSequenceHeaderInterval(m_nSequenceHeader);
            encoder->SetWindowVerticalOffset(m_nVertOffset);
            encoder->SetWindowHorizontalOffset(m_nHorzOffset);
            encoder->SetWindowHorizontalSize(m_nHorzSize);
            encoder->SetWindowVerticalSize(m_nVertSize);
            CInputSourceType input;
            // With no input button checked, the row's own input is used, so -1 never reaches
            // SetValue from the member. The aspect ratio below follows the same rule.
            input.SetValue(m_nInput >= 0 ? m_nInput : CInputSourceType(&row).GetIndex());
            // The encoder takes the driver code given by the class, not the button position.
            encoder->SetInputSource(input.GetDriverCode());
            CAnalogComponentType analog;
            analog.SetFromButtonIndex(m_nAnalog);
            encoder->SetAnalogComponentType(analog.GetDriverCode());
            encoder->SetAllGopsClosed(m_bAllClosed);
            encoder->SetSyncStabilizer(m_bStabilizer);
            encoder->SetVideoAspectRatio(m_nAspect >= 0 ? m_nAspect : CVideoAspectRatio(&row).GetIndex());
            encoder->SetAutoColorDetection(m_bAutoColor);
            encoder->SetRemoveSetupPedestal(m_bRemoveSetup);
            encoder->SetAltNonIntraQuantizerMatrix(m_bAltQuant);
            // The width is sent only where the row and the encoder allow the control, by the same
            // class that governs the combo.
            if (CMpeg2HorizontalResolutionType::IsControlEnabled(&row, encoder)) {
                std::int32_t type = 0;
                // The type starts at 0, so the returned status has to be tested as well; otherwise
                // a failed query would look like an encoder that reported type 0.
                if (encoder->GetMpegType(&type) == 0 && type == 0) {
                    // The type is changed and the encoder cued before the width is set; an encoder
                    // that already reports another type skips both steps.
                    encoder->SetMpegType(1);
                    encoder->Cue(0);
                }
                encoder->SetMpeg2HorizontalResolution(width);
            }
        }
        // Shows the distance that was used: if the combo had no number, the row's value now
        // appears in it.
        m_strReference = QString::number(reference);
        UpdateData(false);
    } catch (...) {
    }
}
