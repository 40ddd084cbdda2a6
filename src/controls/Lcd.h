#pragma once
// A character display drawn from a bitmap font, like an LED or seven-segment readout: rows and
// columns of fixed-size cells inside an optional bevel. An editable display lets the operator
// click a character and overwrite the text in place behind a blinking caret.

#include "platform/win/Window.h"

#include <QBasicTimer>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class CLcd : public QWidget {
    Q_OBJECT
public:
    enum BevelStyle { BevelNormal = 1, BevelEditing = 2 };

    explicit CLcd(QWidget* parent = nullptr);
    ~CLcd() override;

    // The bitmap font: a strip of cells, glyph k for code first + k.
    void SetFont(int cellWidth, int cellHeight, int xOffset, int yOffset, int firstCode,
                 int lastCode, const char* bitmapName);
    // The grid and its behaviour; blanks the text. Both strings are copied. The separators are
    // the characters the caret skips (at most 11); the character spec names the typed
    // characters to reject (nullptr accepts all).
    void SetLayout(int rows, int columns, bool bevelOn, int bevelStyle, int bevelWidth,
                   bool editable, const char* separators, const char* charSpec);
    // Places the display in its parent, sized to its grid; false until font and layout are set.
    bool Create(QWidget* parent, int x, int y, int id);

    // Writes text into a row from a column. From column 0 the whole row is replaced (cut and
    // blank-padded); from another column only the text's own characters, up to the row's end.
    void SetRowText(int row, int column, const std::string& text);
    void SetText(const std::string& text) { SetRowText(0, 0, text); }
    // All rows one after the other.
    std::string GetText() const { return m_text; }
    void SetEditable(bool editable) { m_editable = editable; }

    // The handle the encoder's messages are sent to.
    win::HWND GetSafeHwnd() const { return m_window ? m_window->Handle() : 0; }
    int GetDlgCtrlID() const { return m_id; }

    bool IsEditing() const { return m_editing; }
    int CaretRow() const { return m_caretRow; }
    int CaretColumn() const { return m_caretColumn; }
    int BevelStyleNow() const { return m_bevelStyle; }
    // Ends an edit in progress, as Enter does but keeping the focus.
    void EndEditing();

    // Should a typed character be dropped (with a beep)?
    virtual bool IsRejectedChar(char c);

    // The cell (row, column) a point in the display falls on.
    QPoint HitTest(const QPoint& point) const;

    QSize sizeHint() const override { return minimumSize(); }

protected:
    virtual win::LRESULT OnMessage(const win::Message& msg);

    char CharAt(int row, int column) const;
    // Stores a character and redraws its cell.
    void PutChar(int row, int column, char c);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Font {
        int cellWidth = 0, cellHeight = 0, xOffset = 0, yOffset = 0, firstCode = 0,
            lastCode = 0;
        std::string bitmapName;
    };

    bool IsSeparator(char c) const;
    bool IsSeparatorAt(int row, int column) const;
    void BeginEditing(const QPoint& cell);
    void MoveCaretTo(int row, int column);
    void StartBlink();
    void StopBlink();
    void CaretLeft();
    void CaretRight();
    void TypeChar(char c);
    QRect CellRect(int row, int column) const;
    void DrawBevel(QPainter& painter) const;
    void DrawGlyph(QPainter& painter, const QPixmap& strip, int row, int column, char c);

    int m_id = 0;
    int m_rows = 0;
    int m_columns = 0;
    bool m_bevelOn = false;
    int m_bevelStyle = BevelNormal;
    int m_bevelWidth = 0;
    bool m_editable = false;
    std::string m_separators;
    std::optional<std::string> m_charSpec;
    int m_caretRow = 0;
    int m_caretColumn = 0;
    char m_caretChar = 0;
    bool m_editing = false;
    std::string m_text;
    Font m_font;
    bool m_layoutSet = false;
    bool m_fontSet = false;
    QBasicTimer m_blinkTimer;
    bool m_blinkActive = false;
    bool m_blinkPhase = false; // true while the substitute is shown
    bool m_loggedMissingFont = false;
    std::unique_ptr<win::Window> m_window;
};
