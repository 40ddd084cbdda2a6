/*
 * Builds the audio controls and carries their values between three places: the controls, the
 * page's number members and the row's record. DoDataExchange links controls and members, while
 * RecordToPage and PageToRecord link members and record. ApplyToEncoder stores the row and then
 * passes the members on to the encoder.
 */
#include "src/ecl_views/PageAudio.h"

#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/AudioTypes.h"
#include "src/params/EncoderInterface.h"
#include "src/params/Registrations.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>

// The order inside each radio list matters, since DoDataExchange hands over the whole list with a
// single number. Dual Channel therefore stands before Single Channel although its id is the higher
// one.
CPageAudio::CPageAudio(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_mode(MakeRadios(this, {{IDC_STEREO, "Stereo"}, {IDC_JOINT, "Joint Stereo"}, {IDC_DUAL, "Dual Channel"},
                               {IDC_SINGLE, "Single Channel"}})),
      m_rate(MakeRadios(this, {{IDC_32K, "32KHz"}, {IDC_44K, "44.1KHz"}, {IDC_48K, "48KHz"}})),
      m_attenuation(MakeRadios(this, {{IDC_ATTEN_AUTO, "Auto"}, {IDC_ATTEN_NONE, "None"}, {IDC_ATTEN_4DB, "4 dB"}})),
      m_leftEdit(Named(new QLineEdit, IDC_LEFT_GAIN)), m_rightEdit(Named(new QLineEdit, IDC_RIGHT_GAIN)),
      m_leftSpin(Named(new CSpinButton, IDC_LEFT_SPIN)), m_rightSpin(Named(new CSpinButton, IDC_RIGHT_SPIN))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* gain = new QGroupBox(QStringLiteral("Gain"));
    auto* gainForm = new QFormLayout(gain);
    for (QLineEdit* edit : {m_leftEdit, m_rightEdit})
        edit->setFixedWidth(44);
    gainForm->addRow(QStringLiteral("Left:"), WithSpin(m_leftEdit, m_leftSpin));
    gainForm->addRow(QStringLiteral("Right:"), WithSpin(m_rightEdit, m_rightSpin));
    m_leftSpin->SetRange(-10, 10);
    m_rightSpin->SetRange(-10, 10);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(MakeGroup("Mode", Widgets(m_mode)), 0, Qt::AlignTop);
    layout->addWidget(MakeGroup("Sample Rate", Widgets(m_rate)), 0, Qt::AlignTop);
    layout->addWidget(gain, 0, Qt::AlignTop);
    layout->addWidget(MakeGroup("Attenuation", Widgets(m_attenuation)), 0, Qt::AlignTop);
    layout->addStretch();

    // Keyboard order: attenuation, mode, sample rate, then the gains, as the page exchanges them.
    QWidget* previous = nullptr;
    for (const auto* group : {&m_attenuation, &m_mode, &m_rate})
        for (QAbstractButton* b : *group) {
            // The first button has nothing before it. Afterwards previous carries over from one
            // group to the next, so the last attenuation button leads to the first mode button.
            if (previous != nullptr)
                setTabOrder(previous, b);
            previous = b;
        }
    setTabOrder(previous, m_leftEdit);
    setTabOrder(m_leftEdit, m_rightEdit);

    // The control id is read back from the object name, so that name must stay a decimal number;
    // toInt gives 0 for other text.
    for (const auto* group : {&m_attenuation, &m_mode, &m_rate})
        for (QAbstractButton* b : *group)
            WatchButton(b, b->objectName().toInt());
    WatchEdit(m_leftEdit, IDC_LEFT_GAIN);
    WatchEdit(m_rightEdit, IDC_RIGHT_GAIN);
    SetDefaults();
}

// The radio groups are exchanged before the gains, so a gain that fails does not hold them back.
// If the left gain fails, the right one is not exchanged and the result is false.
bool CPageAudio::DoDataExchange(bool save)
{
    NormalizeIntegerText(save, m_leftEdit);
    NormalizeIntegerText(save, m_rightEdit);
    PageExchange::Radio(save, m_attenuation, m_nAttenuation);
    PageExchange::Radio(save, m_mode, m_nMode);
    PageExchange::Radio(save, m_rate, m_nSampleRate);
    return PageExchange::Int(save, m_leftEdit, m_nLeftGain) && PageExchange::Int(save, m_rightEdit, m_nRightGain);
}

// Sets the members alone and leaves the controls as they are. The 2 stands for the third sample
// rate in the constructor's list, 48KHz, counting from 0.
void CPageAudio::SetDefaults()
{
    m_nAttenuation = 0;
    m_nLeftGain = 0;
    m_nRightGain = 0;
    m_nMode = 0;
    m_nSampleRate = 2;
}

// Gains are copied as numbers, while the other three settings are held as text in the record and
// become indexes through their parameter types.
void CPageAudio::RecordToPage(const ECLRECORD* record)
{
    m_nLeftGain = record->nAudioGainLeft;
    m_nRightGain = record->nAudioGainRight;
    m_nMode = CAudioMode(record).GetIndex();
    m_nSampleRate = CAudioSampleRate(record).GetIndex();
    m_nAttenuation = CAudioAttenuation(record).GetIndex();
    EnableControls(record);
}

// The reverse of RecordToPage: each index is turned back into its text. The values come from the
// members, so edits not yet exchanged are not included.
void CPageAudio::PageToRecord(ECLRECORD* record)
{
    record->nAudioGainLeft = m_nLeftGain;
    record->nAudioGainRight = m_nRightGain;
    CAudioMode mode;
    mode.SetValue(m_nMode);
    SetRecordText(record->szAudioMode, mode.GetText());
    CAudioSampleRate rate;
    rate.SetValue(m_nSampleRate);
    SetRecordText(record->szAudioSampleRate, rate.GetText());
    CAudioAttenuation attenuation;
    attenuation.SetValue(m_nAttenuation);
    SetRecordText(record->szAudioAttenuation, attenuation.GetText());
}

// Each gain edit shares one rule with its spin button, so the two are switched together. The
// attenuation rule also looks at the encoder. An exception ends the pass and does not reach the
// caller.
void CPageAudio::EnableControls(const ECLRECORD* record)
{
    try {
        for (QAbstractButton* b : m_mode)
            EnableWith(b, [&](IParamControl* c) { CAudioMode::EnableControl(c, record); });
        for (QAbstractButton* b : m_rate)
            EnableWith(b, [&](IParamControl* c) { CAudioSampleRate::EnableControl(c, record); });
        EnableWith(m_leftEdit, m_leftSpin, [&](IParamControl* c) { CAudioGain::EnableControl(c, record); });
        EnableWith(m_rightEdit, m_rightSpin, [&](IParamControl* c) { CAudioGain::EnableControl(c, record); });
        for (QAbstractButton* b : m_attenuation)
            EnableWith(b, [&](IParamControl* c) { CAudioAttenuation::EnableControl(c, record, GetPageEncoder()); });
    } catch (...) {
    }
}

void CPageAudio::ApplyToEncoder()
{
    try {
        // The row is stored before the encoder is looked up, so this step happens even when there
        // is no encoder.
        StoreRow(GetRow());
        IEncoderControl* encoder = GetPageEncoder();
        if (encoder == nullptr)
            return;
        encoder->SetAudioGainLeft(m_nLeftGain);
        encoder->SetAudioGainRight(m_nRightGain);
        encoder->SetAudioAttenuation(m_nAttenuation);
        encoder->SetAudioMode(m_nMode);
        CAudioSampleRate rate;
        int index = m_nSampleRate;
        rate.SetValue(index);
        // Mode and attenuation go to the encoder as indexes, but the sample rate goes as the value
        // GetSampleRate gives for the index.
        encoder->SetAudioSampleRate(rate.GetSampleRate());
        UpdateData(false);
    } catch (...) {
    }
}
