/*
 * Builds a page that schedules a recording and sets up the tape deck for it, and keeps the start
 * time, the stop time and the span between them in step while the user types. DoDataExchange moves
 * values between the controls and the member variables, and RecordToPage and PageToRecord move
 * them between those members and an ECLRECORD. An edit reaches OnCommand, which runs ScheduleRule
 * before the base class handles the event. ScheduleRule ignores changes while m_bInitialised is
 * clear, while DoDataExchange is loading the controls (m_bWriting), or while it is itself at work
 * (m_nEditing).
 */
#include "src/ecl_views/PageSource.h"

#include "src/controls/DateTimeWnd.h"
#include "src/controls/SmpteWnd.h"
#include "src/ecl_views/EclNumber.h"
#include "src/ecl_views/ParamWidgets.h"
#include "src/ecl_views/SpinButton.h"
#include "src/params/GopDeckTypes.h"
#include "src/params/Registrations.h"
#include "src/params/ScheduleTypes.h"

#include "platform/win/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <cstdlib>

namespace {

// The order matters: SetDefaults indexes this with tm_mon, where 0 is January, and both month
// lists are filled from it. The same English names are matched by findText and handed to
// CScheduleTimeType, so a changed spelling would break the lookup in the lists.
constexpr std::array<const char*, 12> kMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

std::string Std(const QString& text)
{
    return text.toStdString();
}

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// atoi of a piece of the text: leading blanks and sign, then digits.
int Piece(const QString& text, int from, int length = -1)
{
    // A start past the end of the text gives an empty piece, which atoi reads as 0, so a
    // half-typed time counts its absent parts as zero. With "01:30:05", from 3 and length 2 give
    // 30; a length of -1 takes everything up to the end.
    return std::atoi(text.mid(from, length).toLatin1().constData());
}

// Takes the same parts through the same type as PageToRecord does, so the times ScheduleRule
// compares are built like the ones that get stored.
std::time_t TimeOf(const QString& month, int day, int year, const QString& time)
{
    CScheduleTimeType t;
    t.SetFromParts(Std(month), day, year, Std(time));
    return t.GetTime();
}

} // namespace

// Named ties each control to its id, which the loops further down read back from objectName(). The
// three SMPTE edits share m_range, which learns in the body which of them is the in point, the out
// point and the duration.
CPageSource::CPageSource(QWidget* parent)
    : CPageEcl(kTemplateId, parent),
      m_onMonth(Named(new QComboBox, IDC_ON_MONTH)), m_offMonth(Named(new QComboBox, IDC_OFF_MONTH)),
      m_onDay(Named(new CEclNumber, IDC_ON_DAY)), m_onYear(Named(new CEclNumber, IDC_ON_YEAR)),
      m_offDay(Named(new CEclNumber, IDC_OFF_DAY)), m_offYear(Named(new CEclNumber, IDC_OFF_YEAR)),
      m_elapsedDays(Named(new CEclNumber, IDC_ELAPSED_DAYS)), m_onTime(Named(new CDateTimeWnd, IDC_TIME_ON)),
      m_offTime(Named(new CDateTimeWnd, IDC_TIME_OFF)), m_elapsedTime(Named(new CDateTimeWnd, IDC_ELAPSED_TIME)),
      m_markIn(Named(new CSmpteWnd(&m_range), IDC_MARK_IN)), m_markOut(Named(new CSmpteWnd(&m_range), IDC_MARK_OUT)),
      m_elapsedSmpte(Named(new CSmpteWnd(&m_range), IDC_ELAPSED_SMPTE)),
      m_deckNumber(Named(new QLineEdit, IDC_DECK_NUMBER)), m_deckName(Named(new QLineEdit, IDC_DECK_NAME)),
      m_preroll(Named(new QLineEdit, IDC_PREROLL)), m_postroll(Named(new QLineEdit, IDC_POSTROLL)),
      m_accuracy(Named(new QLineEdit, IDC_ACCURACY)), m_clipName(Named(new QLineEdit, IDC_CLIP_NAME)),
      m_browse(Named(new QPushButton(QStringLiteral("Browse...")), IDC_BROWSE)),
      m_onDaySpin(Named(new CSpinButton, IDC_ON_DAY_SPIN)), m_onYearSpin(Named(new CSpinButton, IDC_ON_YEAR_SPIN)),
      m_offDaySpin(Named(new CSpinButton, IDC_OFF_DAY_SPIN)), m_offYearSpin(Named(new CSpinButton, IDC_OFF_YEAR_SPIN)),
      m_elapsedDaysSpin(Named(new CSpinButton, IDC_ELAPSED_DAYS_SPIN)), m_deckSpin(Named(new CSpinButton, IDC_DECK_SPIN)),
      m_prerollSpin(Named(new CSpinButton, IDC_PREROLL_SPIN)), m_postrollSpin(Named(new CSpinButton, IDC_POSTROLL_SPIN)),
      m_accuracySpin(Named(new CSpinButton, IDC_ACCURACY_SPIN)),
      m_encodeMode(MakeRadios(this, {{IDC_SCHEDULER_AND_VTR, "Scheduler and VTR"}, {IDC_SCHEDULER_ONLY, "Scheduler Only"},
                                     {IDC_VTR_ONLY, "VTR Only"}})),
      m_smpteMode(MakeRadios(this, {{IDC_SMPTE_25, "SMPTE 25"}, {IDC_SMPTE_30, "SMPTE 30"}, {IDC_SMPTE_30_DROP, "SMPTE 30 Drop"}}))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    for (QComboBox* month : {m_onMonth, m_offMonth})
        for (const char* name : kMonthNames)
            month->addItem(QString::fromLatin1(name));
    // The digit limits go with the spin ranges below: two digits cover day 31, and five cover
    // 25000 elapsed days.
    m_onYear->SetMaxDigits(4);
    m_offYear->SetMaxDigits(4);
    m_onDay->SetMaxDigits(2);
    m_offDay->SetMaxDigits(2);
    m_elapsedDays->SetMaxDigits(5);
    // The range object needs all three edits, each in its own role; swapping the in and out edits
    // would turn the span around.
    m_range.SetInEdit(m_markIn);
    m_range.SetOutEdit(m_markOut);
    m_range.SetDurationEdit(m_elapsedSmpte);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_onDay, m_offDay})
        e->setFixedWidth(28);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_onYear, m_offYear, m_elapsedDays})
        e->setFixedWidth(44);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_onTime, m_offTime, m_elapsedTime})
        e->setFixedWidth(64);
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_markIn, m_markOut, m_elapsedSmpte})
        e->setFixedWidth(80);
    for (QLineEdit* e : {m_deckNumber, m_preroll, m_postroll, m_accuracy})
        e->setFixedWidth(48);
    m_deckName->setFixedWidth(96);

    // The groups and their controls start without a parent. They get one when the nested layouts
    // are added to the page's own layout at the end, and from then on Qt deletes them with the
    // page. A control left out of the layouts would miss this.
    auto* output = new QGroupBox(QStringLiteral("Output File"));
    auto* o = new QHBoxLayout(output);
    TightGroupLayout(o);
    o->addWidget(new QLabel(QStringLiteral("Clip Name:")));
    o->addWidget(m_clipName, 1);
    o->addWidget(m_browse);

    auto* schedule = new QGroupBox(QStringLiteral("Schedule"));
    auto* s = new QGridLayout(schedule);
    TightGroupLayout(s);
    s->addWidget(new QLabel(QStringLiteral("Month")), 0, 1);
    s->addWidget(new QLabel(QStringLiteral("Day")), 0, 2);
    s->addWidget(new QLabel(QStringLiteral("Year")), 0, 3);
    s->addWidget(new QLabel(QStringLiteral("HH:MM:SS")), 0, 4);
    s->addWidget(new QLabel(QStringLiteral("Time On:")), 1, 0);
    s->addWidget(m_onMonth, 1, 1);
    s->addWidget(WithSpin(m_onDay, m_onDaySpin), 1, 2);
    s->addWidget(WithSpin(m_onYear, m_onYearSpin), 1, 3);
    s->addWidget(m_onTime, 1, 4);
    s->addWidget(new QLabel(QStringLiteral("Time Off:")), 2, 0);
    s->addWidget(m_offMonth, 2, 1);
    s->addWidget(WithSpin(m_offDay, m_offDaySpin), 2, 2);
    s->addWidget(WithSpin(m_offYear, m_offYearSpin), 2, 3);
    s->addWidget(m_offTime, 2, 4);
    s->addWidget(new QLabel(QStringLiteral("Elapsed:")), 3, 0);
    s->addWidget(WithSpin(m_elapsedDays, m_elapsedDaysSpin), 3, 3);
    s->addWidget(m_elapsedTime, 3, 4);

    auto* vtr = new QGroupBox(QStringLiteral("VTR"));
    auto* v = new QGridLayout(vtr);
    TightGroupLayout(v);
    // Puts the "F" label right beside an edit that is already paired with its spin, so the two
    // share one grid cell.
    auto frames = [](QWidget* edit) {
        auto* box = new QWidget;
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        l->addWidget(edit);
        l->addWidget(new QLabel(QStringLiteral("F")));
        return box;
    };
    v->addWidget(new QLabel(QStringLiteral("Mark In:")), 0, 0);
    v->addWidget(m_markIn, 0, 1);
    v->addWidget(new QLabel(QStringLiteral("Mark Out:")), 1, 0);
    v->addWidget(m_markOut, 1, 1);
    v->addWidget(new QLabel(QStringLiteral("Elapsed:")), 2, 0);
    v->addWidget(m_elapsedSmpte, 2, 1);
    v->addWidget(new QLabel(QStringLiteral("Deck #:")), 3, 0);
    v->addWidget(WithSpin(m_deckNumber, m_deckSpin), 3, 1, Qt::AlignLeft);
    v->addWidget(new QLabel(QStringLiteral("Name:")), 0, 2);
    v->addWidget(m_deckName, 0, 3);
    v->addWidget(new QLabel(QStringLiteral("Preroll:")), 1, 2);
    v->addWidget(frames(WithSpin(m_preroll, m_prerollSpin)), 1, 3);
    v->addWidget(new QLabel(QStringLiteral("Postroll:")), 2, 2);
    v->addWidget(frames(WithSpin(m_postroll, m_postrollSpin)), 2, 3);
    v->addWidget(new QLabel(QStringLiteral("Accuracy:")), 3, 2);
    v->addWidget(frames(WithSpin(m_accuracy, m_accuracySpin)), 3, 3);

    // The schedule and the deck above; the output file and the two modes (their buttons in two
    // rows) below them.
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(schedule, 0, Qt::AlignTop);
    row->addWidget(vtr, 0, Qt::AlignTop);
    row->addStretch();
    auto* lower = new QHBoxLayout;
    lower->setSpacing(2);
    lower->addWidget(output, 1, Qt::AlignTop);
    lower->addWidget(MakeGroup("SMPTE Mode", Widgets(m_smpteMode), 2), 0, Qt::AlignTop);
    lower->addWidget(MakeGroup("Encode Mode", Widgets(m_encodeMode), 2), 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    TightPageLayout(layout);
    layout->addLayout(row);
    layout->addLayout(lower);
    layout->addStretch();

    // Spin ranges. The year spins take the years the page accepts, so a step never leaves them.
    m_onDaySpin->SetRange(1, 31);
    // 31 is just the starting limit for both day spins; EnableControls narrows each to the length
    // of the chosen month.
    m_offDaySpin->SetRange(1, 31);
    m_onYearSpin->SetRange(kFirstYear, kLastYear);
    m_offYearSpin->SetRange(kFirstYear, kLastYear);
    m_deckSpin->SetRange(1, 31);
    for (CSpinButton* spin : {m_prerollSpin, m_postrollSpin, m_accuracySpin})
        spin->SetRange(0, 30000);
    m_elapsedDaysSpin->SetRange(0, 25000);
    // The plain range is not enough for the deck number: OnDeckSpin changes each step so that it
    // lands where the list of registered decks allows.
    m_deckSpin->SetDeltaHandler([this](SpinDeltaNotification& n) { OnDeckSpin(n); });

    // Keyboard order follows the exchange order.
    const std::vector<QWidget*> order{m_clipName,   m_browse,    m_markIn,     m_markOut,  m_elapsedTime, m_offTime,
                                      m_onTime,     m_elapsedSmpte, m_deckName, m_deckNumber, m_postroll, m_preroll,
                                      m_accuracy,   m_offDay,    m_onDay,      m_offMonth, m_onMonth,     m_smpteMode[0],
                                      m_smpteMode[1], m_smpteMode[2], m_offYear, m_onYear,  m_elapsedDays, m_encodeMode[0],
                                      m_encodeMode[1], m_encodeMode[2]};
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs,
    // starting at the second entry.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The list serves a second purpose here: it decides which controls are watched. A new control
    // must be added to it, or it gets neither its place in the tab order nor a watch. Browse is
    // skipped because it has a click handler of its own below.
    for (QWidget* w : order) {
        const int id = w->objectName().toInt();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (id != IDC_BROWSE)
                WatchButton(b, id);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            WatchEdit(e, id);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            WatchCombo(c, id);
        }
    }
    // The schedule fields are followed as their text changes, also when the page writes them.
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{m_onTime, m_offTime, m_elapsedTime, m_offYear, m_elapsedDays,
                                                          m_onYear, m_onDay, m_offDay}) {
        // The id is copied into the lambda because the handler runs long after this loop has
        // ended. textChanged, unlike textEdited, also fires for setText, which is why ScheduleRule
        // needs its guards against the page's own writes.
        const int id = e->objectName().toInt();
        connect(e, &QLineEdit::textChanged, this, [this, id] { OnCommand(kEditChange, id); });
    }
    connect(m_browse, &QPushButton::clicked, this, [this] { OnBrowseOutputFile(); });
    SetDefaults();
    // Set last: until then ScheduleRule returns at once, so a change signalled while the page is
    // being built cannot alter the schedule members.
    m_bInitialised = 1;
}

// Asks with day 1 because it exists in every month; a day such as 31 could fall outside a shorter
// month. The year is needed for February, which has 29 days in 2024 and 28 in 2023.
int CPageSource::DaysIn(const QString& month, int year)
{
    CScheduleTimeType t;
    t.SetFromParts(Std(month), 1, year, "00:00:00");
    return t.GetDaysInMonth();
}

// Sets the members and leaves the controls alone; they show the defaults after a
// DoDataExchange(false). Both times get the same moment, which agrees with the elapsed span of
// zero.
void CPageSource::SetDefaults()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, where localtime would return a buffer shared
    // by the whole process.
    localtime_r(&now, &local);
    char text[64];
    m_strClipName = QStringLiteral("APPEND");
    m_strMarkIn = QStringLiteral("00:00:00:00");
    m_strMarkOut = QStringLiteral("00:00:00:00");
    m_strElapsedTime = QStringLiteral("0 00:00:00");
    // The 24-hour form with two digits per part, as the HH:MM:SS heading above the time fields
    // says.
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    m_strOffTime = m_strOnTime = QString::fromLatin1(text);
    m_strElapsedSmpte = QStringLiteral("00:00:00:00");
    m_strDeckName.clear();
    m_nDeckNumber = 1;
    m_nPostroll = 30;
    m_nPreroll = 30;
    m_nAccuracy = 1;
    m_nOffDay = m_nOnDay = local.tm_mday;
    // The lists hold the English names; the defaults must match them.
    m_strOffMonth = m_strOnMonth = QString::fromLatin1(kMonthNames[static_cast<std::size_t>(local.tm_mon)]);
    m_nSmpteMode = 1;
    // tm_year counts from 1900, so 124 stands for 2024.
    m_nOffYear = m_nOnYear = local.tm_year + 1900;
    m_nElapsedDays = 0;
    m_nEncodeMode = 0;
}

// Stops at the first field that fails and returns false. Members handled before that point keep
// their new values, so after a failed save the members can be a mix of new and old and must not be
// taken as a complete set.
bool CPageSource::DoDataExchange(bool save)
{
    using namespace PageExchange;
    // Puts m_bWriting back on every way out, including the early returns. It restores the earlier
    // value instead of 0, so an exchange that runs inside another one does not clear the flag for
    // the outer one.
    struct Writing {
        int& flag;
        int was;
        ~Writing() { flag = was; }
    } writing{m_bWriting, m_bWriting};
    // Raised for a load alone. Filling the controls fires textChanged field by field, and
    // ScheduleRule would otherwise compare a new Time On with a Time Off that has not been loaded
    // yet and overwrite one of them.
    if (!save)
        m_bWriting = 1;
    if (!Text(save, m_clipName, m_strClipName) || !Text(save, m_markIn, m_strMarkIn) || !Text(save, m_markOut, m_strMarkOut)
        || !Text(save, m_elapsedTime, m_strElapsedTime) || !Text(save, m_offTime, m_strOffTime)
        || !Text(save, m_onTime, m_strOnTime, 11) || !Text(save, m_elapsedSmpte, m_strElapsedSmpte)
        || !Text(save, m_deckName, m_strDeckName))
        return false;
    if (!Int(save, m_deckNumber, m_nDeckNumber) || !Int(save, m_postroll, m_nPostroll) || !Int(save, m_preroll, m_nPreroll)
        || !Int(save, m_accuracy, m_nAccuracy))
        return false;
    // The check here is 1 to 31 whatever the month; the limit by month is applied in ScheduleRule
    // when a day is edited.
    if (!IntRange(save, m_offDay, m_nOffDay, 1, 31) || !IntRange(save, m_onDay, m_nOnDay, 1, 31))
        return false;
    ComboText(save, m_offMonth, m_strOffMonth);
    ComboText(save, m_onMonth, m_strOnMonth);
    Radio(save, m_smpteMode, m_nSmpteMode);
    if (!IntRange(save, m_offYear, m_nOffYear, kFirstYear, kLastYear)
        || !IntRange(save, m_onYear, m_nOnYear, kFirstYear, kLastYear) || !Int(save, m_elapsedDays, m_nElapsedDays))
        return false;
    Radio(save, m_encodeMode, m_nEncodeMode);
    return true;
}

// Fills the members, and writes to the controls directly just for the three SMPTE edits; the other
// fields appear with the next DoDataExchange(false). Those direct writes cannot disturb the
// schedule, because ScheduleRule does not handle the ids of the SMPTE edits.
void CPageSource::RecordToPage(const ECLRECORD* record)
{
    // The length is passed along because a string_view need not end in a null character.
    auto text = [](std::string_view field) { return QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size())); };
    m_strMarkIn = text(RecordText(record->szMarkIn));
    m_strMarkOut = text(RecordText(record->szMarkOut));
    m_strElapsedSmpte = text(RecordText(record->szElapsedSmpte));
    m_markIn->SetFromText(m_strMarkIn);
    m_markOut->SetFromText(m_strMarkOut);
    m_elapsedSmpte->SetFromText(m_strElapsedSmpte);
    m_strClipName = text(RecordText(record->szClipName));
    m_nDeckNumber = record->nVtrNumber;
    m_strDeckName = text(RecordText(record->szVtrName));
    m_nPreroll = record->nVtrPreroll;
    m_nPostroll = record->nVtrPostroll;
    m_nAccuracy = record->nVtrSeekAccuracy;

    std::string month;
    std::string time;
    CScheduleTimeType on(RecordText(record->szTimeOn));
    on.GetParts(month, m_nOnDay, m_nOnYear, time);
    m_strOnMonth = FromStd(month);
    m_strOnTime = FromStd(time);
    // The locals month and time are used again for the second time, so the values of Time On must
    // already be in their members here.
    CScheduleTimeType off(RecordText(record->szTimeOff));
    off.GetParts(month, m_nOffDay, m_nOffYear, time);
    m_strOffMonth = FromStd(month);
    m_strOffTime = FromStd(time);
    m_nSmpteMode = CSmpteModeType(record).GetIndex();
    m_nEncodeMode = CEncodeModeType(record).GetIndex();
    // The elapsed fields show the span of the two times, which is what a store writes; a record
    // whose elapsed text disagrees (one from a file) is shown as it will be stored.
    const std::int64_t span = std::max<std::int64_t>(0, CScheduleDurationType(on.GetTime(), off.GetTime()).GetSeconds());
    // A span of 93784 seconds gives 1 day and a rest of 7384, shown as 02:03:04. A Time Off before
    // Time On was raised to a span of 0 above, so no negative parts can appear.
    m_nElapsedDays = static_cast<int>(span / 86400);
    const std::int64_t rest = span % 86400;
    m_strElapsedTime = QString::asprintf("%02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    // Comes last because EnableControls takes the month and year for the day limits from the
    // members set above.
    EnableControls(record);
}

// Reads the members, not the controls, so a successful DoDataExchange(true) has to come first if
// the latest typing is to be stored.
void CPageSource::PageToRecord(ECLRECORD* record)
{
    SetRecordText(record->szMarkIn, Std(m_strMarkIn));
    SetRecordText(record->szMarkOut, Std(m_strMarkOut));
    SetRecordText(record->szElapsedSmpte, Std(m_strElapsedSmpte));
    SetRecordText(record->szClipName, Std(m_strClipName));
    record->nVtrNumber = m_nDeckNumber;
    SetRecordText(record->szVtrName, Std(m_strDeckName));
    record->nVtrPreroll = m_nPreroll;
    record->nVtrPostroll = m_nPostroll;
    record->nVtrSeekAccuracy = m_nAccuracy;
    CScheduleTimeType on;
    on.SetFromParts(Std(m_strOnMonth), m_nOnDay, m_nOnYear, Std(m_strOnTime));
    SetRecordText(record->szTimeOn, on.GetText());
    CScheduleTimeType off;
    off.SetFromParts(Std(m_strOffMonth), m_nOffDay, m_nOffYear, Std(m_strOffTime));
    SetRecordText(record->szTimeOff, off.GetText());
    // Always the span of the stored times, whatever the elapsed fields hold.
    SetRecordText(record->szElapsedScheduleTime, CScheduleDurationType(on.GetTime(), off.GetTime()).GetText());
    // The page holds each mode as a number and the record holds it as text; the type object
    // translates here, and GetIndex turns it back in RecordToPage.
    CSmpteModeType smpte;
    smpte.SetValue(m_nSmpteMode);
    SetRecordText(record->szSmpteMode, smpte.GetText());
    CEncodeModeType mode;
    mode.SetValue(m_nEncodeMode);
    SetRecordText(record->szEncodeMode, mode.GetText());
}

void CPageSource::EnableControls(const ECLRECORD* record)
{
    // An exception ends the pass quietly, and the controls not yet reached keep the state they
    // had.
    try {
        // With April in m_strOffMonth the spin stops at 30. The range comes from the members, so
        // they must be up to date before this is called.
        m_offDaySpin->SetRange(1, DaysIn(m_strOffMonth, m_nOffYear));
        m_onDaySpin->SetRange(1, DaysIn(m_strOnMonth, m_nOnYear));
        auto timeOn = [&](IParamControl* c) { CScheduleTimeType::EnableTimeOnControl(c, record); };
        auto timeOff = [&](IParamControl* c) { CScheduleTimeType::EnableTimeOffControl(c, record); };
        auto deck = [&](IParamControl* c) { CVtrParameter::EnableControl(c, record); };
        auto clip = [&](IParamControl* c) { CClipName::EnableControl(c, record, GetPageEncoder()); };
        EnableWith(m_onMonth, timeOn);
        EnableWith(m_onDay, m_onDaySpin, timeOn);
        EnableWith(m_onYear, m_onYearSpin, timeOn);
        EnableWith(m_onTime, timeOn);
        EnableWith(m_offMonth, timeOff);
        EnableWith(m_offDay, m_offDaySpin, timeOff);
        EnableWith(m_offYear, m_offYearSpin, timeOff);
        EnableWith(m_offTime, timeOff);
        // The elapsed fields follow the rule of Time Off because editing them moves Time Off.
        EnableWith(m_elapsedDays, m_elapsedDaysSpin, timeOff);
        EnableWith(m_elapsedTime, timeOff);
        EnableWith(m_markIn, deck);
        EnableWith(m_markOut, deck);
        EnableWith(m_elapsedSmpte, deck);
        // A spin goes with its edit: it never steps a disabled one.
        EnableWith(m_deckNumber, m_deckSpin, deck);
        EnableWith(m_deckName, deck);
        EnableWith(m_preroll, m_prerollSpin, deck);
        EnableWith(m_postroll, m_postrollSpin, deck);
        EnableWith(m_accuracy, m_accuracySpin, deck);
        EnableWith(m_clipName, clip);
        EnableWith(m_browse, clip);
        for (QAbstractButton* b : m_encodeMode)
            EnableWith(b, [&](IParamControl* c) { CEncodeModeType::EnableControl(c, record); });
        for (QAbstractButton* b : m_smpteMode)
            EnableWith(b, [&](IParamControl* c) { CSmpteModeType::EnableControl(c, record); });
    } catch (...) {
    }
}

// The schedule rule goes first so that the dependent fields have settled before the base class
// handles the command. An exception in the rule is dropped here, and the base class still gets the
// event.
void CPageSource::OnCommand(int code, int controlId)
{
    try {
        ScheduleRule(code, controlId);
    } catch (...) {
    }
    CPageEcl::OnCommand(code, controlId);
}

// ScheduleRule calls this while m_nEditing is set, so the changes signalled by these writes do not
// start the rule again. A month name that is not in the list gives index -1, which leaves the
// combo box with no selection.
void CPageSource::ShowTimeOn()
{
    m_onMonth->setCurrentIndex(m_onMonth->findText(m_strOnMonth));
    m_onDay->setText(QString::number(m_nOnDay));
    m_onYear->setText(QString::number(m_nOnYear));
    m_onTime->setText(m_strOnTime);
}

void CPageSource::ShowTimeOff()
{
    m_offMonth->setCurrentIndex(m_offMonth->findText(m_strOffMonth));
    m_offDay->setText(QString::number(m_nOffDay));
    m_offYear->setText(QString::number(m_nOffYear));
    m_offTime->setText(m_strOffTime);
}

// Splits the span as RecordToPage does, then shows it. A span of 12600 seconds becomes 0 days and
// 03:30:00, and a negative one is shown as zero.
void CPageSource::ShowElapsed(std::time_t on, std::time_t off)
{
    const std::int64_t span = std::max<std::int64_t>(0, CScheduleDurationType(on, off).GetSeconds());
    m_nElapsedDays = static_cast<int>(span / 86400);
    const std::int64_t rest = span % 86400;
    m_strElapsedTime = QString::asprintf("%02d:%02d:%02d", int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    m_elapsedDays->setText(QString::number(m_nElapsedDays));
    m_elapsedTime->setText(m_strElapsedTime);
}

// The group of fields being edited is taken as the user's wish, and the others give way: an edited
// time can push the other time along and always refreshes the span, while an edited span moves
// Time Off and leaves Time On alone.
void CPageSource::ScheduleRule(int code, int controlId)
{
    // The page's own writes into its controls are no edits: a load must show the row as stored.
    if ((code != kEditChange && code != kComboSelChange) || !m_bInitialised || m_nEditing != kNone || m_bWriting)
        return;
    int editing = kNone;
    switch (controlId) {
    case IDC_ON_MONTH: case IDC_ON_DAY: case IDC_ON_YEAR: case IDC_TIME_ON: editing = kTimeOn; break;
    case IDC_OFF_MONTH: case IDC_OFF_DAY: case IDC_OFF_YEAR: case IDC_TIME_OFF: editing = kTimeOff; break;
    case IDC_ELAPSED_DAYS: case IDC_ELAPSED_TIME: editing = kElapsed; break;
    default: return;
    }
    // Marks the rule as running. The writes below signal changes that come straight back here
    // through OnCommand, and the guard at the top turns them away.
    m_nEditing = editing;
    // Clears the mark on every way out, including the early returns in step 5 and an exception. If
    // it stayed set, the rule would ignore all later edits.
    struct Done {
        int& editing;
        ~Done() { editing = kNone; }
    } done{m_nEditing};

    // 1. The changed field into its member; a day is held to its month.
    switch (controlId) {
    case IDC_TIME_ON: m_strOnTime = m_onTime->text(); break;
    case IDC_TIME_OFF: m_strOffTime = m_offTime->text(); break;
    case IDC_ELAPSED_TIME: m_strElapsedTime = m_elapsedTime->text(); break;
    case IDC_OFF_YEAR: m_nOffYear = CPageEcl::IntegerText(m_offYear); break;
    case IDC_ON_YEAR: m_nOnYear = CPageEcl::IntegerText(m_onYear); break;
    case IDC_ELAPSED_DAYS: m_nElapsedDays = CPageEcl::IntegerText(m_elapsedDays); break;
    case IDC_ON_MONTH: m_strOnMonth = m_onMonth->currentText(); break;
    case IDC_OFF_MONTH: m_strOffMonth = m_offMonth->currentText(); break;
    case IDC_ON_DAY:
    case IDC_OFF_DAY: {
        const bool on = controlId == IDC_ON_DAY;
        CEclNumber* edit = on ? m_onDay : m_offDay;
        int& day = on ? m_nOnDay : m_nOffDay;
        const int typed = CPageEcl::IntegerText(edit);
        // Typing 31 with April chosen stores 30. Month and year come from the members, which hold
        // the last values seen for that side.
        day = std::clamp(typed, 1, DaysIn(on ? m_strOnMonth : m_strOffMonth, on ? m_nOnYear : m_nOffYear));
        // The edit is rewritten just when its text does not match the stored day, so normal typing
        // is not disturbed. An emptied field is filled in again with the held day.
        if (day != typed || edit->text().isEmpty())
            edit->setText(QString::number(day));
        break;
    }
    default: break;
    }

    // 2. Both times from the members.
    std::time_t on = TimeOf(m_strOnMonth, m_nOnDay, m_nOnYear, m_strOnTime);
    std::time_t off = TimeOf(m_strOffMonth, m_nOffDay, m_nOffYear, m_strOffTime);

    // If Time On moves to 15:00 while Time Off is 14:30 on the same day, Time Off becomes 15:00 as
    // well and the span drops to zero. Equal times pass unchanged. An edit of the span enters
    // neither branch, since step 5 works out Time Off anew.
    if (editing == kTimeOn && off < on) {
        // 3. Time Off is never before Time On.
        m_strOffMonth = m_strOnMonth;
        m_nOffDay = m_nOnDay;
        m_nOffYear = m_nOnYear;
        m_strOffTime = m_strOnTime;
        ShowTimeOff();
        // The parts were copied one for one, so the number can be copied too, and step 6 then
        // shows a zero span.
        off = on;
    } else if (editing == kTimeOff && off < on) {
        // 4. Nor is Time On after Time Off.
        m_strOnMonth = m_strOffMonth;
        m_nOnDay = m_nOffDay;
        m_nOnYear = m_nOffYear;
        m_strOnTime = m_strOffTime;
        ShowTimeOn();
        on = off;
    }
    if (editing == kElapsed) {
        // 5. Time Off follows Time On plus the elapsed span.
        const int days = CPageEcl::IntegerText(m_elapsedDays);
        // Both elapsed fields are read from their controls, because step 1 updated just the member
        // of the one that changed. The pieces below expect HH:MM:SS, with the parts at positions
        // 0, 3 and 6.
        const QString span = m_elapsedTime->text();
        // The span is added to the calendar fields, not as seconds, so a day means the same clock
        // time on the next date even when the clocks change in between. January 30, 22:30 plus 3
        // days and 02:15 passes day 33, hour 24 and minute 45 to MakeLocal, which has to carry
        // them over to February 3, 00:45.
        std::tm start{};
        localtime_r(&on, &start);
        const std::time_t end =
            CScheduleTimeType::MakeLocal(start.tm_year + 1900, start.tm_mon + 1, start.tm_mday + days,
                                         start.tm_hour + Piece(span, 0, 2), start.tm_min + Piece(span, 3, 2),
                                         start.tm_sec + Piece(span, 6));
        // A span that leads to no valid time leaves Time Off as it was.
        if (end == CScheduleTimeType::kInvalid)
            return;
        CScheduleTimeType t;
        t.SetTime(end);
        std::string month;
        std::string time;
        t.GetParts(month, m_nOffDay, m_nOffYear, time);
        m_strOffMonth = FromStd(month);
        m_strOffTime = FromStd(time);
        ShowTimeOff();
        // Returns before step 6, so the elapsed fields are not rewritten while the user is still
        // typing in them.
        return;
    }
    // 6. The elapsed span of the two times.
    ShowElapsed(on, off);
}

// Lets SnapToVtrNode choose the deck from the wanted position, the current one and the registered
// list, then rewrites the step to match. If the spin stands at 2 and the choice is 5, iDelta
// becomes 3; if the choice is the current deck, it becomes 0 and the number stays.
void CPageSource::OnDeckSpin(SpinDeltaNotification& step)
{
    const int landed = CVtrNumber::SnapToVtrNode(step.iPos + step.iDelta, step.iPos, GetRegisteredVtrNodeList());
    step.iDelta = landed - step.iPos;
}

void CPageSource::OnBrowseOutputFile()
{
    win::FileDialogRequest request;
    request.open = false;
    request.title = "Select An Output File";
    request.filter = "MPEG System|*.mpg|MPEG Video|*.mpv|MPEG Audio|*.mpa|All Files|*.*";
    const std::optional<std::string> chosen = win::ShowFileDialog(request);
    // A cancelled dialog leaves both the clip name and the stored row untouched.
    if (!chosen)
        return;
    QString path = QString::fromStdString(*chosen);
    // Only the file name's extension goes; a dot in a folder name stays.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // "C:/clips/take1.mpg" becomes "C:/clips/take1", while "C:/clips.old/take1" stays whole
    // because its last dot comes before the last slash. Both kinds of slash are checked. With no
    // dot at all the position is -1, the test fails and nothing is cut.
    if (dot > path.lastIndexOf(QLatin1Char('/')) && dot > path.lastIndexOf(QLatin1Char('\\')))
        path.truncate(dot);
    // The path goes into the control and not into m_strClipName, which takes it over at the next
    // saving exchange; the control must therefore be set before the row is stored.
    m_clipName->setText(path);
    StoreRow(GetRow());
}
