/*
 * Opening only checks readability; a failure keeps the earlier path.
 */
#include "src/app/KivDoc.h"

#include <QFile>

bool CKivDoc::OnOpenDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_path = path;
    return true;
}
