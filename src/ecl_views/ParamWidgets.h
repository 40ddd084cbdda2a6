#pragma once
// The parameter types' control interfaces over the pages' Qt widgets, and the data exchange
// between a page's members and its widgets.
//
// An edit and its spin are enabled together: a spin never steps an edit that the rules disabled.

#include "src/params/ParamControls.h"

#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

class CSpinButton;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;
class QAbstractButton;

class CParamWidget : public IParamControl {
public:
    explicit CParamWidget(QWidget* widget, QWidget* partner = nullptr) : m_widget(widget), m_partner(partner) {}
    void Enable(bool enabled) override;
    // Buttons and labels show the caption; other widgets have none.
    void SetCaption(std::string_view caption) override;

private:
    QWidget* m_widget;
    QWidget* m_partner;
};

class CParamComboBox : public IParamCombo {
public:
    explicit CParamComboBox(QComboBox* combo) : m_combo(combo) {}
    void Enable(bool enabled) override;
    void SetCaption(std::string_view) override {}
    void ResetContent() override;
    int AddString(std::string_view text) override;
    int FindStringPrefix(int startAfter, std::string_view prefix) const override;
    int FindStringExact(int startAfter, std::string_view text) const override;
    void SetCurSel(int index) override;

private:
    QComboBox* m_combo;
};

class CParamSpin : public IParamSpin {
public:
    explicit CParamSpin(CSpinButton* spin) : m_spin(spin) {}
    void Enable(bool enabled) override;
    void SetCaption(std::string_view) override {}
    void SetRange(int lower, int upper) override;
    void GetRange(int& lower, int& upper) const override;
    int GetPos() const override;
    void SetPos(int position) override;

private:
    CSpinButton* m_spin;
};

// Runs one enable rule on a widget (and its partner spin) through the adapter.
template <typename Rule>
void EnableWith(QWidget* widget, QWidget* partner, Rule&& rule)
{
    CParamWidget control(widget, partner);
    rule(static_cast<IParamControl*>(&control));
}
template <typename Rule>
void EnableWith(QWidget* widget, Rule&& rule)
{
    EnableWith(widget, nullptr, std::forward<Rule>(rule));
}

// The data exchange: save reads the widget into the member, otherwise the member is shown. A
// reading that fails tells the operator with the framework's message and returns false.
namespace PageExchange {

// A whole integer (blanks around it allowed); "Enter an integer." otherwise.
bool Int(bool save, QLineEdit* edit, int& value);
// Also within [lower, upper]: "Enter an integer between lower and upper." otherwise.
bool IntRange(bool save, QLineEdit* edit, int& value, int lower, int upper);
// maxChars < 0: no limit; otherwise "Enter no more than N characters.".
bool Text(bool save, QLineEdit* edit, QString& value, int maxChars = -1);
bool Text(bool save, QPlainTextEdit* edit, QString& value, int maxChars = -1);
void Check(bool save, QAbstractButton* box, int& value);
// The index of the checked button of a group, -1 when none is.
void Radio(bool save, const std::vector<QAbstractButton*>& group, int& value);
// The selected entry's text ("" when none); shown by exact match, no match selects nothing.
void ComboText(bool save, QComboBox* combo, QString& value);
void ComboIndex(bool save, QComboBox* combo, int& value);

} // namespace PageExchange

// One exclusive group of radio buttons, named by their ids, in the order given.
std::vector<QAbstractButton*> MakeRadios(QWidget* owner, std::initializer_list<std::pair<int, const char*>> buttons);
// A group box holding the widgets one under the other (columns > 1: row by row in a grid).
class QGroupBox;
QGroupBox* MakeGroup(const char* title, const std::vector<QWidget*>& widgets, int columns = 1);
// The sheet leaves a page little room: a group's layout keeps tight margins and rows close.
class QLayout;
void TightGroupLayout(QLayout* layout);
// A page's own layout: thin margins and groups close together.
void TightPageLayout(QLayout* layout);
// A column of a page: the widgets one under the other from the top.
class QVBoxLayout;
QVBoxLayout* MakeColumn(std::initializer_list<QWidget*> widgets);

// A new entry in a grid layout row: a widget with a tiny fixed spin on its right.
QWidget* WithSpin(QLineEdit* edit, CSpinButton* spin, bool buddy = true);

// A page control carries its dialog id as its object name, so that tests and the page's own code
// find it by id.
template <typename W>
W* Named(W* widget, int controlId)
{
    widget->setObjectName(QString::number(controlId));
    return widget;
}

std::vector<QWidget*> Widgets(const std::vector<QAbstractButton*>& buttons);
