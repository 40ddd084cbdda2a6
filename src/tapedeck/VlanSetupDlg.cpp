/*
 * Lets the user pick the link's serial port and speed. The setters turn numbers into the list's
 * texts, DoDataExchange moves these between members and combo boxes, and the getters turn them
 * back into numbers. Only OK copies the lists into the members, so after Cancel the getters still
 * give the earlier choice.
 */
#include "src/tapedeck/VlanSetupDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>

CVlanSetupDlg::CVlanSetupDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("V-LAN Setup"));
    setObjectName(QStringLiteral("dialog%1").arg(IDD));
    m_portList = new QComboBox(this);
    m_portList->setObjectName(QStringLiteral("ctl%1").arg(IDC_PORT));
    m_portList->addItems({"COM1", "COM2", "COM3", "COM4"});
    m_baudList = new QComboBox(this);
    m_baudList->setObjectName(QStringLiteral("ctl%1").arg(IDC_BAUD));
    // The list is sorted as text, so "38400" stands first.
    m_baudList->addItems({"38400", "9600"});
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Com Port:"), m_portList);
    form->addRow(QStringLiteral("BaudRate"), m_baudList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CVlanSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CVlanSetupDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // 186 x 76 dialog units.
    setFixedSize(280, 124);
}

void CVlanSetupDlg::SetPort(int port)
{
    if (port < 1 || port > 4)
        port = 2;
    m_port = "COM" + std::to_string(port);
    DoDataExchange(false);
}

void CVlanSetupDlg::SetBaud(int speed)
{
    if (speed != 96 && speed != 384)
        speed = 96;
    // The text must match a list entry exactly for DoDataExchange to find it: 384 becomes "38400".
    m_baud = std::to_string(speed * 100);
    DoDataExchange(false);
}

int CVlanSetupDlg::GetPort() const
{
    if (m_port.empty())
        return 2;
    // The last character carries the port number, so "COM3" gives 3; a character that is no digit
    // gives 2.
    const char last = m_port.back();
    const int port = last >= '0' && last <= '9' ? last - '0' : -1;
    return port >= 0 && port <= 4 ? port : 2;
}

int CVlanSetupDlg::GetBaud() const
{
    const int baud = std::atoi(m_baud.c_str());
    return baud == 38400 ? 384 : 96;
}

void CVlanSetupDlg::DoDataExchange(bool save)
{
    if (save) {
        m_port = m_portList->currentText().toStdString();
        m_baud = m_baudList->currentText().toStdString();
        return;
    }
    // A text the list does not hold, such as an unset member, leaves the current selection alone.
    if (const int i = m_portList->findText(QString::fromStdString(m_port)); i >= 0)
        m_portList->setCurrentIndex(i);
    if (const int i = m_baudList->findText(QString::fromStdString(m_baud)); i >= 0)
        m_baudList->setCurrentIndex(i);
}

void CVlanSetupDlg::showEvent(QShowEvent* event)
{
    // Reloads the lists from the members, so picks dropped by an earlier Cancel do not reappear.
    DoDataExchange(false);
    QDialog::showEvent(event);
}

void CVlanSetupDlg::accept()
{
    // Must come before the dialog closes, so that whoever acts on the acceptance reads the new
    // values.
    DoDataExchange(true);
    QDialog::accept();
}
