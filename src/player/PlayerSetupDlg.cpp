/*
 * Builds a fixed-size dialog with four frame-count edits and moves their values to and from the
 * caller's members. The constructor puts a numeric id on each control as a dynamic property, and
 * GetDlgItem() finds the control again by that id. Showing the dialog fills the edits from the
 * members; OK runs the exchange the other way and closes only when all four values pass. Cancel
 * leaves the members as they were.
 */
#include "src/player/PlayerSetupDlg.h"

#include "src/player/DialogUnits.h"
#include "src/res/Resource.h"
#include "src/res/Strings.h"

#include "platform/win/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

#include <climits>

namespace {

const char* const kIdProperty = "kivDlgId";

// Ties an edit's id to the member it fills, so one loop serves the four values in both directions.
// A new count needs an entry here and a row in the constructor, since the edit is used without a
// null check.
struct Exchange {
    int id;
    int CPlayerSetupDlg::*member;
};

// The order in which the edits are exchanged and checked.
const Exchange kExchanges[] = {
    {CPlayerSetupDlg::IDC_FORWARD_JUMP, &CPlayerSetupDlg::m_forwardJump},
    {CPlayerSetupDlg::IDC_FORWARD_STEP, &CPlayerSetupDlg::m_forwardStep},
    {CPlayerSetupDlg::IDC_REVERSE_JUMP, &CPlayerSetupDlg::m_reverseJump},
    {CPlayerSetupDlg::IDC_REVERSE_STEP, &CPlayerSetupDlg::m_reverseStep},
};

void Refuse(QLineEdit* edit, const std::string& text)
{
    win::MessageBox(text, res::LoadString(res::IDS_CAPTION).value_or(""),
                    win::MB_OK | win::MB_ICONWARNING);
    edit->setFocus();
    edit->selectAll();
}

} // namespace

CPlayerSetupDlg::CPlayerSetupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("MPEG Player Setup"));
    // A dialog of fixed size: it can be moved and closed, not minimised or maximised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const DialogUnits du(font());
    const auto tag = [](QWidget* w, int id) {
        w->setProperty(kIdProperty, id);
        return w;
    };

    auto* group = new QGroupBox(QStringLiteral("MPEG Decoder Name"), this);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(new QLabel(QStringLiteral("Active Movie"), group));

    // Each value on one line: its name, its edit and "Frames", the edits in one column.
    struct Row {
        const char* name;
        int id;
    };
    // Display order only. Checking follows kExchanges, so with bad values in both Forward Step and
    // Forward Jump the operator is told about Forward Jump first, although it stands third here.
    const Row rows[] = {{"Forward Step", IDC_FORWARD_STEP},
                        {"Reverse Step", IDC_REVERSE_STEP},
                        {"Forward Jump", IDC_FORWARD_JUMP},
                        {"Reverse Jump", IDC_REVERSE_JUMP}};
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(du.Map(4, 0).width());
    for (int r = 0; r < 4; ++r) {
        grid->addWidget(new QLabel(QString::fromLatin1(rows[r].name), this), r, 0);
        auto* edit = new QLineEdit(this);
        tag(edit, rows[r].id);
        // Ten digits, the largest count the dialog takes.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                            du.Map(6, 0).width());
        grid->addWidget(edit, r, 1);
        grid->addWidget(new QLabel(QStringLiteral("Frames"), this), r, 2);
    }
    grid->setColumnStretch(3, 1);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    tag(ok, win::IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CPlayerSetupDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    tag(cancel, win::IDCANCEL);
    connect(cancel, &QPushButton::clicked, this, &CPlayerSetupDlg::reject);
    // Help has no handler.
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    tag(help, IDC_HELP);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);
    group->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Wide enough for its caption and the title bar's buttons; never resized by the operator.
    const QSize hint = layout->sizeHint();
    const int captionWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle());
    // The largest of three widths wins: with a layout hint of 200, a mapped minimum of 217 and a
    // caption of 130, the caption's 130 + 120 = 250 decides.
    setFixedSize(std::max({hint.width(), du.Map(124, 0).width(), captionWidth + 120}),
                 std::max(hint.height(), du.Map(0, 146).height()));
}

QWidget* CPlayerSetupDlg::GetDlgItem(int id) const
{
    // Direct children are enough because the edits and buttons are created with the dialog as
    // parent, and layouts do not change that. A widget without the property reads as 0, so no
    // control may use 0 as its id.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property(kIdProperty).toInt() == id)
            return child;
    return nullptr;
}

QLineEdit* CPlayerSetupDlg::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(GetDlgItem(id));
}

bool CPlayerSetupDlg::DoDataExchange(bool save)
{
    for (const Exchange& exchange : kExchanges) {
        QLineEdit* edit = Edit(exchange.id);
        if (!save) {
            edit->setText(QString::number(this->*exchange.member));
            continue;
        }
        bool ok = false;
        // Parsed in 64 bits so that a value just too large gets the range message: 2147483648
        // parses and fails the range test, as does -1, while an empty edit or "12a" fails here.
        const qlonglong value = edit->text().trimmed().toLongLong(&ok);
        if (!ok) {
            Refuse(edit, "Please enter an integer.");
            return false;
        }
        if (value < 0 || value > INT_MAX) {
            Refuse(edit, "Please enter an integer between 0 and 2147483647.");
            return false;
        }
    }
    // Stored in a second pass, after every edit has passed, so a refused value leaves all four
    // members untouched. toInt() cannot fail on text already found to be within int range.
    if (save)
        for (const Exchange& exchange : kExchanges)
            this->*exchange.member = Edit(exchange.id)->text().trimmed().toInt();
    return true;
}

void CPlayerSetupDlg::accept()
{
    if (DoDataExchange(true))
        QDialog::accept();
}

void CPlayerSetupDlg::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for example on restoring the window;
    // refilling then would discard what the operator has typed.
    if (!event->spontaneous())
        DoDataExchange(false);
    QDialog::showEvent(event);
}
