#pragma once
// The grid's column-title header.

#include <QHeaderView>

namespace grid {

// The grid fixes the titles' height (three lines), so the header's size hint need not measure
// every title: Qt's would shape each title's text again whenever a column changes, which costs
// more at start-up than making the rest of the grid.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(QWidget* parent);

    QSize sizeHint() const override;
};

} // namespace grid
