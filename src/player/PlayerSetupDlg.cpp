#include "src/player/PlayerSetupDlg.h"

#include "src/player/DialogUnits.h"
#include "src/res/Resource.h"
#include "src/res/Strings.h"

#include "platform/win/MessageBox.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <climits>

namespace {

const char* const kIdProperty = "kivDlgId";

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
    const DialogUnits du(font());
    setFixedSize(du.Map(124, 146));

    const auto place = [&](QWidget* w, int id, int x, int y, int width, int height) {
        w->setGeometry(du.Map(x, y, width, height));
        if (id != 0)
            w->setProperty(kIdProperty, id);
    };
    const auto label = [&](const char* text, int x, int y, int width, int height) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        place(l, 0, x, y, width, height);
        // A font wider than the one the layout was made for must not cut the text.
        if (l->width() < l->sizeHint().width())
            l->resize(l->sizeHint().width(), l->height());
    };
    const auto edit = [&](int id, int x, int y, int width, int height) {
        place(new QLineEdit(this), id, x, y, width, height);
    };

    place(new QGroupBox(QStringLiteral("MPEG Decoder Name"), this), 0, 7, 7, 98, 29);
    label("Active Movie", 27, 20, 42, 8);
    label("Forward Step", 7, 43, 49, 8);
    edit(IDC_FORWARD_STEP, 66, 41, 22, 13);
    label("Frames", 93, 43, 30, 8);
    label("Reverse Step", 7, 60, 50, 8);
    edit(IDC_REVERSE_STEP, 66, 58, 22, 13);
    label("Frames", 93, 62, 30, 8);
    label("Forward Jump", 6, 77, 53, 8);
    edit(IDC_FORWARD_JUMP, 65, 75, 23, 13);
    label("Frames", 92, 77, 30, 8);
    label("Reverse Jump", 6, 95, 50, 8);
    edit(IDC_REVERSE_JUMP, 65, 92, 22, 13);
    label("Frames", 92, 96, 30, 8);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    place(ok, win::IDOK, 7, 111, 50, 14);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CPlayerSetupDlg::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel, win::IDCANCEL, 67, 111, 50, 14);
    connect(cancel, &QPushButton::clicked, this, &CPlayerSetupDlg::reject);
    // Help has no handler.
    place(new QPushButton(QStringLiteral("Help"), this), IDC_HELP, 35, 129, 50, 14);
}

QWidget* CPlayerSetupDlg::GetDlgItem(int id) const
{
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
    if (!event->spontaneous())
        DoDataExchange(false);
    QDialog::showEvent(event);
}
