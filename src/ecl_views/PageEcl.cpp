#include "src/ecl_views/PageEcl.h"

#include "src/ecl/ECLTable.h"
#include "src/params/EclRecordCheck.h"
#include "src/params/Registrations.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Which notification a watched object's event stands for.
constexpr char kFocusCode[] = "kivFocusCode";
constexpr char kShowCode[] = "kivShowCode";
constexpr char kControlId[] = "kivControlId";
constexpr char kPopupControlId[] = "kivPopupControlId";

} // namespace

CPageEcl::CPageEcl(int templateId, QWidget* parent) : QWidget(parent), m_templateId(templateId) {}

CPageEcl::~CPageEcl()
{
    // The children still send focus events while they are destroyed: they must find nothing to
    // store into.
    m_bActive = 0;
    m_pTable = nullptr;
}

void CPageEcl::SetTable(CECLTable* table)
{
    if (table != nullptr)
        m_pTable = table;
}

bool CPageEcl::UpdateData(bool save)
{
    return DoDataExchange(save);
}

bool CPageEcl::DoDataExchange(bool)
{
    return true;
}

void CPageEcl::OnCommand(int code, int controlId)
{
    const bool commits = code == kEditKillFocus || code == kComboDropDown || code == kButtonClicked ||
                         code == kComboSelChange || code == kComboKillFocus;
    if (commits && !m_bStoring) {
        m_bStoring = 1;
        StoreRow(m_nRow);
        // A store that ended before reading the page (inactive, no table, unreadable row) must not
        // leave the guard up, or no later edit would ever commit.
        m_bStoring = 0;
    }
    OnPageCommand(code, controlId);
}

bool CPageEcl::OnSetActive()
{
    m_bActive = 1;
    if (m_pTable != nullptr)
        LoadRow(m_pTable->GetCurRow());
    return true;
}

bool CPageEcl::OnKillActive()
{
    if (!UpdateData(true))
        return false;
    StoreRow(m_nRow);
    m_bActive = 0;
    return true;
}

void CPageEcl::RefreshRow()
{
    LoadRow(m_nRow);
}

int CPageEcl::LoadRow(int row)
{
    if (!m_bActive || m_pTable == nullptr)
        return 0;
    ECLRECORD record{};
    m_bStoring = 1;
    if (m_pTable->GetRecord(row, &record) < 0) {
        m_bStoring = 0;
        return 0;
    }
    RecordToPage(&record);
    m_nRow = row;
    m_bStoring = 0;
    return UpdateData(false) ? 1 : 0;
}

int CPageEcl::StoreRow(int row)
{
    if (!m_bActive || m_pTable == nullptr)
        return 0;
    ECLRECORD edited{};
    if (m_pTable->GetRecord(row, &edited) < 0)
        return 0;
    if (!UpdateData(true)) {
        LoadRow(row);
        return 0;
    }
    m_bStoring = 0;
    const ECLRECORD previous = edited;
    PageToRecord(&edited);
    if (std::memcmp(&previous, &edited, sizeof edited) == 0)
        return 1;
    if (!ValidateRecord(&edited, &previous))
        return 0;
    EnableControls(&edited);
    RecordToPage(&edited);
    UpdateData(false);
    m_pTable->SetRecord(row, edited, true, 1);
    return 1;
}

int CPageEcl::ValidateRecord(ECLRECORD* edited, const ECLRECORD* previous)
{
    CEclRecordCheck check;
    const int verdict = check.Reconcile(edited, previous, GetPageEncoder(), GetRegisteredVtrNodeList());
    if (!verdict) {
        RecordToPage(previous);
        UpdateData(false);
        check.ShowError();
    }
    return verdict;
}

int CPageEcl::RowCount() const
{
    return m_pTable != nullptr ? m_pTable->GetRowCount() : 0;
}

void CPageEcl::BringGridToRow(int row) const
{
    m_pTable->SelectAll();
    m_pTable->SelectRow(row);
    m_pTable->SetCurCell(0, row);
}

void CPageEcl::GoFirstRow()
{
    if (!m_bActive || m_pTable == nullptr)
        return;
    try {
        if (StoreRow(m_nRow) && LoadRow(0)) {
            m_nRow = 0;
            BringGridToRow(0);
        }
    } catch (...) {
    }
}

void CPageEcl::GoNextRow()
{
    if (!m_bActive || m_pTable == nullptr)
        return;
    try {
        if (m_nRow < RowCount() - 1 && StoreRow(m_nRow)) {
            ++m_nRow;
            BringGridToRow(m_nRow);
            LoadRow(m_nRow);
        }
    } catch (...) {
    }
}

void CPageEcl::GoPrevRow()
{
    if (!m_bActive || m_pTable == nullptr)
        return;
    try {
        if (m_nRow > 0 && StoreRow(m_nRow)) {
            --m_nRow;
            BringGridToRow(m_nRow);
            LoadRow(m_nRow);
        }
    } catch (...) {
    }
}

void CPageEcl::GoLastRow()
{
    if (!m_bActive || m_pTable == nullptr)
        return;
    try {
        const int count = RowCount();
        if (count > 0 && count != m_nRow + 1 && StoreRow(m_nRow)) {
            m_nRow = count - 1;
            BringGridToRow(m_nRow);
            LoadRow(m_nRow);
        }
    } catch (...) {
    }
}

int CPageEcl::IntegerText(const QLineEdit* edit)
{
    if (edit == nullptr)
        return 0;
    const QByteArray text = edit->text().left(31).toLatin1();
    // atoi's reading, held to int's range instead of its undefined overflow.
    errno = 0;
    const long value = std::strtol(text.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

void CPageEcl::NormalizeIntegerText(bool save, QLineEdit* edit)
{
    if (!save || edit == nullptr)
        return;
    const QString text = QString::number(IntegerText(edit));
    if (edit->text() != text)
        edit->setText(text);
}

void CPageEcl::WatchEdit(QLineEdit* edit, int controlId)
{
    edit->setProperty(kControlId, controlId);
    edit->setProperty(kFocusCode, int(kEditKillFocus));
    edit->installEventFilter(this);
    // Typing alone commits nothing; the pages that follow the text as it is typed get it here.
    connect(edit, &QLineEdit::textEdited, this, [this, controlId] { OnCommand(kEditChange, controlId); });
}

void CPageEcl::WatchCombo(QComboBox* combo, int controlId)
{
    combo->setProperty(kControlId, controlId);
    combo->setProperty(kFocusCode, int(kComboKillFocus));
    combo->installEventFilter(this);
    if (QLineEdit* line = combo->lineEdit()) {
        line->setProperty(kControlId, controlId);
        line->setProperty(kFocusCode, int(kComboKillFocus));
        line->installEventFilter(this);
    }
    // The list's popup window showing is the drop-down. The combo box makes that window when its
    // list first drops down (asking for it here would make every page's popups at start-up), so
    // the window is watched from the moment it is polished, just before it first shows.
    combo->setProperty(kPopupControlId, controlId);
    for (QObject* child : combo->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && widget->isWindow() && widget == combo->view()->window())
            WatchPopup(widget, controlId);
    }
    connect(combo, &QComboBox::activated, this, [this, controlId] { OnCommand(kComboSelChange, controlId); });
}

void CPageEcl::WatchPopup(QWidget* popup, int controlId)
{
    if (popup->property(kShowCode).isValid())
        return;
    popup->setProperty(kControlId, controlId);
    popup->setProperty(kShowCode, int(kComboDropDown));
    popup->installEventFilter(this);
}

void CPageEcl::WatchButton(QAbstractButton* button, int controlId)
{
    connect(button, &QAbstractButton::clicked, this, [this, controlId] { OnCommand(kButtonClicked, controlId); });
}

bool CPageEcl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const QVariant code = watched->property(kFocusCode);
        // Opening a combo box's own list is not leaving the control.
        if (code.isValid() && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            OnCommand(code.toInt(), watched->property(kControlId).toInt());
    } else if (event->type() == QEvent::ChildPolished) {
        const QVariant id = watched->property(kPopupControlId);
        auto* combo = qobject_cast<QComboBox*>(watched);
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        // A window of the combo box's own is its list's, which exists by now: asking makes nothing.
        if (id.isValid() && combo && child && child->isWindow() && child == combo->view()->window())
            WatchPopup(child, id.toInt());
    } else if (event->type() == QEvent::Show) {
        const QVariant code = watched->property(kShowCode);
        if (code.isValid())
            OnCommand(code.toInt(), watched->property(kControlId).toInt());
    }
    return QWidget::eventFilter(watched, event);
}
