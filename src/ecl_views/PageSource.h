/*
 * Declares a page built on CPageEcl that keeps two sets of state: pointers to the Qt controls, and
 * plain value members that mirror what those controls show. DoDataExchange is the step between
 * controls and members, while RecordToPage and PageToRecord are the steps between members and an
 * ECLRECORD. The schedule needs extra state on top of that, because its three parts depend on one
 * another and a change to one has to be carried into the others.
 */
#pragma once
// The "Source" page: the clip name (the output file's base name, or "APPEND"), the schedule
// (Time On, Time Off and the elapsed time between them, kept consistent while the operator types),
// the deck part, the SMPTE mode and the encode mode.

#include "src/controls/SmpteRange.h"
#include "src/ecl_views/PageEcl.h"
#include "src/params/ParamControls.h"

#include <ctime>
#include <vector>

// The page holds these classes by pointer, so forward declarations are enough; CSmpteRange is a
// member by value and needs its full header.
class CDateTimeWnd;
class CEclNumber;
class CSmpteWnd;
class CSpinButton;
class QPushButton;

class CPageSource : public CPageEcl {
public:
    // The fixed int base lets these ids be passed straight to the int controlId parameters without
    // a cast.
    enum : int {
        kTemplateId = 206,
        IDC_ELAPSED_SMPTE = 1008, IDC_CLIP_NAME = 1079, IDC_TIME_ON = 1086, IDC_TIME_OFF = 1087,
        IDC_DECK_NUMBER = 1090, IDC_DECK_NAME = 1091, IDC_OFF_YEAR = 1120, IDC_ELAPSED_DAYS = 1121,
        IDC_ELAPSED_TIME = 1213, IDC_MARK_IN = 1214, IDC_MARK_OUT = 1215, IDC_PREROLL = 1247,
        IDC_POSTROLL = 1248, IDC_ACCURACY = 1249, IDC_PREROLL_SPIN = 1250, IDC_POSTROLL_SPIN = 1251,
        IDC_ACCURACY_SPIN = 1252, IDC_DECK_SPIN = 1254, IDC_ON_MONTH = 1276, IDC_OFF_MONTH = 1277,
        IDC_ON_YEAR_SPIN = 1278, IDC_OFF_YEAR_SPIN = 1279, IDC_ELAPSED_DAYS_SPIN = 1280, IDC_ON_DAY = 1281,
        IDC_ON_DAY_SPIN = 1282, IDC_OFF_DAY = 1283, IDC_OFF_DAY_SPIN = 1284, IDC_SMPTE_25 = 1285,
        IDC_SMPTE_30 = 1286, IDC_SMPTE_30_DROP = 1287, IDC_ON_YEAR = 1289, IDC_SCHEDULER_ONLY = 1292,
        IDC_VTR_ONLY = 1293, IDC_SCHEDULER_AND_VTR = 1294, IDC_BROWSE = 1328,
    };
    // 1970 to 2037 are the whole years that a signed 32-bit count of seconds from 1970 can
    // express; such a count runs out in January 2038.
    static constexpr int kFirstYear = 1970;
    static constexpr int kLastYear = 2037;

    // The caption of the page's tab.
    static constexpr const char* kTitle = "Source";

    explicit CPageSource(QWidget* parent = nullptr);

    void OnCommand(int code, int controlId) override;
    bool DoDataExchange(bool save) override;
    void SetDefaults() override;
    void PageToRecord(ECLRECORD* record) override;
    void RecordToPage(const ECLRECORD* record) override;
    void EnableControls(const ECLRECORD* record) override;

    void OnBrowseOutputFile();

private:
    // Names the part of the schedule being edited; m_nEditing holds one of these values and starts
    // at kNone.
    enum Editing { kNone = 0, kTimeOn = 1, kTimeOff = 2, kElapsed = 3 };

    void ScheduleRule(int code, int controlId);
    // Writes one side's members into its controls.
    void ShowTimeOn();
    void ShowTimeOff();
    void ShowElapsed(std::time_t on, std::time_t off);
    void OnDeckSpin(SpinDeltaNotification& step);
    // The year is a parameter because February's length depends on it: 28 days in 1970, 29 in
    // 1972. Being static, it reads no page state.
    static int DaysIn(const QString& month, int year);

    QComboBox* m_onMonth;
    QComboBox* m_offMonth;
    CEclNumber* m_onDay;
    CEclNumber* m_onYear;
    CEclNumber* m_offDay;
    CEclNumber* m_offYear;
    CEclNumber* m_elapsedDays;
    CDateTimeWnd* m_onTime;
    CDateTimeWnd* m_offTime;
    CDateTimeWnd* m_elapsedTime;
    CSmpteRange m_range;
    CSmpteWnd* m_markIn;
    CSmpteWnd* m_markOut;
    CSmpteWnd* m_elapsedSmpte;
    QLineEdit* m_deckNumber;
    QLineEdit* m_deckName;
    QLineEdit* m_preroll;
    QLineEdit* m_postroll;
    QLineEdit* m_accuracy;
    QLineEdit* m_clipName;
    QPushButton* m_browse;
    CSpinButton* m_onDaySpin;
    CSpinButton* m_onYearSpin;
    CSpinButton* m_offDaySpin;
    CSpinButton* m_offYearSpin;
    CSpinButton* m_elapsedDaysSpin;
    CSpinButton* m_deckSpin;
    CSpinButton* m_prerollSpin;
    CSpinButton* m_postrollSpin;
    CSpinButton* m_accuracySpin;
    std::vector<QAbstractButton*> m_encodeMode;
    std::vector<QAbstractButton*> m_smpteMode;

    // From here on are the values behind the controls. The initialisers give the numbers a defined
    // state before any record is loaded.
    QString m_strClipName;
    QString m_strMarkIn;
    QString m_strMarkOut;
    QString m_strElapsedTime;
    QString m_strOffTime;
    QString m_strOnTime;
    QString m_strElapsedSmpte;
    QString m_strDeckName;
    int m_nDeckNumber = 1;
    int m_nPostroll = 30;
    int m_nPreroll = 30;
    int m_nAccuracy = 1;
    int m_nOffDay = 1;
    int m_nOnDay = 1;
    QString m_strOffMonth;
    QString m_strOnMonth;
    int m_nSmpteMode = 1;
    int m_nOffYear = 1970;
    int m_nOnYear = 1970;
    int m_nElapsedDays = 0;
    int m_nEncodeMode = 0;
    int m_bInitialised = 0;
    int m_nEditing = kNone;
    int m_bWriting = 0; // the exchange is writing the controls
};
