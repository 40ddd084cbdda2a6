#pragma once
// The property sheet's first page, "Table": it makes the clip table's grid at its place inside the
// page and hands the grid's notifications back to the table. The page owns the table.

#include "platform/win/Window.h"

#include <QWidget>

#include <memory>

class CECLTable;

class CTablePage : public QWidget {
public:
    static constexpr int IDD = 179;

    explicit CTablePage(QWidget* parent = nullptr);
    ~CTablePage() override;

    // Makes the table's grid; false leaves the page without a table.
    bool Create();
    // Null when the grid could not be made.
    CECLTable* GetTable() const { return m_table.get(); }
    win::HWND GetSafeHwnd() const { return m_window->Handle(); }

private:
    win::LRESULT OnMessage(const win::Message& msg);

    std::unique_ptr<win::Window> m_window;
    std::unique_ptr<CECLTable> m_table;
};
