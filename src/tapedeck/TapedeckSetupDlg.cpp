/*
 * Edits the settings of one deck at a time and writes those of the decks on the link to the
 * profile. LoadOrStore moves values between a deck and the members, and DoDataExchange between the
 * members and the widgets. The first show fills the list and loads the first deck found; picking
 * another deck stores the shown one before the new one is loaded. m_deckNode names the deck the
 * fields belong to, so on such a change it moves on only after that store.
 */
#include "src/tapedeck/TapedeckSetupDlg.h"

#include "src/vlan/VLanManager.h"
#include "src/vlan/VTR.h"

#include "platform/win/MessageBox.h"
#include "platform/win/Profile.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

struct NumberField {
    int id;
    const char* label;
    int minimum;
    int maximum;
};

// The ranges a field is held to when it loses the focus.
constexpr NumberField kFields[] = {
    {CTapedeckSetupDlg::IDC_POSTROLL, "PostRoll", 0, 9999},
    {CTapedeckSetupDlg::IDC_PREROLL, "PreRoll", 0, 9999},
    {CTapedeckSetupDlg::IDC_FORWARD_STEP, "Forward Step", 1, 10},
    {CTapedeckSetupDlg::IDC_REVERSE_STEP, "Reverse Step", 1, 10},
    {CTapedeckSetupDlg::IDC_SEEK_ACCURACY, "Seek Accuracy", 0, 10},
};

// atoi of the text's first 32 characters.
int FieldNumber(const QLineEdit* edit)
{
    // Text without a leading number, an empty field included, reads as 0, and "12abc" reads as 12.
    return std::atoi(edit->text().left(32).toLatin1().constData());
}

} // namespace

CTapedeckSetupDlg::CTapedeckSetupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tapedeck Setup"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    const auto name = [](QWidget* w, int id) { w->setObjectName(QStringLiteral("ctl%1").arg(id)); };

    m_nameEdit = new QLineEdit(this);
    name(m_nameEdit, IDC_NAME);
    m_vtrList = new QComboBox(this);
    name(m_vtrList, IDC_VTR);
    // Adding the first item to an empty combo box changes its index and fires this signal. Without
    // the m_filling check, OnVtrSelChange would run and store fields while the list is still being
    // built.
    connect(m_vtrList, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            OnVtrSelChange();
    });

    auto* smpte = new QGroupBox(QStringLiteral("SMPTE Mode"), this);
    auto* smpteLayout = new QVBoxLayout(smpte);
    m_smpteButtons = new QButtonGroup(this);
    const struct {
        const char* text;
        int id;
        int mode;
    } modes[] = {{"Not Specified", IDC_NOT_SPECIFIED, 0},
                 {"SMPTE 30", IDC_SMPTE30, 1},
                 {"SMPTE 30 Drop", IDC_SMPTE30_DROP, 2},
                 {"SMPTE 25", IDC_SMPTE25, 3}};
    for (const auto& m : modes) {
        auto* button = new QRadioButton(QString::fromLatin1(m.text), smpte);
        name(button, m.id);
        // The mode doubles as the button's id in the group, so DoDataExchange needs no table
        // between the two.
        m_smpteButtons->addButton(button, m.mode);
        smpteLayout->addWidget(button);
    }
    // idClicked comes from a user's click and not from setChecked, so loading a deck does not
    // write its mode back.
    connect(m_smpteButtons, &QButtonGroup::idClicked, this, [this](int mode) { SetSmpteMode(mode); });

    auto* numbers = new QGridLayout;
    int row = 0;
    // Hands the new edit back through the reference to the member pointer. The calls share the row
    // counter, so their order is the order on screen.
    const auto addNumber = [&](QLineEdit*& edit, int id, const char* label) {
        edit = new QLineEdit(this);
        name(edit, id);
        edit->setMaximumWidth(60);
        auto* caption = new QLabel(QString::fromLatin1(label), this);
        auto* unit = new QLabel(QStringLiteral("Frames"), this);
        numbers->addWidget(caption, row, 0);
        numbers->addWidget(edit, row, 1);
        numbers->addWidget(unit, row, 2);
        ++row;
        if (id == IDC_STARTUP_DELAY) {
            // Exchanged, never used: kept out of sight with its labels.
            caption->hide();
            edit->hide();
            unit->hide();
        } else {
            connect(edit, &QLineEdit::editingFinished, this, [this, id] { LeaveField(id); });
        }
    };
    addNumber(m_postrollEdit, IDC_POSTROLL, "PostRoll");
    addNumber(m_prerollEdit, IDC_PREROLL, "PreRoll");
    addNumber(m_forwardEdit, IDC_FORWARD_STEP, "Forward Step");
    addNumber(m_reverseEdit, IDC_REVERSE_STEP, "Reverse Step");
    addNumber(m_seekEdit, IDC_SEEK_ACCURACY, "Seek Accuracy");
    addNumber(m_startupEdit, IDC_STARTUP_DELAY, "Startup Delay");

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    top->addWidget(m_nameEdit, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("VTR:"), this), 1, 0);
    top->addWidget(m_vtrList, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ctl1"));
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("ctl2"));
    // "Help" has no handler.
    buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole)
        ->setObjectName(QStringLiteral("ctl5"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CTapedeckSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTapedeckSetupDlg::reject);

    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(smpte);
    middle->addLayout(left);
    middle->addLayout(numbers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle);
    layout->addWidget(buttons);
}

QLineEdit* CTapedeckSetupDlg::Field(int id) const
{
    switch (id) {
    case IDC_NAME: return m_nameEdit;
    case IDC_POSTROLL: return m_postrollEdit;
    case IDC_PREROLL: return m_prerollEdit;
    case IDC_STARTUP_DELAY: return m_startupEdit;
    case IDC_FORWARD_STEP: return m_forwardEdit;
    case IDC_REVERSE_STEP: return m_reverseEdit;
    case IDC_SEEK_ACCURACY: return m_seekEdit;
    default: return nullptr;
    }
}

VLanManager* CTapedeckSetupDlg::Link() const
{
    // Only while it is still the program's link.
    return m_link && VLanManager::Current() == m_link ? m_link : nullptr;
}

// Node 0 stands for no deck shown. Callers hold the link lock while they use the pointer.
VTR* CTapedeckSetupDlg::ShownDeck() const
{
    VLanManager* link = Link();
    return link && m_deckNode != 0 ? link->GetVtr(m_deckNode) : nullptr;
}

void CTapedeckSetupDlg::showEvent(QShowEvent* event)
{
    if (!m_initialized)
        OnInitDialog();
    QDialog::showEvent(event);
}

bool CTapedeckSetupDlg::OnInitDialog()
{
    m_initialized = true;
    FillVtrCombo();
    return true;
}

// With no link the list stays empty and m_deckNode stays 0, so ShownDeck returns null. LoadOrStore
// takes the link lock again on this thread, so the code depends on that lock being recursive.
void CTapedeckSetupDlg::FillVtrCombo()
{
    std::lock_guard lock(VLanManager::LinkLock());
    m_filling = true;
    m_vtrList->clear();
    m_deckNode = 0;
    if (VLanManager* link = Link()) {
        for (int n = 1; n <= VLanManager::kRecorderNode; ++n) {
            VTR* deck = link->GetVtr(n);
            if (!deck)
                continue;
            // Still 0 means no deck is loaded yet, so the lowest occupied node wins: with none at
            // node 1 and one at node 2, node 2 is shown.
            if (m_deckNode == 0) {
                m_deckNode = n;
                LoadOrStore(deck, false);
            }
            m_vtrList->addItem(QStringLiteral("VTR%1").arg(n));
        }
    }
    if (m_vtrList->count() > 0)
        m_vtrList->setCurrentIndex(0);
    // Cleared only after the index is set, so that the selection above stays silent too.
    m_filling = false;
}

void CTapedeckSetupDlg::DoDataExchange(bool save)
{
    struct Exchange {
        QLineEdit* edit;
        int* value;
    };
    const Exchange numbers[] = {
        {m_postrollEdit, &m_postroll},   {m_prerollEdit, &m_preroll},
        {m_startupEdit, &m_startupDelay}, {m_forwardEdit, &m_forwardStep},
        {m_reverseEdit, &m_reverseStep}, {m_seekEdit, &m_seekAccuracy},
    };
    if (save) {
        m_name = m_nameEdit->text().toStdString();
        for (const Exchange& e : numbers)
            *e.value = FieldNumber(e.edit);
        // This is -1 when no button is checked.
        m_smpteMode = m_smpteButtons->checkedId();
        return;
    }
    m_nameEdit->setText(QString::fromStdString(m_name));
    for (const Exchange& e : numbers)
        e.edit->setText(QString::number(*e.value));
    // A mode without a button, such as the initial -1, gives null and leaves the buttons as they
    // were.
    if (QAbstractButton* button = m_smpteButtons->button(m_smpteMode))
        button->setChecked(true);
}

// The store leaves out the SMPTE mode, which SetSmpteMode has already applied at the click. Rolls
// pass as plain frame counts and become time codes of mode 0. The deck must not be null; each
// caller checks it first.
void CTapedeckSetupDlg::LoadOrStore(VTR* deck, bool store)
{
    std::lock_guard lock(VLanManager::LinkLock());
    if (!store) {
        m_smpteMode = deck->GetSmpteMode();
        m_postroll = deck->GetPostroll().GetFrames();
        m_preroll = deck->GetPreroll().GetFrames();
        m_seekAccuracy = deck->GetSeekAccuracy();
        m_forwardStep = deck->GetForwardStep();
        m_reverseStep = deck->GetReverseStep();
        m_name = deck->GetName().substr(0, kMaxName);
        DoDataExchange(false);
        return;
    }
    // Fetches the widgets' text first; otherwise the deck would get back the values last loaded.
    DoDataExchange(true);
    deck->SetPreroll(CTimeCode(m_preroll, 0));
    deck->SetPostroll(CTimeCode(m_postroll, 0));
    deck->SetSeekAccuracy(m_seekAccuracy);
    deck->SetForwardStep(m_forwardStep);
    deck->SetReverseStep(m_reverseStep);
    deck->SetName(m_name.substr(0, kMaxName));
}

void CTapedeckSetupDlg::OnVtrSelChange()
{
    std::lock_guard lock(VLanManager::LinkLock());
    // The combo box already shows the new choice, but m_deckNode still names the old deck, so the
    // fields go back to the deck they were loaded from.
    if (VTR* shown = ShownDeck())
        LoadOrStore(shown, true);
    const std::string text = m_vtrList->currentText().toStdString();
    // Skips the three letters, so "VTR12" gives 12; an empty list's text gives 0.
    const int node = text.size() > 3 ? std::atoi(text.c_str() + 3) : 0;
    VLanManager* link = Link();
    VTR* deck = link ? link->GetVtr(node) : nullptr;
    // If the chosen deck has gone from the link, m_deckNode and the fields stay with the previous
    // one.
    if (!deck)
        return;
    m_deckNode = node;
    LoadOrStore(deck, false);
}

// Acts on the deck object at the click, so Cancel does not take the mode back. The node is read
// from the list's text as in OnVtrSelChange.
void CTapedeckSetupDlg::SetSmpteMode(int mode)
{
    std::lock_guard lock(VLanManager::LinkLock());
    const std::string text = m_vtrList->currentText().toStdString();
    const int node = text.size() > 3 ? std::atoi(text.c_str() + 3) : 0;
    VLanManager* link = Link();
    if (VTR* deck = link ? link->GetVtr(node) : nullptr)
        deck->SetSmpteMode(mode);
}

// Rewrites the field as a plain number, so text after the digits disappears. With limits 1 and 10,
// "25" becomes 10 and an empty field, read as 0, becomes 1.
void CTapedeckSetupDlg::ClampField(int id, int minimum, int maximum)
{
    QLineEdit* edit = Field(id);
    if (!edit)
        return;
    const int value = std::clamp(FieldNumber(edit), minimum, maximum);
    edit->setText(QString::number(value));
}

void CTapedeckSetupDlg::LeaveField(int id)
{
    // An id without an entry in kFields, such as the startup delay, is left alone.
    for (const NumberField& field : kFields)
        if (field.id == id)
            ClampField(id, field.minimum, field.maximum);
}

// Reads the deck objects, not the fields, so the shown deck must be stored first, as accept does.
// Decks edited earlier are covered because switching away stored them. With no link the profile
// stays as it is.
void CTapedeckSetupDlg::SaveVtrSettings()
{
    std::lock_guard lock(VLanManager::LinkLock());
    VLanManager* link = Link();
    if (!link)
        return;
    for (int n = 1; n <= VLanManager::kRecorderNode; ++n) {
        VTR* deck = link->GetVtr(n);
        if (!deck)
            continue;
        const std::string section = "VTR" + std::to_string(n);
        win::WriteProfileInt(section, "SMPTE MODE", deck->GetSmpteMode());
        win::WriteProfileInt(section, "PREROLL", deck->GetPreroll().GetFrames());
        win::WriteProfileInt(section, "POSTROLL", deck->GetPostroll().GetFrames());
        win::WriteProfileInt(section, "SEEK ACCURACY", deck->GetSeekAccuracy());
        win::WriteProfileInt(section, "FORWARD STEP", deck->GetForwardStep());
        win::WriteProfileInt(section, "REVERSE STEP", deck->GetReverseStep());
        win::WriteProfileString(section, "VTR NAME", deck->GetName());
    }
}

void CTapedeckSetupDlg::accept()
{
    // Checked before anything is stored, so a refused OK changes no deck and no profile entry and
    // leaves the dialog open. The message box also comes before the link lock, which is therefore
    // not held while the user reads.
    if (m_nameEdit->text().size() > kMaxName) {
        win::MessageBox(kNameTooLongText, "Kivostream Pro", win::MB_OK | win::MB_ICONWARNING);
        m_nameEdit->setFocus();
        return;
    }
    {
        // One lock spans the store and the profile write, so the decks cannot change in between
        // under another holder of the lock. It is released before the dialog closes.
        std::lock_guard lock(VLanManager::LinkLock());
        if (VTR* deck = ShownDeck())
            LoadOrStore(deck, true);
        SaveVtrSettings();
    }
    QDialog::accept();
}
