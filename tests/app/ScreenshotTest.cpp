// Renders the main window and each control to PNG files in <build>/screenshots, for a person to
// look at. It asserts that each picture was written at the control's own size.

#include "src/app/AboutDlg.h"
#include "src/app/KivApp.h"
#include "src/app/MainFrame.h"
#include "src/app/PanelRegistry.h"
#include "src/controls/DateTimeWnd.h"
#include "src/controls/Lcd.h"
#include "src/controls/LcdSmpte.h"
#include "src/controls/Panel.h"
#include "src/controls/Slider.h"
#include "src/controls/SmpteWnd.h"

#include "platform/win/ScriptedBoxes.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Grabs widgets into images, writes them as PNG and reads the files back to compare sizes. Save
// does that work, while Led5x7 and Led7 set up a display, place it, fill it and return it, so that
// a call can stand directly in Save's argument. The one test runs two application objects in turn,
// the second with DemoPanel factories in the panel registry, and empties the registry before it
// draws single controls on a plain host widget.
const QString kFolder = QStringLiteral(KIV_SCREENSHOT_DIR);

// A failed ASSERT_TRUE returns from this function only, so the test goes on with the next picture.
void Save(QWidget& widget, const QString& name, int scale = 1)
{
    QDir().mkpath(kFolder);
    QImage image = widget.grab().toImage();
    const QSize size = image.size();
    // Fast transformation repeats pixels without blending them, which keeps the LED dots sharp
    // when enlarged.
    if (scale > 1)
        image = image.scaled(size * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QString path = kFolder + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    // Reads the file back, so the check covers what is on disk. A 16-column LED5X7 display is 266
    // by 30 and must give 532 by 60 at scale 2.
    EXPECT_EQ(QImage(path).size(), widget.size() * scale) << name.toStdString();
}

// The font and the layout must both be set before Create, which refuses a display that lacks
// either.
CLcd* Led5x7(QWidget* parent, int x, int y, int columns, const char* text, CLcd* lcd)
{
    lcd->SetFont(16, 20, 3, 3, 32, 158, "LED5X7");
    lcd->SetLayout(1, columns, true, CLcd::BevelNormal, 2, false, nullptr, nullptr);
    lcd->Create(parent, x, y, 0);
    lcd->SetText(text);
    return lcd;
}

// Eleven columns hold eight digits and three separators. The display is editable, and the pointer
// type lets callers pass a CLcdSmpte.
CLcd* Led7(QWidget* parent, int x, int y, const char* text, CLcd* lcd)
{
    lcd->SetFont(12, 17, 3, 3, 32, 90, "LED7SEG");
    lcd->SetLayout(1, 11, true, CLcd::BevelNormal, 2, true, ":.,", "A-Z;&");
    lcd->Create(parent, x, y, 0);
    lcd->SetText(text);
    return lcd;
}

// A panel carrying some of the controls, so the stacked frame shows them in place.
class DemoPanel : public CPanel {
public:
    DemoPanel(int height, const QString& title) : m_title(title) { SetPanelSize(730, height); }
    // The title picks the controls. One that matches neither branch, such as "ECL", gets the label
    // alone.
    void OnInitialUpdate() override
    {
        auto* label = new QLabel(m_title, this);
        label->move(10, 8);
        if (m_title == QStringLiteral("Viewer")) {
            Led5x7(this, 420, 30, 16, "STOPPED", new CLcd);
            Led7(this, 420, 70, "00:01:23:15", new CLcdSmpte);
            Led5x7(this, 420, 110, 9, "6.00 MBPS", new CLcd);
        } else if (m_title == QStringLiteral("Tape deck")) {
            Led5x7(this, 20, 40, 12, "OFF LINE", new CLcd);
            Led7(this, 250, 40, "01:00:00:00", new CLcdSmpte);
            auto* slider = new CSlider;
            slider->Create(this, 20, 90, 1, "SCALE", "SLIDER", true);
        }
    }

private:
    QString m_title;
};

TEST(Screenshots, MainWindowAndEveryControl)
{
    // Declared ahead of both application objects, so the directory outlives them.
    QTemporaryDir config;
    qputenv("KIVOSTREAM_CONFIG_DIR", config.path().toLocal8Bit());
    win::ScriptedBoxes boxes;
    {
        CKivApp app({QStringLiteral("kivostream")});
        ASSERT_TRUE(app.InitInstance());
        Save(*app.MainFrame(), QStringLiteral("mainwindow"));
    }
    // Registered after the first application is gone and before the second starts, so "mainwindow"
    // is taken without these panels.
    RegisterPanel(PanelKind::Viewer, [](QWidget*) { return new DemoPanel(200, QStringLiteral("Viewer")); });
    RegisterPanel(PanelKind::Tapedeck, [](QWidget*) { return new DemoPanel(130, QStringLiteral("Tape deck")); });
    RegisterPanel(PanelKind::Ecl, [](QWidget*) { return new DemoPanel(280, QStringLiteral("ECL")); });
    {
        CKivApp app({QStringLiteral("kivostream")});
        ASSERT_TRUE(app.InitInstance());
        // Lets events queued during start-up run before the window is grabbed.
        QCoreApplication::processEvents();
        Save(*app.MainFrame(), QStringLiteral("mainwindow_stacked"));
    }
    // The factories belong to no application object, so each kind is reset to an empty one here.
    for (PanelKind kind : kAllPanels)
        RegisterPanel(kind, {});

    QWidget host;
    host.resize(800, 400);
    // These stand after host and are destroyed before it, so host never deletes a child that lives
    // on the stack.
    CLcd state, offline;
    CLcdSmpte timecode, editing;
    Save(*Led5x7(&host, 0, 0, 16, "STOPPED", &state), QStringLiteral("lcd_led5x7"), 2);
    Save(*Led5x7(&host, 0, 40, 12, "OFF LINE", &offline), QStringLiteral("lcd_led5x7_offline"), 2);
    Save(*Led7(&host, 0, 80, "12:34:56:29", &timecode), QStringLiteral("lcd_led7seg"), 2);
    Led7(&host, 0, 120, "01:00:00:00", &editing);
    host.show();
    // The x is 6 + 36 + 6 = 48, inside column 3, the first minute digit. A click on a separator
    // would not begin an edit.
    QTest::mouseClick(&editing, Qt::LeftButton, Qt::NoModifier, QPoint(6 + 3 * 12 + 6, 12));
    EXPECT_TRUE(editing.IsEditing());
    Save(editing, QStringLiteral("lcd_led7seg_editing"), 2);

    CSlider slider;
    ASSERT_TRUE(slider.Create(&host, 0, 160, 1, "SCALE", "SLIDER", true));
    Save(slider, QStringLiteral("slider"), 2);

    CSmpteWnd smpte(nullptr, &host);
    // 108000 + 3600 + 90 + 4 frames at 30 per second read 01:02:03:04.
    smpte.SetTimeCode(CTimeCode(108000 + 1800 * 2 + 30 * 3 + 4, 1));
    Save(smpte, QStringLiteral("smpte_edit"));
    CDateTimeWnd clock(&host);
    clock.setText(QStringLiteral("18:30:00"));
    Save(clock, QStringLiteral("datetime_edit"));

    CAboutDlg about;
    // The dialog is never shown, so its size is fitted to its contents by hand before the grab.
    about.adjustSize();
    Save(about, QStringLiteral("about"));
    qunsetenv("KIVOSTREAM_CONFIG_DIR");
}

} // namespace
