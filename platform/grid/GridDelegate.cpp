/*
 * Builds, fills and reads back the line edit that Qt's view opens over a cell, and paints cells
 * without a focus mark. The column descriptor picks the kind of editor; text comes from the
 * model's EditRole and returns through setData, where the model makes the final check.
 */
#include "platform/grid/GridDelegate.h"

#include "platform/grid/GridModel.h"

#include <QIntValidator>
#include <QLineEdit>

namespace grid {

GridDelegate::GridDelegate(const GridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                    const QModelIndex& index) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const GridColumn& column = m_model->Column(index.column());
    if (column.IsNumber()) {
        std::int32_t min, max;
        GridModel::NumberRange(column, min, max);
        // The limits follow the column's data size: 2 bytes give -32768 to 32767. The validator is
        // a child of the edit and is deleted with it.
        edit->setValidator(new QIntValidator(min, max, edit));
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        // Characters; the model cuts the bytes of a longer UTF-8 text at a character boundary.
        edit->setMaxLength(column.dataSize - 1);
    }
    return edit;
}

void GridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The cast relies on createEditor making nothing but QLineEdit.
    auto* edit = static_cast<QLineEdit*>(editor);
    edit->setText(index.data(Qt::EditRole).toString());
    edit->selectAll();
}

void GridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                const QModelIndex& index) const
{
    auto* edit = static_cast<QLineEdit*>(editor);
    // A number left half-typed ("-" or empty) is not stored; the cell keeps its value.
    if (m_model->Column(index.column()).IsNumber() && !edit->hasAcceptableInput()) return;
    model->setData(index, edit->text(), Qt::EditRole);
}

void GridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                        const QModelIndex&) const
{
    // With a frame width of 2, a cell of 100 by 20 pixels gets an editor of 96 by 16.
    editor->setGeometry(option.rect.adjusted(m_frameWidth, m_frameWidth, -m_frameWidth, -m_frameWidth));
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
}

} // namespace grid
