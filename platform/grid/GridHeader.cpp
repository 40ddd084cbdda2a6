/*
 * Answers the title header's size from its fixed height, leaving it to Qt while minimum and
 * maximum height differ.
 */
#include "platform/grid/GridHeader.h"

namespace grid {

GridHeader::GridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

QSize GridHeader::sizeHint() const
{
    if (minimumHeight() != maximumHeight())
        return QHeaderView::sizeHint();
    return {length(), minimumHeight()};
}

} // namespace grid
