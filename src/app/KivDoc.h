#pragma once
// The placeholder document: the framework's single-document model wants one; it holds no data.

#include "src/controls/CmdTarget.h"

#include <QString>

class CKivDoc : public CCmdTarget {
public:
    bool OnNewDocument() { return true; }
    // Opens a file named on the command line: it must be readable, but nothing is read from it.
    bool OnOpenDocument(const QString& path);
    QString PathName() const { return m_path; }
    bool IsModified() const { return false; }

private:
    QString m_path;
};
