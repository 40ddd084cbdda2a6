#include "src/res/Bitmaps.h"

#include "src/res/DeferredIconEngine.h"

#include <QFile>
#include <QImageReader>
#include <QPixmapCache>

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
    const QString path = BitmapPath(name);
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    // Every bitmap here is a PNG: read it as one. Left to guess, the reader would first load
    // each image-format plugin installed to ask whether it knows the file.
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return pixmap;
    pixmap = QPixmap::fromImage(image);
    QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QIcon LoadIcon(const QString& name)
{
    InitResources();
    if (!QFile::exists(BitmapPath(name)))
        return {};
    return CDeferredIconEngine::Icon([name] { return QIcon(LoadBitmap(name)); });
}

} // namespace res
