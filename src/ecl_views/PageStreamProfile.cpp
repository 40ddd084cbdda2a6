/*
 * Builds the stream page and moves its settings between three places: the controls, the page's
 * members and either an ECLRECORD or the running encoder. DoDataExchange links controls and
 * members, RecordToPage and PageToRecord link members and record, and ApplyToEncoder sends the
 * members on to the encoder. Constant and variable bit rates have separate controls and members,
 * and the rate type decides which set is written to the record's shared system, video and audio
 * fields. Radio groups are handled by index, so the button order given in the constructor is
 * relied on throughout.
 */
#include "src/ecl_views/PageStreamProfile.h"

#include "src/ecl/ECLTable.h"
#include "src/ecl_views/ParamWidgets.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/params/EncoderInterface.h"
#include "src/params/Registrations.h"
#include "src/params/SimpleTypes.h"
#include "src/params/StreamTypes.h"

#include "platform/win/Window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The rate a list's text names, or the record's own when the list shows none.
int AudioRateOf(const QString& text, int recordRate)
{
    // Empty text means that the list has no matching entry. With a record rate of 256000, which
    // the variable list does not offer, the result stays 256000 instead of being parsed from
    // nothing.
    if (text.isEmpty())
        return recordRate;
    CAudioBitrate rate;
    return rate.SetFromString(text.toStdString());
}

} // namespace

// The order of buttons in each MakeRadios call is part of the page's logic: index 0 of the rate
// type is Constant, index 1 of the MPEG type is MPEG 2, and EnableControls addresses the
// multiplexer buttons by position. Reordering a list here means changing those places as well.
CPageStreamProfile::CPageStreamProfile(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_audioConstant(Named(new QComboBox, IDC_AUDIO_CONSTANT)), m_audioVariable(Named(new QComboBox, IDC_AUDIO_VARIABLE)),
      m_minQuant(Named(new QComboBox, IDC_MIN_QUANT)), m_systemRate(Named(new QLineEdit, IDC_SYSTEM_RATE)),
      m_videoRate(Named(new QLineEdit, IDC_VIDEO_RATE)), m_targetSystem(Named(new QLineEdit, IDC_TARGET_SYSTEM)),
      m_peakVideo(Named(new QLineEdit, IDC_PEAK_VIDEO)), m_targetVideo(Named(new QLineEdit, IDC_TARGET_VIDEO)),
      m_rateType(MakeRadios(this, {{IDC_CONSTANT, "Constant"}, {IDC_VARIABLE, "Variable"}})),
      m_mpegType(MakeRadios(this, {{IDC_MPEG1, "MPEG 1"}, {IDC_MPEG2, "MPEG 2"}})),
      m_multiplexer(MakeRadios(this, {{IDC_SYSTEM, "System"}, {IDC_TRANSPORT, "Transport"}, {IDC_VIDEO_CD, "Video CD"},
                                      {IDC_AV_SPLIT, "A/V Split"}, {IDC_VIDEO_ONLY, "Video Only"},
                                      {IDC_AUDIO_ONLY, "Audio Only"}}))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    for (const char* rate : {"64000", "96000", "112000", "128000", "160000", "192000", "224000", "320000", "384000"})
        m_audioVariable->addItem(QString::fromLatin1(rate));
    // The entries run from 0 to 10 in order, so the list index equals the quantiser value. That is
    // why DoDataExchange can exchange the index directly, and why -1 stands for no selection.
    for (int q = 0; q <= 10; ++q)
        m_minQuant->addItem(QString::number(q));
    FillConstantAudioList();
    for (QLineEdit* edit : {m_systemRate, m_videoRate, m_targetSystem, m_peakVideo, m_targetVideo})
        edit->setFixedWidth(80);
    for (QComboBox* combo : {m_audioConstant, m_audioVariable, m_minQuant})
        combo->setMinimumContentsLength(7);

    // Passing the box to the layout's constructor installs the layout on it, so rows added later
    // make their widgets children of that box.
    auto form = [](QGroupBox* box) {
        auto* f = new QFormLayout(box);
        f->setContentsMargins(6, 2, 6, 4);
        f->setVerticalSpacing(2);
        return f;
    };
    auto* constant = new QGroupBox(QStringLiteral("Constant Bitrate"));
    QFormLayout* c = form(constant);
    c->addRow(QStringLiteral("System"), m_systemRate);
    c->addRow(QStringLiteral("Video"), m_videoRate);
    c->addRow(QStringLiteral("Audio"), m_audioConstant);
    auto* variable = new QGroupBox(QStringLiteral("Variable Bitrate"));
    QFormLayout* v = form(variable);
    v->addRow(QStringLiteral("Target System"), m_targetSystem);
    v->addRow(QStringLiteral("Audio"), m_audioVariable);
    v->addRow(QStringLiteral("Peak Video"), m_peakVideo);
    v->addRow(QStringLiteral("Target Video"), m_targetVideo);
    v->addRow(QStringLiteral("Min Quant"), m_minQuant);

    auto* types = new QVBoxLayout;
    types->addWidget(MakeGroup("Video Type", Widgets(m_mpegType)));
    types->addWidget(MakeGroup("Bitrate Type", Widgets(m_rateType)));
    types->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeGroup("Multiplexer", Widgets(m_multiplexer)), 0, Qt::AlignTop);
    layout->addLayout(types);
    layout->addWidget(constant, 0, Qt::AlignTop);
    layout->addWidget(variable, 0, Qt::AlignTop);
    layout->addStretch();

    // The tab order is collected in one list and then linked pair by pair. It is set after the
    // layouts are built because the edits and combo boxes were created without a parent, and Qt
    // needs both widgets of a pair to be in the same window. The order differs from the visual
    // one: the constant audio list comes first.
    std::vector<QWidget*> order{m_audioConstant};
    for (QAbstractButton* b : m_rateType)
        order.push_back(b);
    order.push_back(m_systemRate);
    order.push_back(m_videoRate);
    for (const auto* group : {&m_mpegType, &m_multiplexer})
        for (QAbstractButton* b : *group)
            order.push_back(b);
    for (QWidget* w : std::initializer_list<QWidget*>{m_targetVideo, m_peakVideo, m_targetSystem, m_minQuant, m_audioVariable})
        order.push_back(w);
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The object name carries the control id as decimal text, so toInt recovers the id to report.
    // A control whose name is not a number would be watched under id 0.
    for (const auto* group : {&m_rateType, &m_mpegType, &m_multiplexer})
        for (QAbstractButton* b : *group)
            WatchButton(b, b->objectName().toInt());
    for (QLineEdit* edit : {m_systemRate, m_videoRate, m_targetSystem, m_peakVideo, m_targetVideo})
        WatchEdit(edit, edit->objectName().toInt());
    for (QComboBox* combo : {m_audioConstant, m_audioVariable, m_minQuant})
        WatchCombo(combo, combo->objectName().toInt());
    // This sets the members and leaves the controls alone; an exchange with save false is what
    // displays them.
    SetDefaults();
}

void CPageStreamProfile::FillConstantAudioList()
{
    // The wrapper gives CAudioBitrate the interface through which it fills the Qt combo box, so
    // the offered rates are defined in that class and not on this page.
    CParamComboBox list(m_audioConstant);
    CAudioBitrate::FillList(&list);
}

bool CPageStreamProfile::OnSetActive()
{
    // The constant list is refilled on each activation, before the base class takes its turn, so
    // the base step works with the fresh entries.
    FillConstantAudioList();
    return CPageEcl::OnSetActive();
}

bool CPageStreamProfile::DoDataExchange(bool save)
{
    // The exchange stops at the first number that fails. When saving, the members handled before
    // that point already hold the new values and the later ones keep their old ones: a bad video
    // rate leaves the rate type updated but the MPEG type and multiplexer unchanged. Callers must
    // therefore heed the false result.
    PageExchange::ComboText(save, m_audioConstant, m_strAudioConstant);
    PageExchange::Radio(save, m_rateType, m_nRateType);
    if (!PageExchange::Int(save, m_systemRate, m_nSystemRate) || !PageExchange::Int(save, m_videoRate, m_nVideoRate))
        return false;
    PageExchange::Radio(save, m_mpegType, m_nMpegType);
    PageExchange::Radio(save, m_multiplexer, m_nMultiplexer);
    if (!PageExchange::Int(save, m_targetVideo, m_nTargetVideo) || !PageExchange::Int(save, m_peakVideo, m_nPeakVideo)
        || !PageExchange::Int(save, m_targetSystem, m_nTargetSystem))
        return false;
    PageExchange::ComboIndex(save, m_minQuant, m_nMinQuant);
    PageExchange::ComboText(save, m_audioVariable, m_strAudioVariable);
    return true;
}

void CPageStreamProfile::SetDefaults()
{
    // The constant defaults fit together: 1150000 for video plus 192000 for audio is 1342000,
    // which stays below the system rate of 1360800.
    m_strAudioConstant = QStringLiteral("192000");
    m_nRateType = 0;
    m_nSystemRate = 1360800;
    m_nMpegType = 0;
    m_nMultiplexer = 0;
    // Index -1 leaves the list with no entry chosen, since its first entry, 0, is a real value.
    m_nMinQuant = -1;
    m_nVideoRate = 1150000;
    m_nTargetVideo = 5000000;
    m_nPeakVideo = 7000000;
    m_nTargetSystem = 1360800;
    // An empty text makes AudioRateOf fall back to the rate held by the record.
    m_strAudioVariable.clear();
}

void CPageStreamProfile::RecordToPage(const ECLRECORD* record)
{
    m_nMinQuant = record->nMinQuant;
    m_nPeakVideo = record->nPeakVideoBitrate;
    // The record has one video and one system rate in use, so each is loaded into both the
    // constant and the variable member. A video rate of 4000000 therefore appears in both edits,
    // whichever type is active.
    m_nTargetVideo = record->nVideoBitrate;
    m_nVideoRate = record->nVideoBitrate;
    m_nMultiplexer = CMultiplexerType(record).GetIndex();
    m_nMpegType = CMpegType(record).GetIndex();
    m_nRateType = CVideoBitrateType(record).GetIndex();
    m_nSystemRate = record->nSystemBitrate;
    m_nTargetSystem = record->nSystemBitrate;
    CAudioBitrate audio;
    m_strAudioConstant = QString::fromStdString(audio.SetValueGetText(record->nAudioBitrate));
    // Both lists get the same text. The variable one may have no such entry, which PageToRecord
    // allows for.
    m_strAudioVariable = m_strAudioConstant;
    EnableControls(record);
}

void CPageStreamProfile::PageToRecord(ECLRECORD* record)
{
    // These three are written for either rate type; the choice further down concerns the system,
    // video and audio rates.
    record->nPeakVideoBitrate = m_nPeakVideo;
    record->nTargetVideoBitrate = m_nTargetVideo;
    record->nMinQuant = m_nMinQuant;
    CMpegType mpeg;
    int mpegIndex = m_nMpegType;
    mpeg.SetValue(mpegIndex);
    // The video type first: the multiplexer's name ("System" or "Program") depends on it.
    SetRecordText(record->szVideoType, mpeg.GetText());
    CMultiplexerType(m_nMultiplexer).WriteToRecord(record);
    CVideoBitrateType rateType;
    int rateIndex = m_nRateType;
    rateType.SetValue(rateIndex);
    SetRecordText(record->szVideoBitrateType, rateType.GetText());
    // Starting from the record's own rate gives AudioRateOf its fallback for a list that shows
    // nothing.
    int audio = record->nAudioBitrate;
    // Index 0 is the Constant button. The values of the set not chosen stay out of the shared rate
    // fields.
    if (rateIndex == 0) {
        audio = AudioRateOf(m_strAudioConstant, audio);
        record->nSystemBitrate = m_nSystemRate;
        record->nVideoBitrate = m_nVideoRate;
    } else {
        // A rate the variable list lacks shows no entry there; the record keeps its own rate.
        audio = AudioRateOf(m_strAudioVariable, audio);
        record->nSystemBitrate = m_nTargetSystem;
        record->nVideoBitrate = m_nTargetVideo;
    }
    // Snap is applied to the outcome of both branches, so a rate kept from the record passes
    // through it just as a chosen one does.
    record->nAudioBitrate = CAudioBitrate::Snap(audio);
}

void CPageStreamProfile::EnableControls(const ECLRECORD* record)
{
    // An exception ends the pass quietly: controls already handled keep their new state and the
    // rest stay as they were.
    try {
        IEncoderControl* encoder = GetPageEncoder();
        // Positions follow the constructor: 0 System, 1 Transport, 2 Video CD, 3 A/V Split, 4
        // Video Only, 5 Audio Only. Positions 3 and 4 share the general CEclDataType rule.
        EnableWith(m_multiplexer[0], [&](IParamControl* c) { CMultiplexerType::EnableSystemButton(c, record); });
        EnableWith(m_multiplexer[1], [&](IParamControl* c) { CMultiplexerType::EnableTransportButton(c, record); });
        EnableWith(m_multiplexer[2], [&](IParamControl* c) { CMultiplexerType::EnableVideoCdButton(c, record); });
        EnableWith(m_multiplexer[3], [&](IParamControl* c) { CEclDataType::EnableControl(c, record); });
        EnableWith(m_multiplexer[4], [&](IParamControl* c) { CEclDataType::EnableControl(c, record); });
        EnableWith(m_multiplexer[5], [&](IParamControl* c) { CMultiplexerType::EnableAudioOnlyButton(c, record); });
        EnableWith(m_mpegType[0], [&](IParamControl* c) { CMpegType::EnableMpeg1Button(c, record); });
        EnableWith(m_mpegType[1], [&](IParamControl* c) { CMpegType::EnableMpeg2Button(c, record, encoder); });
        EnableWith(m_rateType[0], [&](IParamControl* c) { CVideoBitrateType::EnableConstantButton(c, record); });
        EnableWith(m_rateType[1], [&](IParamControl* c) { CVideoBitrateType::EnableVariableButton(c, record); });
        EnableWith(m_systemRate, [&](IParamControl* c) { CMuxBitrateConstant::EnableControl(c, record); });
        EnableWith(m_videoRate, [&](IParamControl* c) { CConstantVideoBitrate::EnableControl(c, record); });
        EnableWith(m_audioConstant, [&](IParamControl* c) { CAudioBitrateConstant::EnableControl(c, record); });
        EnableWith(m_targetSystem, [&](IParamControl* c) { CMuxBitrateVariable::EnableControl(c, record); });
        CParamComboBox variable(m_audioVariable);
        CAudioBitrateVariable::EnableControl(&variable, record);
        EnableWith(m_peakVideo, [&](IParamControl* c) { CVideoBitrateMax::EnableControl(c, record); });
        EnableWith(m_targetVideo, [&](IParamControl* c) { CVideoBitrateAverage::EnableControl(c, record); });
        EnableWith(m_minQuant, [&](IParamControl* c) { CAverageMinimumQuantization::EnableControl(c, record); });
    } catch (...) {
    }
}

void CPageStreamProfile::ApplyToEncoder()
{
    try {
        // The store comes before the read, so the copy fetched below is taken after StoreRow has
        // run.
        StoreRow(GetRow());
        ECLRECORD row{};
        // The row serves here as the fallback for an empty audio list. Without a table, or when
        // the read returns a negative result, the rate of a default CAudioBitrate takes its place.
        // The null test must come first because the second test uses the table.
        if (GetTable() == nullptr || GetTable()->GetRecord(GetRow(), &row) < 0)
            row.nAudioBitrate = CAudioBitrate().GetBitrate();
        if (IEncoderControl* encoder = GetPageEncoder()) {
            encoder->SetMultiplexerType(CMultiplexerType(m_nMultiplexer).GetDriverCode());
            // Index 1 sends 1; every other index, including -1 for no choice, sends 0.
            encoder->SetMpegType(m_nMpegType == 1 ? 1 : 0);
            CVideoBitrateType rateType;
            int rateIndex = m_nRateType;
            rateType.SetValue(rateIndex);
            encoder->SetVideoBitrateType(rateType.GetDriverCode());
            if (rateIndex == 0) {
                // Every rate of a constant stream is sent, whatever the encoder had before.
                encoder->SetAudioBitrate(AudioRateOf(m_strAudioConstant, row.nAudioBitrate));
                encoder->SetMuxBitrate(m_nSystemRate);
                encoder->SetVideoBitrate(m_nVideoRate);
            } else {
                // The variable branch also sends the minimum quantiser and the peak rate, which
                // the constant branch leaves untouched in the encoder.
                encoder->SetMinQuant(m_nMinQuant);
                encoder->SetAudioBitrate(AudioRateOf(m_strAudioVariable, row.nAudioBitrate));
                encoder->SetMuxBitrate(m_nTargetSystem);
                encoder->SetTargetVideoBitrate(m_nTargetVideo);
                encoder->SetPeakVideoBitrate(m_nPeakVideo);
            }
            // The encoder cues with the new profile on its own thread.
            win::PostMessage(g_hEncoderWnd.load(), WM_ENCODER_CUE);
        }
        // Rewrites the controls from the members, whether or not an encoder was present.
        UpdateData(false);
    } catch (...) {
    }
}
