#pragma once
// The grid window: a table view over the packed-row model that owns the window answering the
// TBLM_* messages and sends the grid's notifications to its parent (DataTblDefs.h says which user
// action raises which code). It lives on the user-interface thread; messages sent on that thread
// run directly, so their lParam may point at the caller's buffers.

#include "platform/grid/DataTblDefs.h"
#include "platform/win/Window.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <vector>

namespace grid {

class GridDelegate;
class GridModel;

// Takes a grid window off the library's list (its destructor calls it, also when the grid goes
// with its parent widget).
void ForgetGridWindow(win::HWND grid);

class GridView : public QTableView {
    Q_OBJECT
public:
    GridView(QWidget* parent, std::uint32_t style, win::HWND notify, int id);
    ~GridView() override;

    win::HWND Handle() const { return m_window->Handle(); }
    GridModel* Model() const { return m_model; }
    bool IsEditing() const { return !m_editor.isNull(); }

    win::LRESULT HandleMessage(const win::Message& msg);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

protected slots:
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    // Sends a notification about (row, column); false when the grid went during it.
    bool Notify(int code, int row, int column);
    bool NotifyCurrent(int code);
    // Sends a query; true when the parent answered TBLM_SETNOTIFYRESULT 1.
    bool Query(int code, int row, int column);
    int CurrentRow() const;
    int CurrentColumn() const;
    bool BeginEdit();
    // Ends the open edit: stores its text (store) or drops it.
    void EndEdit(bool store);
    bool SetTopRow(int row);
    int TopRow() const;
    void SetCurrentQuietly(const QModelIndex& index);
    void ApplyColumn(int column);
    void ApplyDefaultColors();
    std::vector<int> HighlightedRows() const;
    void SyncWidths();

    std::unique_ptr<win::Window> m_window;
    GridModel* m_model;
    GridDelegate* m_delegate;
    win::HWND m_notify;
    int m_id;
    std::uint32_t m_style;

    int m_posRow = kAppendRow;
    int m_posColumn = 0;
    int m_notifyRow = -1;
    int m_notifyColumn = -1;
    int m_notifyKind = 0;
    win::LRESULT m_notifyResult = 0;

    COLORREF m_frameColor = 0;
    int m_frameWidth = 2;

    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editIndex;
    bool m_openingEditor = false;
    bool m_quietCurrent = false;
    bool m_dropping = false;

    // Header presses: the row before a row-header click, the widths before a width drag.
    int m_headerOldRow = -1;
    bool m_headerPlain = false;
    int m_headerSection = -1;
    std::vector<int> m_widthsAtPress;
};

} // namespace grid
