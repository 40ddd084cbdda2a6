/*
 * Keeps a grid of characters in one string and paints it from a bitmap strip, with an in-place
 * editor on top. Font and layout have to be set before Create, which works out the size from both.
 * Text arrives through SetRowText, from callers or a window message, while typed characters pass
 * IsRejectedChar before they are stored. A click on a character starts an edit; Enter, a click on
 * a separator or loss of focus ends it. Editing and painting share the caret position, its saved
 * character and the blink phase; the blink alters what is painted, not the stored text.
 */
#include "src/controls/Lcd.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"
#include "src/controls/LcdMessages.h"
#include "src/res/Bitmaps.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cctype>

namespace {

// The phase flips at this interval, so a full blink of character and substitute takes one second.
constexpr int kBlinkMs = 500;
constexpr std::size_t kMaxSeparators = 11;

// Both sides are lowered, so a spec written "a-z" matches the needle "A-Z" too. The casts matter
// because tolower is undefined for negative char values.
bool Contains(const std::string& haystack, const char* needle)
{
    std::string lower = haystack;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string n = needle;
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(n) != std::string::npos;
}

bool ContainsChar(const std::string& spec, char c)
{
    const int lc = std::tolower(static_cast<unsigned char>(c));
    return std::any_of(spec.begin(), spec.end(), [lc](char s) {
        return std::tolower(static_cast<unsigned char>(s)) == lc;
    });
}

} // namespace

CLcd::CLcd(QWidget* parent) : QWidget(parent)
{
    // Qt does not clear the background of an opaque widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // The window's callback goes through the virtual OnMessage, so a derived display sees its
    // messages first. It captures this, so the window must not outlive the display, which owns it.
    m_window = std::make_unique<win::Window>([this](const win::Message& msg) {
        return OnMessage(msg);
    });
}

CLcd::~CLcd() = default;

void CLcd::SetFont(int cellWidth, int cellHeight, int xOffset, int yOffset, int firstCode,
                   int lastCode, const char* bitmapName)
{
    m_font = Font{cellWidth, cellHeight, xOffset, yOffset, firstCode, lastCode,
                  bitmapName ? bitmapName : ""};
    m_fontSet = true;
}

void CLcd::SetLayout(int rows, int columns, bool bevelOn, int bevelStyle, int bevelWidth,
                     bool editable, const char* separators, const char* charSpec)
{
    m_rows = std::max(rows, 0);
    m_columns = std::max(columns, 0);
    m_bevelOn = bevelOn;
    m_bevelStyle = bevelStyle;
    m_bevelWidth = bevelWidth;
    m_editable = editable;
    m_separators = separators ? std::string(separators).substr(0, kMaxSeparators) : "";
    m_charSpec = charSpec ? std::optional<std::string>(charSpec) : std::nullopt;
    // The rows lie end to end: 2 rows of 8 columns make 16 characters, with row 1, column 3 at
    // index 11. The clamps above keep a negative count from becoming a huge size.
    m_text.assign(static_cast<std::size_t>(m_rows * m_columns), ' ');
    m_caretRow = m_caretColumn = 0;
    m_caretChar = 0;
    m_editing = false;
    m_layoutSet = true;
}

bool CLcd::Create(QWidget* parent, int x, int y, int id)
{
    if (!m_fontSet || !m_layoutSet)
        return false;
    m_id = id;
    // With 8 cells of 10 pixels, no offset and a bevel of 2, the width is 80 + 6 + 1 = 87. The
    // cells then cover x = 3 to 82, which leaves room for the bevel on the right.
    const int width = m_font.xOffset + m_columns * m_font.cellWidth + 3 * m_bevelWidth + 1;
    const int height = m_font.yOffset + m_rows * m_font.cellHeight + 3 * m_bevelWidth + 1;
    setParent(parent);
    setFixedSize(width, height);
    move(x, y);
    show();
    return true;
}

void CLcd::SetRowText(int row, int column, const std::string& text)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    std::string put = text;
    if (column == 0)
        put.resize(static_cast<std::size_t>(m_columns), ' ');
    bool changed = false;
    for (std::size_t i = 0; i < put.size() && column + static_cast<int>(i) < m_columns; ++i) {
        char& cell = m_text[static_cast<std::size_t>(row * m_columns + column) + i];
        changed = changed || cell != put[i];
        cell = put[i];
    }
    // The new text may have replaced the character under the caret. The blink picks its substitute
    // from the saved copy, so the copy is read again.
    if (m_editing && row == m_caretRow)
        m_caretChar = CharAt(m_caretRow, m_caretColumn);
    // The panels set their displays on every timer tick; an unchanged display is not painted again.
    if (changed)
        update();
}

char CLcd::CharAt(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return 0;
    return m_text[static_cast<std::size_t>(row * m_columns + column)];
}

void CLcd::PutChar(int row, int column, char c)
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    m_text[static_cast<std::size_t>(row * m_columns + column)] = c;
    update(CellRect(row, column));
}

win::LRESULT CLcd::OnMessage(const win::Message& msg)
{
    if (msg.message == WM_ENCODER_STATE_TEXT) {
        // The pointer form of any_cast gives null for a payload of another type, so such a message
        // leaves the text as it was instead of throwing.
        if (const auto* text = std::any_cast<std::string>(&msg.payload))
            SetText(*text);
    }
    // WM_ENCODER_FILE_NAME and WM_ENCODER_DISK_SPACE are accepted and ignored.
    return 0;
}

// --- drawing ---------------------------------------------------------------------------------

QRect CLcd::CellRect(int row, int column) const
{
    return QRect(column * m_font.cellWidth + m_font.xOffset + m_bevelWidth + 1,
                 row * m_font.cellHeight + m_font.yOffset + m_bevelWidth, m_font.cellWidth,
                 m_font.cellHeight);
}

void CLcd::DrawBevel(QPainter& painter) const
{
    const int n = m_bevelWidth;
    const int left = 0, top = 0;
    const int right = m_columns * m_font.cellWidth + n * m_font.xOffset + 2 * n;
    const int bottom = m_rows * m_font.cellHeight + n * m_font.yOffset + 2 * n;
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // The normal style draws the top and left edges dark and the bottom and right edges light,
    // which looks sunken. Other styles swap the two, so a display being edited looks raised.
    const bool normal = m_bevelStyle == BevelNormal;
    const QColor brush = m_bevelStyle == BevelEditing ? highlight : shadow;

    painter.setPen(normal ? shadow : highlight);
    for (int i = 1; i <= n; ++i) {
        painter.drawLine(left + i, top + i, left + i, bottom - 1);
        painter.drawLine(left + i, top + i, right - 1, top + i);
    }
    painter.setPen(normal ? highlight : shadow);
    for (int i = 1; i <= n; ++i) {
        painter.drawLine(left + i, bottom - i - 1, right - 1, bottom - i - 1);
        painter.drawLine(right - 1 - i, bottom - 2, right - 1 - i, top + i);
    }
    painter.setPen(Qt::black);
    painter.setBrush(brush);
    // A stroked QRect covers one pixel more than its size: outline and fill end at
    // right - inset - 1 and bottom - inset - 1.
    for (int inset = n + 1; inset <= n + 3; ++inset)
        painter.drawRect(QRect(left + inset, top + inset, right - left - 2 * inset - 1,
                               bottom - top - 2 * inset - 1));
    painter.setBrush(Qt::NoBrush);
}

void CLcd::DrawGlyph(QPainter& painter, const QPixmap& strip, int row, int column, char c)
{
    // Going through unsigned char keeps codes above 127 positive. With a first code of 32 and
    // cells 10 wide, '1' (49) is glyph 17 and its source starts at x = 170; a code outside the
    // font's range takes the blank's glyph.
    const int code = static_cast<unsigned char>(c);
    int glyph = (code >= m_font.firstCode && code <= m_font.lastCode) ? code - m_font.firstCode
                                                                       : ' ' - m_font.firstCode;
    const QRect target = CellRect(row, column);
    const QRect source(glyph * m_font.cellWidth, 0, m_font.cellWidth, m_font.cellHeight);
    if (!strip.rect().contains(source)) {
        // A code beyond the strip's end has no glyph: it shows as a blank.
        glyph = ' ' - m_font.firstCode;
        const QRect blank(glyph * m_font.cellWidth, 0, m_font.cellWidth, m_font.cellHeight);
        // A font whose first code lies above the space gives a negative index here, and a short
        // strip may not reach the blank; the cell is then filled black, so nothing old shows
        // through.
        if (glyph < 0 || !strip.rect().contains(blank)) {
            painter.fillRect(target, Qt::black);
            return;
        }
        painter.drawPixmap(target, strip, blank);
        return;
    }
    painter.drawPixmap(target, strip, source);
}

void CLcd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_bevelOn)
        DrawBevel(painter);
    const QPixmap strip = res::LoadBitmap(QString::fromStdString(m_font.bitmapName));
    if (strip.isNull()) {
        // Never a box from painting: the operator could not get past it.
        if (!m_loggedMissingFont)
            win::OutputDebugString("LED display: bitmap font \"" + m_font.bitmapName +
                                   "\" missing, glyphs skipped");
        // The flag stays set for the life of the display, so repeated paints with a missing font
        // write one debug line, not a stream of them.
        m_loggedMissingFont = true;
        return;
    }
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            char c = CharAt(row, column);
            // In the substitute phase a blank shows as '*' and another character as a blank, so
            // the caret can be seen on both. Just the local copy changes; GetText still gives the
            // real character.
            if (m_blinkActive && m_blinkPhase && row == m_caretRow && column == m_caretColumn)
                c = m_caretChar == ' ' ? '*' : ' ';
            DrawGlyph(painter, strip, row, column, c);
        }
    }
}

// --- editing ---------------------------------------------------------------------------------

QPoint CLcd::HitTest(const QPoint& point) const
{
    // Cells start after the offset, the bevel and one pixel.
    const int x0 = m_font.xOffset + m_bevelWidth + 1;
    // The extra pixel applies to x and not to y, as in CellRect; the two have to change together
    // or clicks will miss the cells drawn.
    const int y0 = m_font.yOffset + m_bevelWidth;
    int column = 0;
    // With x0 = 3 and cells 10 wide, x = 47 gives 44 / 10 = column 4. A point left of the cells
    // falls on column 0 and one beyond them on the last column.
    if (m_columns > 1 && m_font.cellWidth > 0 && point.x() >= x0)
        column = std::min((point.x() - x0) / m_font.cellWidth, m_columns - 1);
    int row = 0;
    if (m_rows > 1 && m_font.cellHeight > 0 && point.y() >= y0)
        row = std::min((point.y() - y0) / m_font.cellHeight, m_rows - 1);
    // The column travels in x and the row in y; callers pass cell.y() first where a row comes
    // first.
    return QPoint(column, row);
}

bool CLcd::IsSeparator(char c) const
{
    // CharAt gives 0 outside the grid, so a place that does not exist counts as a separator and a
    // click on an empty grid starts no edit.
    return c == 0 || m_separators.find(c) != std::string::npos;
}

bool CLcd::IsSeparatorAt(int row, int column) const
{
    return IsSeparator(CharAt(row, column));
}

void CLcd::StartBlink()
{
    m_caretChar = CharAt(m_caretRow, m_caretColumn);
    m_blinkActive = true;
    // Starting in the real phase shows the character itself until the next timer tick, so the
    // operator sees what the caret has landed on.
    m_blinkPhase = false;
    update(CellRect(m_caretRow, m_caretColumn));
}

void CLcd::StopBlink()
{
    m_blinkActive = false;
    m_blinkPhase = false;
    update(CellRect(m_caretRow, m_caretColumn));
}

void CLcd::BeginEditing(const QPoint& cell)
{
    // One timer serves the whole edit; moving the caret resets the phase but leaves the timer
    // running.
    if (!m_blinkTimer.isActive())
        m_blinkTimer.start(kBlinkMs, this);
    m_caretRow = cell.y();
    m_caretColumn = cell.x();
    m_editing = true;
    setFocus(Qt::MouseFocusReason);
    StartBlink();
    m_bevelStyle = BevelEditing;
    update();
}

void CLcd::EndEditing()
{
    // Enter ends the edit and then moves the focus, and the resulting focus-out calls this again.
    // Returning here also keeps the layout's bevel style when a display that was not being edited
    // loses the focus.
    if (!m_editing)
        return;
    m_editing = false;
    StopBlink();
    m_bevelStyle = BevelNormal;
    update();
    m_blinkTimer.stop();
}

void CLcd::MoveCaretTo(int row, int column)
{
    // The blink stops while the caret fields still hold the old cell, so that cell is repainted
    // with its real character. StartBlink then saves the character of the new cell.
    StopBlink();
    m_caretRow = row;
    m_caretColumn = column;
    StartBlink();
}

void CLcd::mousePressEvent(QMouseEvent* event)
{
    if (!m_editable) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint cell = HitTest(event->position().toPoint());
    // A click on a character moves a running edit or starts one; a click on a separator ends it.
    if (!IsSeparatorAt(cell.y(), cell.x())) {
        if (m_editing)
            MoveCaretTo(cell.y(), cell.x());
        else
            BeginEditing(cell);
    } else if (m_editing) {
        EndEditing();
    }
}

void CLcd::focusOutEvent(QFocusEvent* event)
{
    EndEditing();
    QWidget::focusOutEvent(event);
}

void CLcd::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_blinkTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_blinkActive) {
        m_blinkPhase = !m_blinkPhase;
        update(CellRect(m_caretRow, m_caretColumn));
    }
}

void CLcd::CaretLeft()
{
    if (m_caretColumn <= 0)
        return;
    int column = m_caretColumn - 1;
    // In "12:34" the caret goes from column 3 past the colon to column 1. The test for 2 or more
    // keeps the column from going below 0.
    if (IsSeparatorAt(m_caretRow, column) && m_caretColumn >= 2)
        --column;
    MoveCaretTo(m_caretRow, column);
}

void CLcd::CaretRight()
{
    if (m_caretColumn >= m_columns - 1)
        return;
    int column = m_caretColumn + 1;
    // A separator is skipped only when a character follows it.
    if (IsSeparatorAt(m_caretRow, column)) {
        if (column + 1 >= m_columns)
            return;
        ++column;
    }
    MoveCaretTo(m_caretRow, column);
}

void CLcd::TypeChar(char c)
{
    PutChar(m_caretRow, m_caretColumn, c);
    // At the end of a row CaretRight returns without moving, and so without saving a character
    // again; the copy is therefore updated here.
    m_caretChar = c;
    CaretRight();
}

void CLcd::keyPressEvent(QKeyEvent* event)
{
    if (!m_editing) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Ending the edit before giving the focus away means the focus-out event finds nothing
        // left to do.
        EndEditing();
        if (parentWidget())
            parentWidget()->setFocus(Qt::OtherFocusReason);
        return;
    case Qt::Key_Left:
        CaretLeft();
        return;
    case Qt::Key_Right:
        CaretRight();
        return;
    default:
        break;
    }
    const QByteArray typed = event->text().toLatin1();
    // Keys such as Shift or F1 carry no text; they go to the base class, so the parent may still
    // use them.
    if (typed.size() != 1) {
        QWidget::keyPressEvent(event);
        return;
    }
    const char c = typed[0];
    if (IsRejectedChar(c)) {
        win::MessageBeep(0);
        return;
    }
    // Backspace steps left and erases nothing, since the display overwrites in place and its
    // length is fixed.
    if (c == '\b')
        CaretLeft();
    else if (c != '\r')
        TypeChar(c);
}

bool CLcd::IsRejectedChar(char c)
{
    // An empty spec accepts all characters, just as a missing one does.
    if (!m_charSpec || m_charSpec->empty())
        return false;
    const std::string& spec = *m_charSpec;
    const unsigned char u = static_cast<unsigned char>(c);
    // The spec lists what to refuse: "A-Z" drops letters of both cases, "0-9" drops digits and "*"
    // drops the space.
    if (Contains(spec, "A-Z") && std::isalpha(u))
        return true;
    if (Contains(spec, "0-9") && std::isdigit(u))
        return true;
    if (Contains(spec, "*") && c == ' ')
        return true;
    // With ";" in the spec punctuation is refused, except for a minus sign while the text holds
    // none and the spec has no "&". A second minus is dropped because the first is found in the
    // text.
    if (Contains(spec, ";") && std::ispunct(u)) {
        if (c != '-')
            return true;
        if (Contains(spec, "&") || m_text.find('-') != std::string::npos)
            return true;
    }
    // The spec's own characters are refused too, in either case, as are control characters other
    // than Backspace and Return. The hyphen in "A-Z" would thus bar a typed minus, so '-' is
    // decided by "&" alone here.
    if (ContainsChar(spec, c) || std::iscntrl(u)) {
        if (c == '\b' || c == '\r')
            return false;
        if (c == '-')
            return Contains(spec, "&");
        return true;
    }
    return false;
}
