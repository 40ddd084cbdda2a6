// The player set-up dialog: the panel's values in their edits, OK taking checked values back,
// refusals that keep the dialog open; and the pictures of it and of the detached preview.

#include "src/player/DetachedViewer.h"
#include "src/player/DialogUnits.h"
#include "src/player/PlayerSetupDlg.h"

#include "tests/player/BmpFixture.h"
#include "tests/player/ViewerFixture.h"

#include "platform/win/ScriptedBoxes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using D = CPlayerSetupDlg;

// Gives null when the id belongs to no control or to one that is not a line edit.
QLineEdit* Edit(const CPlayerSetupDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}

// The fields are filled before show, so that the edits hold them once the dialog is on screen. The
// other tests compare against these values, 30 for the jumps and 1 for the steps.
void ShowWithPanelValues(CPlayerSetupDlg& dlg)
{
    dlg.m_forwardJump = 30;
    dlg.m_forwardStep = 1;
    dlg.m_reverseJump = 30;
    dlg.m_reverseStep = 1;
    dlg.show();
}

// Clicks the real button, so the dialog runs the same checks as it does for a user.
void PressOk(CPlayerSetupDlg& dlg)
{
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(win::IDOK)), Qt::LeftButton);
}

TEST(PlayerSetupDlg, ShowsThePanelValuesInTheirEdits)
{
    CPlayerSetupDlg dlg;
    ShowWithPanelValues(dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MPEG Player Setup"));
    EXPECT_EQ(Edit(dlg, D::IDC_FORWARD_JUMP)->text(), QStringLiteral("30"));
    EXPECT_EQ(Edit(dlg, D::IDC_FORWARD_STEP)->text(), QStringLiteral("1"));
    EXPECT_EQ(Edit(dlg, D::IDC_REVERSE_JUMP)->text(), QStringLiteral("30"));
    EXPECT_EQ(Edit(dlg, D::IDC_REVERSE_STEP)->text(), QStringLiteral("1"));
    // At least the size of its template; wider where its caption needs it.
    const QSize templateSize = DialogUnits(dlg.font()).Map(124, 146);
    // The template's 124 by 146 dialog units are turned into pixels with the dialog's own font, so
    // the bound follows whatever font the machine has.
    EXPECT_GE(dlg.width(), templateSize.width());
    EXPECT_GE(dlg.height(), templateSize.height());
}

TEST(PlayerSetupDlg, OkTakesTheEditedValues)
{
    win::ScriptedBoxes boxes;
    CPlayerSetupDlg dlg;
    ShowWithPanelValues(dlg);
    // The ends of the accepted range are both tried: the largest 32-bit integer here and 0 in the
    // reverse jump. The blanks around 5 must be ignored.
    Edit(dlg, D::IDC_FORWARD_JUMP)->setText(QStringLiteral("2147483647"));
    Edit(dlg, D::IDC_FORWARD_STEP)->setText(QStringLiteral(" 5 "));
    Edit(dlg, D::IDC_REVERSE_JUMP)->setText(QStringLiteral("0"));
    Edit(dlg, D::IDC_REVERSE_STEP)->setText(QStringLiteral("12"));
    PressOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_forwardJump, 2147483647);
    EXPECT_EQ(dlg.m_forwardStep, 5);
    EXPECT_EQ(dlg.m_reverseJump, 0);
    EXPECT_EQ(dlg.m_reverseStep, 12);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Text that is no number gets the integer message, and a number outside the range gets the range
// message. 2147483648 is one above the largest value. In the last case the forward step "x" is
// checked before the reverse jump "-5", so the integer message is the one shown.
TEST(PlayerSetupDlg, BadValuesKeepTheDialogOpenAndTheValues)
{
    const std::string integer = "Please enter an integer.";
    const std::string range = "Please enter an integer between 0 and 2147483647.";
    struct Case {
        const char* name;
        std::vector<std::pair<int, const char*>> edits;
        std::string text;
    } cases[] = {
        {"letters", {{D::IDC_FORWARD_STEP, "abc"}}, integer},
        {"empty", {{D::IDC_REVERSE_STEP, ""}}, integer},
        {"negative", {{D::IDC_REVERSE_JUMP, "-1"}}, range},
        {"too large", {{D::IDC_FORWARD_JUMP, "2147483648"}}, range},
        // Checked in the order forward jump, forward step, reverse jump, reverse step.
        {"first failure wins", {{D::IDC_REVERSE_JUMP, "-5"}, {D::IDC_FORWARD_STEP, "x"}}, integer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the single box counted below belongs to this case.
        win::ScriptedBoxes boxes;
        CPlayerSetupDlg dlg;
        ShowWithPanelValues(dlg);
        for (const auto& [id, text] : c.edits)
            Edit(dlg, id)->setText(QString::fromLatin1(text));
        PressOk(dlg);
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Kivostream Pro");
        // The refused text reaches no field: all four still hold what the panel gave.
        EXPECT_EQ(dlg.m_forwardJump, 30);
        EXPECT_EQ(dlg.m_forwardStep, 1);
        EXPECT_EQ(dlg.m_reverseJump, 30);
        EXPECT_EQ(dlg.m_reverseStep, 1);
    }
}

// The edit holds 9 when the dialog closes, but the field keeps 1, because Cancel does not copy the
// edits back.
TEST(PlayerSetupDlg, CancelKeepsTheValues)
{
    CPlayerSetupDlg dlg;
    ShowWithPanelValues(dlg);
    Edit(dlg, D::IDC_FORWARD_STEP)->setText(QStringLiteral("9"));
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg.GetDlgItem(win::IDCANCEL)), Qt::LeftButton);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(dlg.m_forwardStep, 1);
}

// Writes a picture of the widget and reads it back from disk, which proves that the file is
// complete. The sizes agree only where one logical pixel is one device pixel. A failed ASSERT ends
// this helper but not the calling test.
void Save(QWidget& widget, const QString& name)
{
    const QString folder = QStringLiteral(KIV_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(widget.grab().save(path)) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), widget.size());
}

TEST(PlayerSetupDlg, LaysItsValuesOutInLinesUnderAWholeCaption)
{
    CPlayerSetupDlg dlg;
    ShowWithPanelValues(dlg);
    // Lets pending layout events run before positions and sizes are read.
    QCoreApplication::processEvents();
    // No minimise or maximise on a dialog of fixed size.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_GT(dlg.width(), dlg.fontMetrics().horizontalAdvance(dlg.windowTitle()));

    // Each edit on the line of its name and its "Frames", the edits in one column.
    const struct {
        int id;
        const char* name;
    } rows[] = {{D::IDC_FORWARD_STEP, "Forward Step"}, {D::IDC_REVERSE_STEP, "Reverse Step"},
                {D::IDC_FORWARD_JUMP, "Forward Jump"}, {D::IDC_REVERSE_JUMP, "Reverse Jump"}};
    const auto labels = dlg.findChildren<QLabel*>();
    // Vertical centres are compared because a label and an edit on the same line can differ in
    // height. Geometry is relative to the parent, so both must have the same one.
    const auto centreOf = [](const QWidget* w) { return w->geometry().center().y(); };
    int left = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QLineEdit* edit = Edit(dlg, row.id);
        ASSERT_NE(edit, nullptr);
        // The first row sets the column and the others must match it; -1 marks that no row has
        // been seen yet.
        if (left < 0)
            left = edit->x();
        EXPECT_EQ(edit->x(), left);
        // Wide enough for the longest value that OK accepts.
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")));
        int onLine = 0;
        for (const QLabel* l : labels) {
            // Two pixels of tolerance allow for rounding when the controls are centred; labels
            // further away belong to another row.
            if (std::abs(centreOf(l) - centreOf(edit)) > 2)
                continue;
            ++onLine;
            EXPECT_TRUE(l->text() == QLatin1String(row.name) || l->text() == QLatin1String("Frames"));
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
        // Exactly the row's name and its "Frames", so a label that slipped to another line fails
        // here.
        EXPECT_EQ(onLine, 2);
    }
}

TEST(PlayerScreenshots, SetupDialogAndDetachedViewer)
{
    CPlayerSetupDlg dlg;
    ShowWithPanelValues(dlg);
    Save(dlg, QStringLiteral("player_setup"));

    // A colour bar still in the detached frame.
    QTemporaryDir dir;
    const int width = 64, height = 48;
    QByteArray file = fixture::Make({.bitCount = 24, .width = width, .height = height});
    const int rowBytes = fixture::RowBytes(24, width);
    const QRgb bars[] = {qRgb(192, 192, 192), qRgb(192, 192, 0), qRgb(0, 192, 192), qRgb(0, 192, 0),
                         qRgb(192, 0, 192), qRgb(192, 0, 0), qRgb(0, 0, 192), qRgb(16, 16, 16)};
    // The pixel rows are the last part of the file. At 64 pixels of 3 bytes a row takes 192 bytes,
    // already a multiple of 4, so the 48 rows start 9216 bytes before the end.
    char* bits = file.data() + file.size() - rowBytes * height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Eight bars of 8 pixels each: x 0 to 7 gives bar 0, and x 63 gives 504 / 64 = 7. Each
            // row is the same, so it does not matter that a bitmap may store its rows bottom up.
            const QRgb c = bars[x * 8 / width];
            char* p = bits + y * rowBytes + 3 * x;
            // A 24-bit bitmap stores a pixel as blue, green, red.
            p[0] = static_cast<char>(qBlue(c));
            p[1] = static_cast<char>(qGreen(c));
            p[2] = static_cast<char>(qRed(c));
        }
    const QString path = dir.filePath(QStringLiteral("bars.bmp"));
    {
        // The file is closed at the end of this block, so its bytes are written out before LoadDib
        // reads them.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ViewerFixture f;
    ASSERT_TRUE(f.viewer->LoadDib(path));
    QDir::setCurrent(previous);
    f.viewer->ToggleAttach();
    DetachedViewer* frame = f.viewer->Frame();
    frame->resize(640, 400);
    QCoreApplication::processEvents();
    // The frame keeps the picture's shape and goes by the width: 640 * 48 / 64 = 480, so the 400
    // asked for is corrected once the events have run.
    EXPECT_EQ(frame->size(), QSize(640, 480));
    Save(*frame, QStringLiteral("detached_viewer"));
}

} // namespace
