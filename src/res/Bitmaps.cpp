#include "src/res/Bitmaps.h"

static void InitKivResources()
{
    // Q_INIT_RESOURCE must be used outside any namespace.
    Q_INIT_RESOURCE(kiv_res);
}

namespace res {

void InitResources()
{
    static const bool once = (InitKivResources(), true);
    (void)once;
}

QString BitmapPath(const QString& name)
{
    return QStringLiteral(":/kiv/%1.png").arg(name);
}

QPixmap LoadBitmap(const QString& name)
{
    InitResources();
    // QPixmap caches what it loads from a file name, so a repeated load is cheap.
    return QPixmap(BitmapPath(name));
}

} // namespace res
