#pragma once
// The program as the whole-program tests run it: in a private working and settings folder, with
// the software board in real time and no failure asked of it, and no batch left flagged by an
// earlier test. Leave() brings the test program's own working folder back.

#include "src/encoder/EncodingFlags.h"
#include "tests/support/SoftwareBoard.h"

#include <QDir>
#include <QTemporaryDir>

class ProgramFolder {
public:
    // False when the folder could not be made or entered.
    bool Enter()
    {
        if (!m_dir.isValid())
            return false;
        m_previous = QDir::currentPath();
        // The encoder writes its output files, and the table its column layout, in the working folder.
        if (!QDir::setCurrent(m_dir.path()))
            return false;
        qputenv("KIVOSTREAM_CONFIG_DIR", m_dir.path().toLocal8Bit());
        UseSoftwareBoard();
        qunsetenv("KIVBOARD_UNPACED"); // real time, as an operator records
        qunsetenv("KIVBOARD_REFUSE");
        qunsetenv("KIVBOARD_ERROR_AFTER");
        ClearEclBatchActive();
        return true;
    }
    void Leave()
    {
        if (!m_previous.isEmpty())
            QDir::setCurrent(m_previous);
        qunsetenv("KIVOSTREAM_CONFIG_DIR");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
