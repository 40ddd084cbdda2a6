#pragma once
// "V-LAN Setup": the serial port and speed of the link. The dialog changes nothing by itself; the
// tape-deck panel reopens the link with its answer.

#include <QDialog>

#include <string>

class QComboBox;

class CVlanSetupDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 224;
    static constexpr int IDC_PORT = 1329;
    static constexpr int IDC_BAUD = 1330;

    explicit CVlanSetupDlg(QWidget* parent = nullptr);

    // Port 1..4 (else 2); speed in hundreds of baud, 96 or 384 (else 96).
    void SetPort(int port);
    void SetBaud(int speed);
    int GetPort() const;
    int GetBaud() const;

    QComboBox* PortList() const { return m_portList; }
    QComboBox* BaudList() const { return m_baudList; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void DoDataExchange(bool save);

    QComboBox* m_portList = nullptr;
    QComboBox* m_baudList = nullptr;
    std::string m_port;
    std::string m_baud;
};
