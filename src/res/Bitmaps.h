#pragma once
// The application's bitmaps, by resource name ("LED5X7", "LED7SEG", "SCALE", "SLIDER", ...).

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace res {

// Makes the compiled-in resources available; safe to call more than once.
void InitResources();
// The Qt resource path of a bitmap name, e.g. ":/kiv/LED5X7.png".
QString BitmapPath(const QString& name);
// The bitmap, or a null pixmap when there is no such name.
QPixmap LoadBitmap(const QString& name);
// The bitmap as an icon, read only when the icon is first drawn; a null icon when there is no
// such name.
QIcon LoadIcon(const QString& name);

} // namespace res
