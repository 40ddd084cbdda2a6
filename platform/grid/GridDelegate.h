#pragma once
// Draws the grid's cells (without the style's focus rectangle: the grid draws its own frame round
// the current cell) and makes the in-place editors: a line edit cut to the column's data size for
// text cells, one that takes only integers of the column's range for number cells.

#include <QStyledItemDelegate>

namespace grid {

class GridModel;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(const GridModel* model, QObject* parent);

    // The editor leaves room for the current-cell frame around it.
    void SetFrameWidth(int width) { m_frameWidth = width; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    const GridModel* m_model;
    int m_frameWidth = 2;
};

} // namespace grid
