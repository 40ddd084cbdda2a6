// The application object: profile settings kept across a run, the command-line file.

#include "AppFixture.h"

#include "platform/win/Profile.h"
#include "src/app/AboutDlg.h"

#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>

namespace {

class KivAppTest : public AppFixture {
protected:
    // Reads the stored profile and not the application's list, so it shows what was really
    // written. Entries count from 1, and a missing one gives an empty string.
    std::string Recent(int n) const
    {
        return win::GetProfileString("Recent File List", "File" + std::to_string(n), "");
    }
    // Makes an empty file inside the test's own folder, so it is removed together with that
    // folder.
    QString MakeFile(const QString& name) const
    {
        const QString path = config.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(KivAppTest, NoProfileStartsWithEmptyListAndWritesNoPreviewPages)
{
    ASSERT_TRUE(Start());
    EXPECT_TRUE(app->RecentFiles().Entries().empty());
    app->ExitInstance();
    EXPECT_EQ(Recent(1), "");
    // The default "absent" tells a value that was never written from one stored as empty.
    EXPECT_EQ(win::GetProfileString("Settings", "PreviewPages", "absent"), "absent");
}

TEST_F(KivAppTest, RecentFilesAndPreviewPagesSurviveARun)
{
    // The profile has to be filled before Start, which is when the application reads it.
    win::WriteProfileString("Recent File List", "File1", "/clips/a.ecl");
    win::WriteProfileString("Recent File List", "File2", "/clips/b.ecl");
    win::WriteProfileString("Recent File List", "File3", "/clips/c.ecl");
    win::WriteProfileString("Recent File List", "File4", "/clips/d.ecl");
    win::WriteProfileString("Settings", "PreviewPages", "2");
    const QString opened = MakeFile(QStringLiteral("opened.ecl"));
    ASSERT_TRUE(Start({QStringLiteral("kivostream"), opened}));
    EXPECT_EQ(app->PreviewPages(), 2);
    EXPECT_EQ(Frame()->windowTitle(), QStringLiteral("Kivostream Pro"));
    app->ExitInstance();
    // The opened file takes first place and the others move down one: a to 2, b to 3, c to 4. The
    // list holds four, so d has no place left.
    EXPECT_EQ(Recent(1), QFileInfo(opened).absoluteFilePath().toStdString());
    EXPECT_EQ(Recent(2), "/clips/a.ecl");
    EXPECT_EQ(Recent(4), "/clips/c.ecl");  // the oldest dropped out
    EXPECT_EQ(Recent(5), "");
    EXPECT_EQ(win::GetProfileInt("Settings", "PreviewPages", 0), 2);
}

TEST_F(KivAppTest, UnreadableCommandLineFileEndsStartUpWithAnError)
{
    RegisterAllThree();
    const QString missing = config.filePath(QStringLiteral("missing.ecl"));
    EXPECT_FALSE(Start({QStringLiteral("kivostream"), missing}));
    // A failed start leaves no main frame, so Frame must be checked for null before use in such a
    // test.
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(log.empty());  // no panel was made
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Kivostream Pro");
    EXPECT_NE(shown[0].text.find(missing.toStdString()), std::string::npos);
}

TEST(RecentFileList, NewestFirstWithoutDuplicates)
{
    CRecentFileList list(4);
    // After "c" the list is c, b, a. Adding "a" again moves it to the front: a, c, b. Then d gives
    // d, a, c, b, and e pushes out b, the oldest of the four.
    for (const char* path : {"a", "b", "c", "a", "d", "e"})
        list.Add(path);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"e", "d", "a", "c"}));
}

TEST(AboutDlg, IsAFixedDialogWithoutMinimiseOrMaximise)
{
    CAboutDlg about;
    about.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes are what stops the user from resizing the dialog.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
}

} // namespace
