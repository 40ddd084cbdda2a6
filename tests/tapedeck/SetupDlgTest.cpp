// The deck and link set-up dialogs: the deck list in node order, loading and storing a deck, the
// SMPTE buttons, the field ranges, the profile sections and the link dialog's port and speed.
#include "PanelFixture.h"

#include "src/tapedeck/TapedeckSetupDlg.h"
#include "src/tapedeck/VlanSetupDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

// Each panel test goes through OpenOn and hands the panel's link to a dialog, so whatever the
// dialog stores can be read back from the panel's own deck objects and from the profile. The tests
// that skip OpenOn run a dialog with no link behind it. OnInitDialog is called directly instead of
// showing the dialog, which keeps the tests free of a modal loop.
class SetupDlgTest : public PanelFixture {
protected:
    void OpenOn(std::vector<int> nodes)
    {
        // The same node list configures the simulator and is then what WaitSettled is asked to
        // see, so a test starts with its decks already on the panel.
        vlansim::SimOptions options;
        options.deckNodes = nodes;
        StartSim(options);
        OpenPanel();
        ASSERT_TRUE(WaitSettled(nodes));
    }
    static QLineEdit* F(CTapedeckSetupDlg& d, int id) { return d.Field(id); }
};

TEST_F(SetupDlgTest, DeckListIsInNodeOrderAndOkWritesEverySection)
{
    OpenOn({5, 12});
    CTapedeckSetupDlg dialog;
    dialog.SetLink(panel->Link());
    dialog.OnInitDialog();
    std::vector<std::string> items;
    for (int i = 0; i < dialog.VtrList()->count(); ++i)
        items.push_back(dialog.VtrList()->itemText(i).toStdString());
    // VTR30 is listed although the simulator was given only 5 and 12. The order is by number:
    // sorted as text, VTR12 would come before VTR5.
    EXPECT_EQ(items, (std::vector<std::string>{"VTR5", "VTR12", "VTR30"}));
    EXPECT_EQ(dialog.VtrList()->currentText(), QStringLiteral("VTR5"));
    EXPECT_EQ(dialog.ShownNode(), 5);
    EXPECT_EQ(F(dialog, CTapedeckSetupDlg::IDC_PREROLL)->text(), QStringLiteral("30"));
    EXPECT_EQ(F(dialog, CTapedeckSetupDlg::IDC_NAME)->text(), QStringLiteral("VTR 5"));

    // Setting the text only changes the field. The deck gets the value when the list selection
    // changes or the dialog is accepted.
    F(dialog, CTapedeckSetupDlg::IDC_PREROLL)->setText("90");
    F(dialog, CTapedeckSetupDlg::IDC_NAME)->setText("Deck5");
    // Changing the deck stores the shown one first.
    dialog.VtrList()->setCurrentIndex(1);
    EXPECT_EQ(dialog.ShownNode(), 12);
    // The dialog shows node 12 by now, yet the values went to deck 5: the store has to use the
    // node shown before the switch, not the new selection.
    EXPECT_EQ(panel->Deck(5)->GetPreroll().GetFrames(), 90);
    EXPECT_EQ(panel->Deck(5)->GetName(), "Deck5");
    // A SMPTE button acts at once on the listed deck.
    dialog.findChild<QAbstractButton*>(QStringLiteral("ctl1032"))->click();
    EXPECT_EQ(panel->Deck(12)->GetSmpteMode(), 3);
    F(dialog, CTapedeckSetupDlg::IDC_FORWARD_STEP)->setText("7");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(panel->Deck(12)->GetForwardStep(), 7);

    // The defaults passed here differ from the expected values, so a key that was not written
    // fails the check.
    EXPECT_EQ(win::GetProfileInt("VTR5", "PREROLL", 0), 90);
    EXPECT_EQ(win::GetProfileString("VTR5", "VTR NAME", ""), "Deck5");
    EXPECT_EQ(win::GetProfileInt("VTR12", "SMPTE MODE", 0), 3);
    EXPECT_EQ(win::GetProfileInt("VTR12", "FORWARD STEP", 0), 7);
    // VTR30 was never selected in the list, but OK writes its section too. The default of -1 tells
    // a missing key from a stored 0.
    EXPECT_EQ(win::GetProfileInt("VTR30", "POSTROLL", -1), panel->RecorderVtr()->GetPostroll().GetFrames());

    // The panel reads the sections back under the same numbers.
    panel->Link()->QueryNodeTypes();
    // The query can replace the deck objects, so every pass looks them up again instead of keeping
    // a pointer.
    ASSERT_TRUE(Pump([&] { return panel->Deck(12) && panel->Deck(12)->GetForwardStep() == 7 &&
                                  panel->Deck(5)->GetPreroll().GetFrames() == 90; }));
    EXPECT_EQ(panel->Deck(12)->GetSmpteMode(), 3);
}

TEST_F(SetupDlgTest, NumberFieldsAreHeldToTheirRangesWhenLeft)
{
    OpenOn({5});
    CTapedeckSetupDlg dialog;
    dialog.SetLink(panel->Link());
    dialog.OnInitDialog();
    // The steps are held to 1 to 10, seek accuracy to 0 to 10, preroll has 9999 as its top and
    // postroll 0 as its bottom. Text without a leading number counts as 0 before the limit
    // applies, so an empty step field becomes 1 while "x" in seek accuracy becomes 0; "12ab" keeps
    // its leading 12.
    const struct {
        int id;
        const char* typed;
        const char* shown;
    } cases[] = {
        {CTapedeckSetupDlg::IDC_FORWARD_STEP, "15", "10"},
        {CTapedeckSetupDlg::IDC_FORWARD_STEP, "0", "1"},
        {CTapedeckSetupDlg::IDC_FORWARD_STEP, "", "1"},
        {CTapedeckSetupDlg::IDC_REVERSE_STEP, "007", "7"},
        {CTapedeckSetupDlg::IDC_PREROLL, "12000", "9999"},
        {CTapedeckSetupDlg::IDC_POSTROLL, "-5", "0"},
        {CTapedeckSetupDlg::IDC_POSTROLL, "12ab", "12"},
        {CTapedeckSetupDlg::IDC_SEEK_ACCURACY, "11", "10"},
        {CTapedeckSetupDlg::IDC_SEEK_ACCURACY, "x", "0"},
    };
    for (const auto& c : cases) {
        F(dialog, c.id)->setText(c.typed);
        // The limits are applied on leaving the field, not while typing, and the result is written
        // back as a plain number, which turns "007" into 7.
        dialog.LeaveField(c.id);
        EXPECT_EQ(F(dialog, c.id)->text().toStdString(), c.shown) << c.id << " " << c.typed;
    }
}

TEST_F(SetupDlgTest, ALongNameIsRefusedAndTheDialogStaysOpen)
{
    OpenOn({5});
    CTapedeckSetupDlg dialog;
    dialog.SetLink(panel->Link());
    dialog.OnInitDialog();
    // QDialog hides itself when it is accepted, so a dialog that was shown first lets isVisible
    // tell a refused OK from a completed one.
    dialog.show();
    F(dialog, CTapedeckSetupDlg::IDC_NAME)->setText("ninechars");
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, CTapedeckSetupDlg::kNameTooLongText);
    // Getting the default back shows that the name was refused before anything was written to it.
    EXPECT_EQ(win::GetProfileString("VTR5", "VTR NAME", "none"), "none");
    dialog.reject();
}

TEST_F(SetupDlgTest, WithoutALinkNothingIsListedOrWritten)
{
    CTapedeckSetupDlg dialog;
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.VtrList()->count(), 0);
    // There is no deck for this click or for the accept after it to act on; both have to return
    // without one.
    dialog.findChild<QAbstractButton*>(QStringLiteral("ctl1033"))->click();
    dialog.accept();
    EXPECT_TRUE(win::GetPrivateProfileKeys("VTR1", win::PrivateProfilePath()).empty());
}

// A deck list rebuilt while the dialog is open leaves the dialog on live decks only.
TEST_F(SetupDlgTest, ADeckRebuiltUnderTheOpenDialogIsLookedUpAgain)
{
    OpenOn({5});
    CTapedeckSetupDlg dialog;
    dialog.SetLink(panel->Link());
    dialog.OnInitDialog();
    panel->Link()->QueryNodeTypes();
    // This pointer is only compared and never followed, because the object it names may be deleted
    // by the rebuild.
    const VTR* old = panel->Deck(5);
    ASSERT_TRUE(Pump([&] { return panel->Deck(5) != old || panel->VtrList()->count() == 1; }));
    // The wait above can end in the middle of the rebuild, with the list cut to one entry; pumping
    // on gives the new deck time to appear.
    PumpFor(300);
    F(dialog, CTapedeckSetupDlg::IDC_PREROLL)->setText("77");
    dialog.accept();
    // The value arrives in the object that now stands for node 5, so the dialog must find its deck
    // by node number and not through a pointer kept from OnInitDialog.
    EXPECT_EQ(panel->Deck(5)->GetPreroll().GetFrames(), 77);
}

TEST_F(SetupDlgTest, LinkDialogPortAndSpeed)
{
    CVlanSetupDlg dialog;
    // Ports 1 and 4 are shown as they are; 7 and 0 are not in the list and fall back to COM2.
    const struct {
        int port;
        const char* shown;
    } ports[] = {{1, "COM1"}, {4, "COM4"}, {7, "COM2"}, {0, "COM2"}};
    for (const auto& p : ports) {
        dialog.SetPort(p.port);
        EXPECT_EQ(dialog.PortList()->currentText().toStdString(), p.shown) << p.port;
    }
    // Speeds are held in hundreds of baud, so 384 is shown as 38400. The unlisted 192 falls back
    // to 9600.
    const struct {
        int speed;
        const char* shown;
    } speeds[] = {{384, "38400"}, {96, "9600"}, {192, "9600"}};
    for (const auto& s : speeds) {
        dialog.SetBaud(s.speed);
        EXPECT_EQ(dialog.BaudList()->currentText().toStdString(), s.shown) << s.speed;
    }
    EXPECT_EQ(dialog.BaudList()->itemText(0), QStringLiteral("38400"));
    dialog.BaudList()->setCurrentIndex(0);
    // List indexes start at 0 and ports at 1, so index 2 is read back as port 3.
    dialog.PortList()->setCurrentIndex(2);
    dialog.accept();
    EXPECT_EQ(dialog.GetBaud(), 384);
    EXPECT_EQ(dialog.GetPort(), 3);
}
