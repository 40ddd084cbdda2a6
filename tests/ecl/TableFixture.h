#pragma once
// A clip table on a real grid window inside a plain parent widget, its notifications routed back
// to the table as the table page does, and the profile and working folder in a private temporary
// folder.

#include "src/ecl/ECLTable.h"
#include "src/ecl/EclMessages.h"
#include "src/params/RecordText.h"

#include "platform/grid/DataTblDefs.h"
#include "platform/win/ScriptedBoxes.h"
#include "platform/win/Window.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace ecltest {

// A private config folder and working folder for the whole test program.
class TempFolders : public ::testing::Environment {
public:
    void SetUp() override
    {
        m_root = std::filesystem::temp_directory_path() / ("kiv_ecl_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "config");
        std::filesystem::create_directories(m_root / "work");
        ::setenv("KIVOSTREAM_CONFIG_DIR", (m_root / "config").c_str(), 1);
        m_old = std::filesystem::current_path();
        std::filesystem::current_path(m_root / "work");
    }
    void TearDown() override
    {
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_root);
    }
    static std::filesystem::path Work() { return std::filesystem::current_path(); }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_old;
};

// Registered once for the whole test program.
inline ::testing::Environment* const kTempFolders = ::testing::AddGlobalTestEnvironment(new TempFolders);

inline ECLRECORD Record(const std::string& name, int gop = 15)
{
    ECLRECORD r;
    CECLTable::FillDefaultRecord(&r);
    SetRecordText(r.szClipName, name);
    r.nGopSize = gop;
    // Fields no column shows.
    r.nSpareBitrate = 4242;
    r.nPatPmtInterval = 77;
    r.nAltDctCoefficientTable = 5;
    return r;
}

inline std::string NameOf(const ECLRECORD& r)
{
    return std::string(RecordText(r.szClipName));
}

class TableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the built-in layout and an empty profile.
        std::filesystem::remove(TempFolders::Work() / "EclTableConfiguration.etc");
        std::filesystem::remove(std::filesystem::path(std::getenv("KIVOSTREAM_CONFIG_DIR")) / "kivostream.INI");
        CDataTbl::LoadLib();
        parent = std::make_unique<QWidget>();
        parent->resize(680, 170);
        notify = std::make_unique<win::Window>([this](const win::Message& m) -> win::LRESULT {
            if (m.message == grid::WM_COMMAND && grid::CommandId(m.wParam) == CECLTable::kControlId)
                table->OnGridNotify(grid::CommandCode(m.wParam));
            else
                received.push_back(m);
            return 0;
        });
        table = std::make_unique<CECLTable>();
        ASSERT_TRUE(table->CreateGrid(parent.get(), notify->Handle()));
    }
    void TearDown() override
    {
        table.reset();
        parent.reset();
        notify.reset();
    }
    void Fill(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            ASSERT_GE(table->AddRecord(Record(name), false, 1, true), 0);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const ECLRECORD& r : table->GetAllRecords())
            names.push_back(NameOf(r));
        return names;
    }
    void Pump()
    {
        QCoreApplication::processEvents();
    }

    win::ScriptedBoxes boxes;
    std::vector<win::Message> received;
    std::unique_ptr<QWidget> parent;
    std::unique_ptr<win::Window> notify;
    std::unique_ptr<CECLTable> table;
};

} // namespace ecltest
