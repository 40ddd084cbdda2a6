/*
 * Turns a Qt table view into a grid driven by window messages: the program sends TBLM_ messages to
 * the view's own window, and the view answers and reports user actions to m_notify through
 * WM_COMMAND. A notification carries just an id and a code, so its cell, kind and yes/no answer
 * pass through members that the receiver reads or sets with further messages. The receiver may
 * change or destroy the view meanwhile, hence the QPointer guards and repeated checks. Highlighted
 * rows live in the model, apart from Qt's current cell. Row and cell messages work on a stored
 * position that must be set first.
 */
#include "platform/grid/GridView.h"

#include "platform/grid/GridDelegate.h"
#include "platform/grid/GridHeader.h"
#include "platform/grid/GridModel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace grid {

namespace {

// What TBLM_GETNOTIFYKIND returns while a TBLN_CELL_MOUSE from a press is handled; double clicks
// and edit keys put kNotifyKindEdit there instead.
constexpr int kNotifyLeftClick = 1;
constexpr int kNotifyRightClick = 2;

// The cast to int16 keeps the sign: a low word of 0xFFFF becomes -1 and fails the range checks,
// where without it the column would read as 65535.
int ColumnArg(win::WPARAM wParam) { return static_cast<std::int16_t>(wParam & 0xFFFF); }
int RowArg(win::LPARAM lParam) { return static_cast<int>(lParam); }

bool IsMovementKey(int key)
{
    switch (key) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// These keys go to the base class when pressed alone; otherwise each press of Shift or Ctrl would
// be reported as a TBLN_KEY of its own.
bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta:
    case Qt::Key_AltGr: case Qt::Key_CapsLock: case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

// Members initialise in the order the class declares them, so m_model has to stay declared ahead
// of m_delegate, whose initialiser reads it.
GridView::GridView(QWidget* parent, std::uint32_t style, win::HWND notify, int id)
    : QTableView(parent),
      m_window(std::make_unique<win::Window>()),
      m_model(new GridModel(this)),
      m_delegate(new GridDelegate(m_model, this)),
      m_notify(notify),
      m_id(id),
      m_style(style)
{
    // The handler captures this, so the window must not outlive the view; the destructor resets it
    // for that reason.
    m_window->SetHandler([this](const win::Message& msg) { return HandleMessage(msg); });
    // Replacing the header discards the previous one, so this comes before the settings and the
    // event filter applied to horizontalHeader() below.
    setHorizontalHeader(new GridHeader(this));
    setModel(m_model);
    setItemDelegate(m_delegate);
    // Highlights are the model's row flags: Qt's selection model would cost O(n) per row at
    // 10,000 highlighted rows.
    setSelectionBehavior(SelectRows);
    // The current cell still works in this mode; it is moved through selectionModel() with
    // NoUpdate, which leaves the selection empty.
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::StrongFocus);
    setTabKeyNavigation(false); // Tab leaves the grid, as in a list

    const int line = fontMetrics().height();
    QHeaderView* rows = verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(line + 6);
    rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    // A header is a scroll area and receives its mouse events on its viewport, so the filter goes
    // there and not on the header itself.
    rows->viewport()->installEventFilter(this);

    // Titles wrap rather than being cut at narrow widths: three lines hold the longest built-in
    // titles at their widths ("Elapsed Schedule Time").
    QHeaderView* columns = horizontalHeader();
    columns->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    columns->setFixedHeight(3 * line + 8);
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    // The same lower limit as in ApplyColumn, so a width set by the program and one dragged by the
    // user stop at the same 4 pixels.
    columns->setMinimumSectionSize(4);
    columns->setStretchLastSection(false);
    columns->viewport()->installEventFilter(this);
}

GridView::~GridView()
{
    // No notification may leave a grid that is going, and no message may reach it.
    m_notify = 0;
    // The handle is taken while the window still exists, so this has to precede the reset.
    ForgetGridWindow(Handle());
    m_window.reset();
}

// ---- notifications -------------------------------------------------------------------------

bool GridView::Notify(int code, int row, int column)
{
    // Stored before sending, because WM_COMMAND has no room for the cell: the receiver asks with
    // TBLM_GETNOTIFYROW and TBLM_GETNOTIFYCOLUMN. A notification sent from inside the handler
    // overwrites both.
    m_notifyRow = row;
    m_notifyColumn = column;
    // True means that the view still exists, not that anyone was told; without a receiver the
    // callers simply carry on.
    if (!m_notify || !m_window) return true;
    QPointer<GridView> self(this);
    win::SendMessage(m_notify, WM_COMMAND, MakeCommandParam(m_id, code),
                     static_cast<win::LPARAM>(Handle()));
    // False means the receiver destroyed the view during the call. The caller must then return
    // without touching a member, which is why the callers chain further notifications behind this
    // result.
    return !self.isNull();
}

bool GridView::NotifyCurrent(int code)
{
    return Notify(code, CurrentRow(), CurrentColumn());
}

bool GridView::Query(int code, int row, int column)
{
    // Cleared first, so a receiver that does not reply counts as a refusal. It replies by sending
    // TBLM_SETNOTIFYRESULT while it handles the notification, and 1 is the one value taken as yes.
    // False also covers a destroyed view and a missing receiver, so callers that go on after a
    // refusal check their own QPointer.
    m_notifyResult = 0;
    if (!Notify(code, row, column)) return false;
    return m_notifyResult == 1;
}

int GridView::CurrentRow() const
{
    const QModelIndex i = currentIndex();
    // With no current cell the row and column are both -1, and NotifyCurrent passes them on like
    // that.
    return i.isValid() ? i.row() : -1;
}

int GridView::CurrentColumn() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.column() : -1;
}

// ---- mouse and keyboard --------------------------------------------------------------------

void GridView::mousePressEvent(QMouseEvent* e)
{
    // The cell and the old row are taken before the base class runs, since its handling moves the
    // current cell and can scroll the rows under the pointer.
    const QModelIndex hit = indexAt(e->position().toPoint());
    const int oldRow = CurrentRow();
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    QPointer<GridView> self(this);
    m_dragHighlight = false;
    QTableView::mousePressEvent(e);
    if (!self || !hit.isValid()) return;
    const int row = hit.row();
    const int column = hit.column();
    // A right click on a highlighted row keeps the highlight (for a menu over all of them).
    if (e->button() == Qt::LeftButton || !m_model->IsHighlighted(row)) {
        HighlightByUser(row, e->button() == Qt::LeftButton ? e->modifiers() : Qt::NoModifier);
        // A left press without Ctrl arms the drag in mouseMoveEvent. Ctrl toggles single rows, and
        // a drag would replace the rows collected that way.
        m_dragHighlight = e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ControlModifier);
    }
    m_notifyKind = e->button() == Qt::RightButton ? kNotifyRightClick : kNotifyLeftClick;
    if (!Notify(TBLN_CELL_MOUSE, row, column)) return;
    // Sent when the row was current before the press. With row 3 current, a click on row 5 gives
    // TBLN_CELL_MOUSE and TBLN_ROW_CHANGED; a second click there gives TBLN_CELL_MOUSE and
    // TBLN_CURRENT_ROW_CLICKED.
    if (plain && e->button() == Qt::LeftButton && row == oldRow &&
        !Notify(TBLN_CURRENT_ROW_CLICKED, row, column))
        return;
    // Compares the row that is current now, not the one hit, because the receiver may have moved
    // the current cell during the notifications above.
    if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
}

void GridView::mouseMoveEvent(QMouseEvent* e)
{
    const int oldRow = CurrentRow();
    QPointer<GridView> self(this);
    QTableView::mouseMoveEvent(e);
    if (!self || !m_dragHighlight || !(e->buttons() & Qt::LeftButton) || !m_anchor.isValid()) return;
    const QModelIndex hit = indexAt(e->position().toPoint());
    if (!hit.isValid()) return;
    // The range is rebuilt from the anchor on each move, so dragging back shrinks it: from row 4
    // to 7 and back to 5 leaves rows 4 to 5.
    Highlight(m_anchor.row(), hit.row());
    // The current cell follows the drag.
    if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
}

// Applies the highlight rules shared by clicks, row headers and movement keys. Ctrl toggles one
// row and moves the anchor there; Shift highlights from the anchor and leaves it in place, so a
// click on 2 followed by Shift clicks on 5 and 0 gives 2 to 5, then 0 to 2. A plain action, or
// Shift without an anchor, starts again at the row.
void GridView::HighlightByUser(int row, Qt::KeyboardModifiers mods)
{
    if (mods & Qt::ControlModifier) {
        m_model->SetHighlighted(row, !m_model->IsHighlighted(row));
        m_anchor = m_model->index(row, 0);
    } else if ((mods & Qt::ShiftModifier) && m_anchor.isValid()) {
        Highlight(m_anchor.row(), row);
        return;
    } else {
        m_anchor = m_model->index(row, 0);
        Highlight(row, row);
        return;
    }
    // Reached by the Ctrl branch alone; the other two repaint inside Highlight.
    viewport()->update();
}

// Replaces the whole highlight with the rows between the two, both included, in whichever order
// they are given.
void GridView::Highlight(int from, int to)
{
    m_model->ClearHighlights();
    for (int r = std::min(from, to); r <= std::max(from, to); ++r) m_model->SetHighlighted(r, true);
    viewport()->update();
}

void GridView::mouseDoubleClickEvent(QMouseEvent* e)
{
    const QModelIndex hit = indexAt(e->position().toPoint());
    QPointer<GridView> self(this);
    QTableView::mouseDoubleClickEvent(e);
    if (!self || !hit.isValid() || e->button() != Qt::LeftButton) return;
    // Reported just as F2 or Return is. No editor opens here: the receiver decides, and starts one
    // by sending TBLM_EDITMODE with 1.
    m_notifyKind = kNotifyKindEdit;
    Notify(TBLN_CELL_MOUSE, hit.row(), hit.column());
}

void GridView::keyPressEvent(QKeyEvent* e)
{
    // Keys the in-place editor passes on (Return, for one) are the editor's business.
    if (IsEditing()) {
        e->ignore();
        return;
    }
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (IsModifierKey(key)) {
        QTableView::keyPressEvent(e);
        return;
    }
    if (IsMovementKey(key)) {
        // Accepted even when the cell cannot move, so a movement key at the edge of the grid does
        // not travel on to the parent widget.
        e->accept();
        const int oldRow = CurrentRow();
        const QModelIndex oldCurrent = currentIndex();
        static const std::pair<int, CursorAction> actions[] = {
            {Qt::Key_Up, MoveUp}, {Qt::Key_Down, MoveDown}, {Qt::Key_Left, MoveLeft},
            {Qt::Key_Right, MoveRight}, {Qt::Key_PageUp, MovePageUp},
            {Qt::Key_PageDown, MovePageDown}, {Qt::Key_Home, MoveHome}, {Qt::Key_End, MoveEnd}};
        CursorAction action = MoveDown;
        for (const auto& [k, a] : actions)
            if (k == key) action = a;
        const QModelIndex next = moveCursor(action, mods);
        // At the edge, or in an empty grid, nothing is highlighted and nothing is reported.
        if (!next.isValid() || next == oldCurrent) return;
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        // Ctrl moves the current cell and leaves the highlight alone. Of the modifiers just Shift
        // is passed on, to extend from the anchor.
        if (!(mods & Qt::ControlModifier)) HighlightByUser(next.row(), mods & Qt::ShiftModifier);
        const bool page = key == Qt::Key_PageUp || key == Qt::Key_PageDown;
        // An unmodified key reports the move itself first, then the row change if there is one:
        // Page Down to another row sends TBLN_SCROLL_MOVE and TBLN_ROW_CHANGED, Right within a row
        // just TBLN_KEY_MOVE. With Shift or Ctrl a change of row is the sole report.
        if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier)) &&
            !NotifyCurrent(page ? TBLN_SCROLL_MOVE : TBLN_KEY_MOVE))
            return;
        if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
        return;
    }
    e->accept();
    // With Ctrl or Alt held these keys fall through to TBLN_KEY below. Without a current cell they
    // are swallowed, as there is nothing to edit.
    if ((key == Qt::Key_F2 || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        if (currentIndex().isValid()) {
            m_notifyKind = kNotifyKindEdit;
            NotifyCurrent(TBLN_CELL_MOUSE);
        }
        return;
    }
    // The other keys are reported rather than given to QTableView, so its own key handling, such
    // as the search by typed text, does not run. Letters go out in upper case, with kNotifyKeyCtrl
    // added while Ctrl is down.
    int code = key;
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    if (mods & Qt::ControlModifier) code |= kNotifyKeyCtrl;
    m_notifyKind = code;
    NotifyCurrent(TBLN_KEY);
}

void GridView::focusInEvent(QFocusEvent* e)
{
    // Without a current cell the view makes the first one current (unless a click brings focus).
    const int oldRow = CurrentRow();
    QTableView::focusInEvent(e);
    // Focus is reported before the row change that the base class may have caused by choosing a
    // first current cell.
    if (!NotifyCurrent(TBLN_FOCUS)) return;
    if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
}

bool GridView::eventFilter(QObject* watched, QEvent* e)
{
    const bool press = e->type() == QEvent::MouseButtonPress ||
                       e->type() == QEvent::MouseButtonDblClick;
    const bool release = e->type() == QEvent::MouseButtonRelease;
    // Left presses and their releases on the row header are consumed here, so QHeaderView does not
    // act on them; a double click counts as another press.
    if (watched == verticalHeader()->viewport() && (press || release)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton) return false;
        const int section = verticalHeader()->logicalIndexAt(me->position().toPoint());
        if (press) {
            // The press itself moves the current row, so the old one is kept for the release to
            // compare with.
            m_headerOldRow = CurrentRow();
            m_headerSection = section;
            m_headerPlain = !(me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
            if (section >= 0) {
                // Keeps the current column, else takes the leftmost one in view, else 0. In a grid
                // without columns that 0 fails the check below and no cell becomes current, though
                // the row is still highlighted.
                const int column = CurrentColumn() >= 0 ? CurrentColumn()
                                                        : columnAt(0) >= 0 ? columnAt(0) : 0;
                if (column < m_model->ColumnCount())
                    selectionModel()->setCurrentIndex(m_model->index(section, column),
                                                      QItemSelectionModel::NoUpdate);
                HighlightByUser(section, me->modifiers());
            }
            return true;
        } else if (m_headerSection >= 0) {
            // The press highlighted the row and made it current; the release reports it.
            const int row = m_headerSection;
            const int oldRow = m_headerOldRow;
            const bool plain = m_headerPlain;
            // Cleared before notifying, because the view may no longer exist afterwards; it also
            // lets a release without a matching press fall through.
            m_headerSection = -1;
            if (plain && !Notify(TBLN_ROW_HEADER, row, CurrentColumn())) return true;
            if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
            return true;
        }
        return false;
    }
    if (watched == horizontalHeader()->viewport() && (press || release)) {
        if (press) {
            // The widths before a possible drag, kept both to detect a change at the release and
            // to undo it. The press goes on to the header, which does the resizing.
            m_widthsAtPress.clear();
            for (int i = 0; i < m_model->ColumnCount(); ++i)
                m_widthsAtPress.push_back(horizontalHeader()->sectionSize(i));
            return false;
        }
        QPointer<GridView> self(this);
        // The header must finish its drag before the widths can be compared, so the release is
        // delivered from here with the filter taken off; left on, the filter would catch the same
        // event again. Returning true below stops a second delivery.
        horizontalHeader()->viewport()->removeEventFilter(this);
        QApplication::sendEvent(watched, e);
        if (!self) return true;
        horizontalHeader()->viewport()->installEventFilter(this);
        bool changed = false;
        for (size_t i = 0; i < m_widthsAtPress.size() && static_cast<int>(i) < m_model->ColumnCount(); ++i)
            if (!m_model->Column(static_cast<int>(i)).IsHidden() &&
                horizontalHeader()->sectionSize(static_cast<int>(i)) != m_widthsAtPress[i])
                changed = true;
        if (changed) {
            // An answer other than 1 puts the old widths back. A column dragged from 64 to 90
            // stays at 90 on a yes and returns to 64 otherwise, and SyncWidths then stores the
            // width that stands.
            if (!Query(TBLN_QUERY_C, CurrentRow(), CurrentColumn())) {
                if (!self) return true;
                for (size_t i = 0; i < m_widthsAtPress.size() && static_cast<int>(i) < m_model->ColumnCount(); ++i)
                    if (!m_model->Column(static_cast<int>(i)).IsHidden())
                        horizontalHeader()->resizeSection(static_cast<int>(i), m_widthsAtPress[i]);
            }
            SyncWidths();
        }
        m_widthsAtPress.clear();
        return true;
    }
    return QTableView::eventFilter(watched, e);
}

// Copies the header's widths into the model. Hidden columns are left out: their section size is 0
// and would overwrite the width ApplyColumn needs when they are shown again.
void GridView::SyncWidths()
{
    for (int i = 0; i < m_model->ColumnCount(); ++i)
        if (!m_model->Column(i).IsHidden()) m_model->SetColumnWidth(i, horizontalHeader()->sectionSize(i));
}

// ---- drawing -------------------------------------------------------------------------------

void GridView::paintEvent(QPaintEvent* e)
{
    QTableView::paintEvent(e);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || m_frameWidth <= 0) return;
    const QRect cell = visualRect(current);
    if (!cell.isValid() || !viewport()->rect().intersects(cell)) return;
    QPainter painter(viewport());
    QPen pen(ToQColor(m_frameColor));
    pen.setWidth(m_frameWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the outline, so the rectangle is inset to keep the frame inside the
    // cell. For width 3 in a 100 pixel wide cell half is 1: the lines run at 1 and 98 and cover
    // pixels 0 to 2 and 97 to 99.
    const int half = m_frameWidth / 2;
    painter.drawRect(cell.adjusted(half, half, -(m_frameWidth - half), -(m_frameWidth - half)));
}

void GridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_quietCurrent) {
        // The base class scrolls to the new current cell when auto scroll is on, so it is switched
        // off for this one call and then put back as it was.
        const bool scroll = hasAutoScroll();
        setAutoScroll(false);
        QTableView::currentChanged(current, previous);
        setAutoScroll(scroll);
    } else {
        QTableView::currentChanged(current, previous);
    }
    // The frame moves with the current cell.
    viewport()->update();
}

// Moves the current cell for the program without scrolling or notifying. The flag need cover just
// this call, since currentChanged runs inside setCurrentIndex.
void GridView::SetCurrentQuietly(const QModelIndex& index)
{
    m_quietCurrent = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_quietCurrent = false;
}

// ---- in-place editing ----------------------------------------------------------------------

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Editing starts only through TBLM_EDITMODE 1; the view's own triggers stay off.
    if (!m_openingEditor) return false;
    return QTableView::edit(index, trigger, event);
}

// Opens the editor on the current cell and returns whether one is open, which includes an edit
// already under way. Read-only and hidden columns are refused before the receiver hears of it.
bool GridView::BeginEdit()
{
    if (IsEditing()) return true;
    const QModelIndex index = currentIndex();
    if (!index.isValid()) return false;
    const GridColumn& column = m_model->Column(index.column());
    if (column.IsReadOnly() || column.IsHidden()) return false;
    QPointer<GridView> self(this);
    if (!Notify(TBLN_EDIT_BEGIN, index.row(), index.column())) return false;
    // The parent may have moved the current cell or changed the grid meanwhile.
    if (currentIndex() != index || IsEditing()) return IsEditing();
    scrollTo(index);
    m_openingEditor = true;
    const bool opened = QTableView::edit(index, AllEditTriggers, nullptr);
    m_openingEditor = false;
    if (!opened) return false;
    // Remembered so that commitData and closeEditor can tell this editor from other widgets.
    m_editor = indexWidget(index);
    m_editIndex = index;
    if (m_editor) m_editor->setFocus(Qt::OtherFocusReason);
    return !m_editor.isNull();
}

void GridView::EndEdit(bool store)
{
    if (!IsEditing()) return;
    QWidget* editor = m_editor;
    // Stores first, then closes without a revert hint, so closeEditor does not ask TBLN_QUERY_B.
    // If the receiver refuses the commit the editor closes all the same and the cell keeps its
    // text.
    if (store) {
        commitData(editor);
        if (!m_editor) return;
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    } else {
        // Makes closeEditor skip both the question and the end notifications, so the receiver
        // cannot keep open an edit whose cell is about to change or go.
        m_dropping = true;
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        m_dropping = false;
    }
}

void GridView::commitData(QWidget* editor)
{
    if (editor != m_editor || !m_editIndex.isValid()) {
        QTableView::commitData(editor);
        return;
    }
    const int row = m_editIndex.row();
    const int column = m_editIndex.column();
    QPointer<GridView> self(this);
    // Without a yes nothing is written and the editor stays open with the typed text, unless the
    // caller closes it.
    if (!Query(TBLN_QUERY_A, row, column)) return;
    if (!self || editor != m_editor || !m_editIndex.isValid()) return;
    // Compared with the cell's text after the commit, so confirming an unchanged cell, or typing a
    // text the model does not take, sends no TBLN_MODIFIED.
    const std::string before = m_model->CellText(row, column);
    QTableView::commitData(editor);
    if (m_model->CellText(row, column) != before) Notify(TBLN_MODIFIED, row, column);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (editor != m_editor) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // A copy, since the member is cleared below; being persistent, it follows its cell when rows
    // are inserted or deleted and turns invalid when the cell goes.
    const QPersistentModelIndex edited = m_editIndex;
    // Escape from the user: the parent may keep the edit open.
    if (hint == QAbstractItemDelegate::RevertModelCache && !m_dropping) {
        QPointer<GridView> self(this);
        const bool discard = Query(TBLN_QUERY_B, edited.row(), edited.column());
        if (!self || editor != m_editor) return;
        if (!discard) return;
    }
    const int oldRow = CurrentRow();
    // Cleared before the base class closes the editor: that can return focus to the view, which
    // sends TBLN_FOCUS, and a receiver asking then should not find the old edit.
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
    QTableView::closeEditor(editor, hint);
    // An edit the program cuts short (its row or the columns change) ends without a word: the
    // cell it was about may no longer exist.
    if (m_dropping) return;
    if (!Notify(TBLN_EDIT_ENDED, edited.isValid() ? edited.row() : -1,
                edited.isValid() ? edited.column() : -1))
        return;
    // The close hint can move the current cell, for example to the next item, so a row change is
    // possible here too.
    if (CurrentRow() != oldRow) NotifyCurrent(TBLN_ROW_CHANGED);
}

// ---- state helpers -------------------------------------------------------------------------

int GridView::TopRow() const
{
    const int rows = m_model->RowCount();
    if (rows == 0) return 0;
    // Scrolling is per item, so the bar's value is a row index. It is clamped because the bar may
    // lag behind the model, and the empty grid is handled above because the upper bound would be
    // -1.
    return std::clamp(verticalScrollBar()->value(), 0, rows - 1);
}

bool GridView::SetTopRow(int row)
{
    if (row < 0 || row >= m_model->RowCount()) return false;
    // The scroll range follows inserted rows only at the next layout: bring it up to date first.
    updateGeometries();
    // The bar limits the value to its range, so the last rows need not reach the top: with 100
    // rows of which 20 fit, asking for 95 leaves row 80 on top, and the result is still true.
    verticalScrollBar()->setValue(row);
    return true;
}

// Brings one header section in line with the model. A hidden column is not resized; its width
// waits in the model until it is shown.
void GridView::ApplyColumn(int column)
{
    const GridColumn& c = m_model->Column(column);
    horizontalHeader()->setSectionHidden(column, c.IsHidden());
    if (!c.IsHidden()) horizontalHeader()->resizeSection(column, std::max(c.width, 4));
}

void GridView::ApplyDefaultColors()
{
    QPalette p = palette();
    // Fallbacks come from the application's palette, not the view's own, which may still hold an
    // earlier colour; this way kDefaultColor really undoes it.
    const QPalette base = QApplication::palette(this);
    const COLORREF bg = m_model->DefaultBackground();
    const COLORREF fg = m_model->DefaultText();
    p.setColor(QPalette::Base, bg == kDefaultColor ? base.color(QPalette::Base) : ToQColor(bg));
    p.setColor(QPalette::Text, fg == kDefaultColor ? base.color(QPalette::Text) : ToQColor(fg));
    setPalette(p);
}

// ---- messages ------------------------------------------------------------------------------

win::LRESULT GridView::HandleMessage(const win::Message& msg)
{
    const win::WPARAM w = msg.wParam;
    const win::LPARAM l = msg.lParam;
    const int columns = m_model->ColumnCount();
    auto validColumn = [&](int c) { return c >= 0 && c < columns; };
    auto validRow = [&](int r) { return r >= 0 && r < m_model->RowCount(); };
    switch (msg.message) {
    case TBLM_RESET:
        // Dropped while its row still exists, and without telling the receiver.
        EndEdit(false);
        m_model->Clear();
        m_posRow = kAppendRow;
        m_posColumn = 0;
        verticalScrollBar()->setValue(0);
        return 0;
    case TBLM_SETSTYLE:
        m_style = static_cast<std::uint32_t>(l);
        return 0;
    case TBLM_GETCOLUMNCOUNT:
        return columns;
    case TBLM_SETCOLUMNCOUNT: {
        EndEdit(false);
        const int count = static_cast<int>(w);
        // The full w is compared, because the cast to int could turn a huge value into a small,
        // acceptable count.
        if (w > static_cast<win::WPARAM>(kMaxColumns) || !m_model->SetColumnCount(count)) return -1;
        for (int i = 0; i < count; ++i) ApplyColumn(i);
        return 0;
    }
    case TBLM_GETCOLUMNFLAGS:
        return validColumn(ColumnArg(w)) ? m_model->Column(ColumnArg(w)).flags : -1;
    case TBLM_GETCOLUMNTYPE:
        return validColumn(ColumnArg(w)) ? m_model->Column(ColumnArg(w)).type : -1;
    case TBLM_GETCOLUMNID:
        return validColumn(ColumnArg(w)) ? m_model->Column(ColumnArg(w)).id : -1;
    case TBLM_GETCOLUMNWIDTH: {
        const int c = ColumnArg(w);
        if (!validColumn(c)) return -1;
        // A hidden section has size 0, so the stored width is returned. Shown columns report the
        // header's width, which during a drag is ahead of the model's.
        if (m_model->Column(c).IsHidden()) return m_model->Column(c).width;
        return horizontalHeader()->sectionSize(c);
    }
    case TBLM_GETCOLUMNTITLE: {
        const int c = ColumnArg(w);
        auto* out = reinterpret_cast<char*>(l);
        if (!validColumn(c) || !out) return -1;
        const std::string& title = m_model->Column(c).title;
        // No length is passed, so the caller's buffer must hold the title and its closing zero.
        std::memcpy(out, title.c_str(), title.size() + 1);
        return 0;
    }
    case TBLM_FINDCOLUMN: {
        const auto* title = reinterpret_cast<const char*>(l);
        if (!title) return -1;
        // Reads at most one character beyond the limit, so a text that is too long stays too long
        // instead of being cut to a length a title may have.
        return m_model->FindColumn(std::string(title, strnlen(title, kMaxColumnString + 1)));
    }
    case TBLM_GETROWCOUNT:
        return m_model->RowCount();
    case TBLM_GETTOPROW:
        return TopRow();
    case TBLM_SETTOPROW:
        return SetTopRow(RowArg(l)) ? 0 : -1;
    case TBLM_GETCURROW:
        return CurrentRow();
    case TBLM_GETCURCOLUMN:
        return CurrentColumn();
    case TBLM_SETCURCELL: {
        const int c = ColumnArg(w);
        const int r = RowArg(l);
        if (!validColumn(c) || !validRow(r)) return -1;
        const QModelIndex index = m_model->index(r, c);
        // Moving to another cell stores the open edit; setting the cell being edited leaves the
        // editor open.
        if (IsEditing() && m_editIndex != index) EndEdit(true);
        SetCurrentQuietly(index);
        return 0;
    }
    case TBLM_GETPOSROW:
        return m_posRow;
    case TBLM_GETPOSCOLUMN:
        return m_posColumn;
    case TBLM_SETPOSCELL:
        // Kept unchecked, so that kAppendRow can be stored; the messages that use the position
        // check it against the rows and columns of that moment.
        m_posColumn = ColumnArg(w);
        m_posRow = RowArg(l);
        return 0;
    case TBLM_GETROWDATA:
        return m_model->GetRow(m_posRow, reinterpret_cast<void*>(l)) ? m_model->RowSize() : -1;
    case TBLM_SETROWDATA:
        if (IsEditing() && m_editIndex.row() == m_posRow) EndEdit(false);
        return m_model->SetRow(m_posRow, reinterpret_cast<const void*>(l)) ? m_model->RowSize() : -1;
    case TBLM_INSERTROW: {
        // Returns the index the row really got: appending to 10 rows returns 10. The position does
        // not advance, so two inserts at position 2 leave the second row at 2 and the first at 3.
        const int row = m_posRow == kAppendRow ? m_model->RowCount() : m_posRow;
        if (!m_model->InsertRow(row, reinterpret_cast<const void*>(l))) return -1;
        return row;
    }
    case TBLM_DELETEROW: {
        if (!validRow(m_posRow)) return -1;
        if (IsEditing() && m_editIndex.row() == m_posRow) EndEdit(false);
        const int row = m_posRow;
        // The position stays, so it now names the row that followed, and repeating the message
        // deletes that one.
        return m_model->DeleteRow(row) ? row : -1;
    }
    case TBLM_GETCELLTEXT: {
        auto* out = reinterpret_cast<char*>(l);
        if (!validRow(m_posRow) || !validColumn(m_posColumn) || !out) return -1;
        const std::string text = m_model->CellText(m_posRow, m_posColumn);
        std::memcpy(out, text.c_str(), text.size() + 1);
        // The length leaves out the closing zero that was copied, so the buffer needs one byte
        // more than this.
        return static_cast<win::LRESULT>(text.size());
    }
    case TBLM_SETCELLTEXT: {
        const auto* text = reinterpret_cast<const char*>(l);
        if (!validRow(m_posRow) || !validColumn(m_posColumn) || !text) return -1;
        // An editor on this cell is dropped first; a later commit from it would overwrite the text
        // set here.
        if (IsEditing() && m_editIndex.row() == m_posRow && m_editIndex.column() == m_posColumn)
            EndEdit(false);
        // The user's range is not applied: a number column declared with 2 bytes takes 70000 from
        // the program, though a person cannot type it.
        return m_model->SetCellText(m_posRow, m_posColumn, text) ? 0 : -1;
    }
    case TBLM_SELECTROW: {
        const int r = RowArg(l);
        if (!validRow(r)) return -1;
        m_model->SetHighlighted(r, w != 0);
        viewport()->update();
        return 0;
    }
    case TBLM_SELECTALL:
        // Takes the highlight off the rows; neither parameter is read.
        m_model->ClearHighlights();
        viewport()->update();
        return 0;
    case TBLM_GETSELCOUNT:
        return m_model->HighlightCount();
    case TBLM_GETSELITEMS: {
        auto* out = reinterpret_cast<int*>(l);
        if (!out) return -1;
        const std::vector<int> rows = m_model->HighlightedRows();
        // The caller's array must have room for as many ints as TBLM_GETSELCOUNT returns. It
        // receives row indexes.
        std::copy(rows.begin(), rows.end(), out);
        return static_cast<win::LRESULT>(rows.size());
    }
    case TBLM_PREPAREDELETE:
        EndEdit(true);
        return 0;
    case TBLM_GETNOTIFYROW:
        return m_notifyRow;
    case TBLM_GETNOTIFYCOLUMN:
        return m_notifyColumn;
    case TBLM_GETNOTIFYKIND:
        return m_notifyKind;
    case TBLM_EDITMODE:
        // 0 asks whether an edit is open, 1 opens one on the current cell, and 3 stores and closes
        // it.
        switch (w) {
        case 0:
            return IsEditing() ? 1 : 0;
        case 1:
            return BeginEdit() ? 1 : 0;
        case 3:
            EndEdit(true);
            return 0;
        default:
            return -1;
        }
    case TBLM_SETDEFAULTCOLORS: {
        const auto* colors = reinterpret_cast<const TBLCOLORS*>(l);
        if (!colors) return -1;
        m_model->SetDefaultColors(*colors);
        ApplyDefaultColors();
        return 0;
    }
    case TBLM_SETROWCOLORS: {
        const auto* colors = reinterpret_cast<const TBLCOLORS*>(l);
        if (!colors) return -1;
        return m_model->SetRowColors(m_posRow, *colors) ? 0 : -1;
    }
    case TBLM_SETCOLUMNCOLORS: {
        const auto* colors = reinterpret_cast<const TBLCOLORS*>(l);
        if (!colors || !validColumn(m_posColumn)) return -1;
        m_model->SetColumnColors(m_posColumn, *colors);
        return 0;
    }
    case TBLM_SETCOLUMNINFO: {
        const int c = ColumnArg(w);
        const auto* info = reinterpret_cast<const ECLCOLUMNINFO*>(l);
        if (!validColumn(c) || !info) return -1;
        // Type and size may change under the editor, so the edit is dropped beforehand, and it
        // stays dropped if the model then refuses the new description.
        EndEdit(false);
        bool relaidOut = false;
        if (!m_model->SetColumnInfo(c, *info, &relaidOut)) return -1;
        // A change of the row layout resets the model, which resets every section.
        if (relaidOut)
            for (int i = 0; i < m_model->ColumnCount(); ++i) ApplyColumn(i);
        else
            ApplyColumn(c);
        return 0;
    }
    case TBLM_SETNOTIFYRESULT:
        // Takes effect if sent while a question is being handled: Query clears the value before it
        // asks and reads it as soon as the receiver returns.
        m_notifyResult = l;
        return 0;
    case TBLM_SETCELLFRAME: {
        const auto* frame = reinterpret_cast<const TBLCELLFRAME*>(l);
        if (!frame) return -1;
        m_frameColor = static_cast<COLORREF>(frame->color);
        // Limited to 1 to 4 pixels, so a width of 0 still draws a thin frame. The delegate gets
        // the limited value, which keeps it equal to what paintEvent uses.
        m_frameWidth = std::clamp(frame->two, 1, 4);
        m_delegate->SetFrameWidth(m_frameWidth);
        viewport()->update();
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace grid
