#pragma once
// "Tapedeck Setup": each deck's name, SMPTE mode, rolls, steps and seek accuracy, applied to the
// deck objects and written to the profile, one "VTR%d" section per deck. The SMPTE buttons and
// a change of deck act at once; "OK" stores the shown deck and writes the profile.
//
// The dialog holds the deck it shows as a node number and looks it up in the link at each use,
// so a deck list rebuilt while the dialog is open leaves nothing dangling.

#include <QDialog>

#include <string>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class VLanManager;
class VTR;

class CTapedeckSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 182;
    static constexpr int IDC_NAME = 1324;
    static constexpr int IDC_VTR = 1261;
    static constexpr int IDC_NOT_SPECIFIED = 1291;
    static constexpr int IDC_SMPTE30 = 1033;
    static constexpr int IDC_SMPTE30_DROP = 1034;
    static constexpr int IDC_SMPTE25 = 1032;
    static constexpr int IDC_POSTROLL = 1019;
    static constexpr int IDC_PREROLL = 1022;
    static constexpr int IDC_STARTUP_DELAY = 1024;
    static constexpr int IDC_FORWARD_STEP = 1026;
    static constexpr int IDC_REVERSE_STEP = 1028;
    static constexpr int IDC_SEEK_ACCURACY = 1030;
    static constexpr int kMaxName = 8;
    static constexpr const char* kNameTooLongText = "Please enter no more than 8 characters.";

    explicit CTapedeckSetupDlg(QWidget* parent = nullptr);

    void SetLink(VLanManager* link) { m_link = link; }
    // Fills the deck list and shows its first deck; run on the first show.
    bool OnInitDialog();
    // Writes every deck of the link to the profile.
    void SaveVtrSettings();
    // Brings a number field into its range and writes it back.
    void ClampField(int id, int minimum, int maximum);
    // The range handler of a field, as when it loses the focus.
    void LeaveField(int id);
    void OnVtrSelChange();
    void SetSmpteMode(int mode);

    QLineEdit* Field(int id) const;
    QComboBox* VtrList() const { return m_vtrList; }
    int ShownNode() const { return m_deckNode; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange(bool save);
    void LoadOrStore(VTR* deck, bool store);
    void FillVtrCombo();
    VTR* ShownDeck() const;
    VLanManager* Link() const;

    QLineEdit* m_nameEdit = nullptr;
    QComboBox* m_vtrList = nullptr;
    QButtonGroup* m_smpteButtons = nullptr;
    QLineEdit* m_postrollEdit = nullptr;
    QLineEdit* m_prerollEdit = nullptr;
    QLineEdit* m_startupEdit = nullptr;
    QLineEdit* m_forwardEdit = nullptr;
    QLineEdit* m_reverseEdit = nullptr;
    QLineEdit* m_seekEdit = nullptr;

    int m_postroll = 0;
    int m_preroll = 0;
    int m_startupDelay = 0;
    int m_forwardStep = 0;
    int m_reverseStep = 0;
    int m_seekAccuracy = 0;
    int m_smpteMode = -1;
    std::string m_name;
    VLanManager* m_link = nullptr;
    int m_deckNode = 0;
    bool m_initialized = false;
    bool m_filling = false;
};
