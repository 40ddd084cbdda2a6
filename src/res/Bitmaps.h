#pragma once
// The application's bitmaps, by resource name ("LED5X7", "LED7SEG", "SCALE", "SLIDER", ...).

#include <QPixmap>
#include <QString>

namespace res {

// Makes the compiled-in resources available; safe to call more than once.
void InitResources();
// The Qt resource path of a bitmap name, e.g. ":/kiv/LED5X7.png".
QString BitmapPath(const QString& name);
// The bitmap, or a null pixmap when there is no such name.
QPixmap LoadBitmap(const QString& name);

} // namespace res
