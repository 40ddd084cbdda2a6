/*
 * Lets the operator sort the clip table's columns into a hidden and a shown list and then hands
 * the result to the table. The constructor builds the controls and fills both lists from the
 * table's column flags; the buttons then only move entries. The list entries are the dialog's
 * whole working state: their titles identify the columns, and the order of the shown list is the
 * order passed on. OK and Default both go through Apply, while Cancel closes the dialog without
 * calling the table.
 */
#include "src/ecl/EclColumnDlg.h"

#include "src/ecl/ECLTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace {
std::vector<std::string> Titles(const QListWidget* list)
{
    std::vector<std::string> titles;
    for (int i = 0; i < list->count(); ++i)
        titles.push_back(list->item(i)->text().toStdString());
    return titles;
}

// Moves the chosen entries of `from` to the end of `to`, in from's order.
void MoveEntries(QListWidget* from, QListWidget* to, bool all)
{
    // The entries are gathered first, because taking one out shifts the rows after it and the loop
    // would skip some.
    QList<QListWidgetItem*> moving;
    for (int i = 0; i < from->count(); ++i)
        if (all || from->item(i)->isSelected())
            moving.push_back(from->item(i));
    for (QListWidgetItem* item : moving) {
        // takeItem gives up the list's ownership of the item, and addItem hands it to the other
        // list, so no entry is copied or freed.
        from->takeItem(from->row(item));
        item->setSelected(false);
        to->addItem(item);
    }
}
} // namespace

CEclColumnDlg::CEclColumnDlg(CECLTable* table, QWidget* parent) : QDialog(parent), m_table(table)
{
    setWindowTitle(QStringLiteral("Displayed ECL Columns"));
    m_hidden = new QListWidget(this);
    m_hidden->setObjectName(QStringLiteral("1126"));
    // A sorted list places each added entry by its title, so entries moved here do not stay at the
    // end. The shown list is left unsorted because its order matters.
    m_hidden->setSortingEnabled(true);
    m_hidden->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_shown = new QListWidget(this);
    m_shown->setObjectName(QStringLiteral("1132"));
    m_shown->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // Each button gets its id as object name and is kept with that id for Button() to find.
    auto button = [this](int id, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::number(id));
        m_buttons.emplace_back(id, b);
        return b;
    };
    QPushButton* toShown = button(1128, "&>");
    QPushButton* toHidden = button(1129, "&<");
    QPushButton* allShown = button(1130, ">>");
    QPushButton* allHidden = button(1131, "<<");
    QPushButton* up = button(1133, "Up");
    QPushButton* down = button(1134, "Down");
    QPushButton* defaults = button(1110, "Default");
    QPushButton* ok = button(1, "OK");
    QPushButton* cancel = button(2, "Cancel");
    ok->setDefault(true);

    auto* middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton* b : {toShown, toHidden, allShown, allHidden})
        middle->addWidget(b);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    for (QPushButton* b : {ok, cancel, defaults})
        right->addWidget(b);
    right->addStretch();
    right->addWidget(up);
    right->addWidget(down);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Hidden Columns:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Shown Columns:"), this), 0, 2);
    grid->addWidget(m_hidden, 1, 0);
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_shown, 1, 2);
    grid->addLayout(right, 1, 3);

    connect(toShown, &QPushButton::clicked, this, [this] { OnMoveToShown(); });
    connect(toHidden, &QPushButton::clicked, this, [this] { OnMoveToHidden(); });
    connect(allShown, &QPushButton::clicked, this, [this] { OnAllToShown(); });
    connect(allHidden, &QPushButton::clicked, this, [this] { OnAllToHidden(); });
    connect(up, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(down, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefault(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last because it fills the two lists created above.
    OnInitDialog();
}

QPushButton* CEclColumnDlg::Button(int id) const
{
    for (const auto& [bid, b] : m_buttons)
        if (bid == id)
            return b;
    return nullptr;
}

// Clears both lists first, so a repeated call does not double the entries. Without a table they
// stay empty.
void CEclColumnDlg::OnInitDialog()
{
    m_hidden->clear();
    m_shown->clear();
    if (m_table == nullptr)
        return;
    const int count = m_table->GetColumnCount();
    for (int i = 0; i < count; ++i) {
        char title[256] = {};
        // A column whose title cannot be read, or is empty, enters neither list and so is not
        // among the titles passed to the table.
        if (m_table->GetColumnTitle(i, title) != 0 || title[0] == 0)
            continue;
        const QString text = QString::fromUtf8(title, static_cast<int>(strnlen(title, sizeof title)));
        if (m_table->GetColumnFlags(i) & grid::kColumnHidden)
            m_hidden->addItem(text);
        else
            m_shown->addItem(text);
    }
}

void CEclColumnDlg::OnMoveToShown() { MoveEntries(m_hidden, m_shown, false); }
void CEclColumnDlg::OnMoveToHidden() { MoveEntries(m_shown, m_hidden, false); }
void CEclColumnDlg::OnAllToShown() { MoveEntries(m_hidden, m_shown, true); }
void CEclColumnDlg::OnAllToHidden() { MoveEntries(m_shown, m_hidden, true); }

// Moves the current entry only, even when several are selected. The first entry, or no current
// entry (-1), is left alone.
void CEclColumnDlg::OnUp()
{
    const int row = m_shown->currentRow();
    if (row <= 0)
        return;
    QListWidgetItem* item = m_shown->takeItem(row);
    m_shown->insertItem(row - 1, item);
    m_shown->clearSelection();
    m_shown->setCurrentRow(row - 1);
    item->setSelected(true);
}

void CEclColumnDlg::OnDown()
{
    const int row = m_shown->currentRow();
    if (row < 0 || row >= m_shown->count() - 1)
        return;
    // The row is taken out before it is inserted again, so row + 1 counts in the shortened list:
    // of five entries, row 3 goes back in at 4, the new end.
    QListWidgetItem* item = m_shown->takeItem(row);
    m_shown->insertItem(row + 1, item);
    m_shown->clearSelection();
    m_shown->setCurrentRow(row + 1);
    item->setSelected(true);
}

std::vector<std::string> CEclColumnDlg::ShownTitles() const { return Titles(m_shown); }
std::vector<std::string> CEclColumnDlg::HiddenTitles() const { return Titles(m_hidden); }

// The clip list is saved before the new column selection is applied to the table.
void CEclColumnDlg::Apply()
{
    if (m_table == nullptr)
        return;
    m_table->SaveEcl();
    m_table->ApplyColumnSelection(ShownTitles(), HiddenTitles());
}

void CEclColumnDlg::OnOK()
{
    Apply();
    accept();
}

void CEclColumnDlg::OnDefault()
{
    // The selection in the lists is applied first, and DefaultColumns then replaces it, so the
    // defaults have the last word.
    Apply();
    if (m_table != nullptr)
        m_table->DefaultColumns();
    accept();
}
