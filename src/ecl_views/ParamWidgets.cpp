/*
 * Connects the pages' Qt widgets to the parameter code in two ways. Small adapter objects wrap a
 * widget pointer and turn the control interface's calls into Qt calls, while the PageExchange
 * functions move one value between a page member and its widget, in the direction given by the
 * save flag. Integer and text readings go through shared checks that show a message, put the focus
 * on the edit and return false, so a page can stop at the first refusal. The rest builds the
 * pages' layouts, spin pairs and radio groups, whose button order gives the index that Radio
 * stores.
 */
#include "src/ecl_views/ParamWidgets.h"

#include "src/ecl_views/SpinButton.h"

#include "platform/win/MessageBox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <optional>

void CParamWidget::Enable(bool enabled)
{
    if (m_widget != nullptr)
        m_widget->setEnabled(enabled);
    if (m_partner != nullptr)
        m_partner->setEnabled(enabled);
}

// The view need not end in a null character, so its length is passed along. A widget that is
// neither a button nor a label is left as it is.
void CParamWidget::SetCaption(std::string_view caption)
{
    const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(m_widget))
        label->setText(text);
}

void CParamComboBox::Enable(bool enabled)
{
    m_combo->setEnabled(enabled);
}

void CParamComboBox::ResetContent()
{
    m_combo->clear();
}

// Entries are appended, so the new one's index is the count less one.
int CParamComboBox::AddString(std::string_view text)
{
    m_combo->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return m_combo->count() - 1;
}

namespace {

// Searches circularly from the entry after startAfter, which is itself tested last. With 3 entries
// and startAfter 2 the order is 0, 1, 2; with -1 it is also 0, 1, 2. Adding n before the second
// modulo keeps the index from going negative for a startAfter below -1. An empty combo skips the
// loop, so there is no division by zero, and gives -1.
template <typename Match>
int FindEntry(const QComboBox* combo, int startAfter, Match match)
{
    const int n = combo->count();
    for (int k = 1; k <= n; ++k) {
        const int i = ((startAfter + k) % n + n) % n;
        if (match(combo->itemText(i)))
            return i;
    }
    return -1;
}

QString FromView(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

int CParamComboBox::FindStringPrefix(int startAfter, std::string_view prefix) const
{
    const QString p = FromView(prefix);
    return FindEntry(m_combo, startAfter, [&](const QString& e) { return e.startsWith(p, Qt::CaseInsensitive); });
}

int CParamComboBox::FindStringExact(int startAfter, std::string_view text) const
{
    const QString t = FromView(text);
    return FindEntry(m_combo, startAfter, [&](const QString& e) { return e.compare(t, Qt::CaseInsensitive) == 0; });
}

// An index outside the list clears the selection.
void CParamComboBox::SetCurSel(int index)
{
    m_combo->setCurrentIndex(index >= 0 && index < m_combo->count() ? index : -1);
}

void CParamSpin::Enable(bool enabled)
{
    m_spin->setEnabled(enabled);
}

void CParamSpin::SetRange(int lower, int upper)
{
    m_spin->SetRange(lower, upper);
}

void CParamSpin::GetRange(int& lower, int& upper) const
{
    lower = m_spin->Lower();
    upper = m_spin->Upper();
}

int CParamSpin::GetPos() const
{
    return m_spin->GetPos();
}

void CParamSpin::SetPos(int position)
{
    m_spin->SetPos(position);
}

namespace PageExchange {

namespace {

// The focus is set after the message, so the operator returns to the field that needs correcting.
void Refuse(QWidget* widget, const std::string& text)
{
    win::MessageBox(text, "Kivostream Pro", win::MB_OK | win::MB_ICONWARNING);
    if (widget != nullptr)
        widget->setFocus();
}

// The whole trimmed text must be a decimal number that fits an int: " 12 " gives 12, while "",
// "12a" and a number too large give no value.
std::optional<int> ReadInt(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

bool Int(bool save, QLineEdit* edit, int& value)
{
    if (!save) {
        edit->setText(QString::number(value));
        return true;
    }
    const std::optional<int> read = ReadInt(edit->text());
    if (!read) {
        Refuse(edit, "Enter an integer.");
        return false;
    }
    // Reached only after a good reading; a refused text leaves the member as it was.
    value = *read;
    return true;
}

// Bounds are inclusive and are checked only on save, so a member outside them is still shown. The
// number is stored before the range check, so after a false return the member may already hold the
// refused number.
bool IntRange(bool save, QLineEdit* edit, int& value, int lower, int upper)
{
    if (!Int(save, edit, value))
        return false;
    if (save && (value < lower || value > upper)) {
        Refuse(edit, "Enter an integer between " + std::to_string(lower) + " and " + std::to_string(upper) + ".");
        return false;
    }
    return true;
}

namespace {

// The length is counted in QString's UTF-16 units, and a negative maxChars switches the check off.
bool LengthOk(QWidget* widget, const QString& text, int maxChars)
{
    if (maxChars >= 0 && text.size() > maxChars) {
        Refuse(widget, "Enter no more than " + std::to_string(maxChars) + " characters.");
        return false;
    }
    return true;
}

} // namespace

bool Text(bool save, QLineEdit* edit, QString& value, int maxChars)
{
    if (!save) {
        edit->setText(value);
        return true;
    }
    if (!LengthOk(edit, edit->text(), maxChars))
        return false;
    value = edit->text();
    return true;
}

bool Text(bool save, QPlainTextEdit* edit, QString& value, int maxChars)
{
    // The record keeps line breaks as carriage return and line feed; the edit shows plain breaks.
    if (!save) {
        QString shown = value;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // Setting the text again would reset the cursor and the undo history, so an unchanged text
        // is left alone.
        if (edit->toPlainText() != shown)
            edit->setPlainText(shown);
        return true;
    }
    QString text = edit->toPlainText();
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // The limit applies to the stored form, in which a line break counts as two: "ab", a break and
    // "cd" make 6 characters.
    if (!LengthOk(edit, text, maxChars))
        return false;
    value = text;
    return true;
}

// Any nonzero member shows as checked, but saving stores just 0 or 1.
void Check(bool save, QAbstractButton* box, int& value)
{
    if (save)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value != 0);
}

// The index is the position in the vector, not a button id. When showing, a value that matches no
// position, such as -1, unchecks the whole group.
void Radio(bool save, const std::vector<QAbstractButton*>& group, int& value)
{
    if (save) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->isChecked())
                value = static_cast<int>(i);
        return;
    }
    // The first button stands for all, so the vector's buttons should belong to one QButtonGroup.
    QButtonGroup* buttons = group.empty() ? nullptr : group.front()->group();
    const bool exclusive = buttons != nullptr && buttons->exclusive();
    // An exclusive group cannot show "none checked" otherwise.
    if (exclusive)
        buttons->setExclusive(false);
    for (std::size_t i = 0; i < group.size(); ++i)
        group[i]->setChecked(static_cast<int>(i) == value);
    // Exclusiveness comes back only once the checks are set, so that the operator's next click
    // again leaves one button checked.
    if (exclusive)
        buttons->setExclusive(true);
}

void ComboText(bool save, QComboBox* combo, QString& value)
{
    if (save) {
        value = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        return;
    }
    // MatchFixedString ignores letter case. With no match findText gives -1, which clears the
    // selection.
    combo->setCurrentIndex(combo->findText(value, Qt::MatchFixedString));
}

void ComboIndex(bool save, QComboBox* combo, int& value)
{
    if (save)
        value = combo->currentIndex();
    else
        combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

} // namespace PageExchange

// The layout makes the edit and the spin children of the returned box, which has no parent until
// the caller places it.
QWidget* WithSpin(QLineEdit* edit, CSpinButton* spin, bool buddy)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit);
    layout->addWidget(spin);
    layout->addStretch();
    // The spin takes the edit's preferred height instead of its own hint, so the pair lines up.
    spin->setFixedHeight(edit->sizeHint().height());
    if (buddy)
        spin->SetBuddy(edit);
    return box;
}

// The owner owns the button group, but the radios get a parent only when they are put into a
// layout. The id becomes the object name and is not given to the group.
std::vector<QAbstractButton*> MakeRadios(QWidget* owner, std::initializer_list<std::pair<int, const char*>> buttons)
{
    auto* group = new QButtonGroup(owner);
    std::vector<QAbstractButton*> out;
    for (const auto& [id, caption] : buttons) {
        auto* radio = Named(new QRadioButton(QString::fromUtf8(caption)), id);
        group->addButton(radio);
        out.push_back(radio);
    }
    return out;
}

// A null widget is skipped but keeps its cell, leaving a gap: with 2 columns, index 3 is row 1,
// column 1 whatever came before. The column count must be at least 1, as it is a divisor.
QGroupBox* MakeGroup(const char* title, const std::vector<QWidget*>& widgets, int columns)
{
    auto* box = new QGroupBox(QString::fromUtf8(title));
    auto* grid = new QGridLayout(box);
    TightGroupLayout(grid);
    for (std::size_t i = 0; i < widgets.size(); ++i)
        if (widgets[i] != nullptr)
            grid->addWidget(widgets[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    return box;
}

void TightGroupLayout(QLayout* layout)
{
    layout->setContentsMargins(4, 1, 4, 2);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->setVerticalSpacing(1);
    else if (auto* form = qobject_cast<QFormLayout*>(layout))
        form->setVerticalSpacing(1);
}

void TightPageLayout(QLayout* layout)
{
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
}

QVBoxLayout* MakeColumn(std::initializer_list<QWidget*> widgets)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    for (QWidget* widget : widgets)
        column->addWidget(widget);
    // The stretch takes the spare height, which keeps the widgets at the top.
    column->addStretch();
    return column;
}

// Converts the pointers in order, so that MakeRadios' result can be handed to MakeGroup.
std::vector<QWidget*> Widgets(const std::vector<QAbstractButton*>& buttons)
{
    return std::vector<QWidget*>(buttons.begin(), buttons.end());
}
