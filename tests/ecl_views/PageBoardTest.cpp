// The Stream and Video pages applied to the encoder window with the software board: the file
// recorded afterwards has the bit rate, frame size and aspect the pages set.

#include "tests/ecl/TableFixture.h"
#include "tests/encoder/EncoderHarness.h"
#include "tests/platform/board/StreamCheck.h"

#include "src/ecl_views/PageStreamProfile.h"
#include "src/ecl_views/PageVideo.h"
#include "src/encoder/EncoderMessages.h"
#include "src/encoder/EncoderRegistrations.h"
#include "src/params/Registrations.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>

#include <cstdlib>

// The board plugin resolves the message entry from the program that loads it.
[[gnu::used]] static auto* const kPostEntry = &KivPostMessage;

namespace {

// Joins the encoder fixture to a real grid. The pages read the grid's current row and act on the
// encoder, and the tests look at the file that comes out.
class PagesOnTheBoard : public EncoderFixture {
protected:
    void SetUp() override
    {
        EncoderFixture::SetUp();
        unsetenv("KIVOSTREAM_REGISTRY"); // the software board
        setenv("KIVBOARD_UNPACED", "1", 1);
        unsetenv("KIVBOARD_LOG");
        unsetenv("KIVBOARD_REFUSE");
        unsetenv("KIVBOARD_ERROR_AFTER");
        CDataTbl::LoadLib();
        parent = std::make_unique<QWidget>();
        // Made before the table because CreateGrid needs its handle. The handler looks up table
        // only when a message arrives, by which time the pointer is set. Commands from other
        // control ids are ignored.
        notify = std::make_unique<win::Window>([this](const win::Message& m) -> win::LRESULT {
            if (m.message == grid::WM_COMMAND && grid::CommandId(m.wParam) == CECLTable::kControlId)
                table->OnGridNotify(grid::CommandCode(m.wParam));
            return 0;
        });
        table = std::make_unique<CECLTable>();
        ASSERT_TRUE(table->CreateGrid(parent.get(), notify->Handle()));
    }
    // The order matters. The encoder is withdrawn first, so that a page being deleted cannot find
    // it. The pages go before the table they point to, the table before its parent widget, and the
    // notify window after the grid that reports to it. The base fixture comes last.
    void TearDown() override
    {
        RegisterPageEncoder(nullptr);
        g_hEncoderWnd.store(0);
        stream.reset();
        video.reset();
        table.reset();
        parent.reset();
        notify.reset();
        EncoderFixture::TearDown();
    }
    // The newest timecode reported so far, or 0 while there is none, so a wait for a higher value
    // simply goes on.
    int LastTimecode() const
    {
        const auto tc = reports.Of(WM_ENCODER_TIMECODE, reports.Main());
        return tc.empty() ? 0 : static_cast<int>(tc.back().wParam);
    }
    // Waits while the test thread keeps its own windows served.
    bool Until(const std::function<bool()>& done)
    {
        // The number of rounds is limited, so a condition that stays false fails the test instead
        // of hanging it.
        for (int i = 0; i < 2000 && !done(); ++i) {
            QApplication::processEvents();
            reports.WaitFor(done, 10);
        }
        // Asked once more, so that a condition met during the last wait still counts.
        return done();
    }

    std::unique_ptr<QWidget> parent;
    std::unique_ptr<win::Window> notify;
    std::unique_ptr<CECLTable> table;
    std::unique_ptr<CPageStreamProfile> stream;
    std::unique_ptr<CPageVideo> video;
};

TEST_F(PagesOnTheBoard, RecordingAfterApplyingHasThePagesRateSizeAndAspect)
{
    Open();
    ASSERT_TRUE(reports.WaitForState("STOPPED"));
    // The encoder and its window handle are made known before a page becomes active.
    RegisterPageEncoder(&encoder);
    g_hEncoderWnd.store(encoder.GetSafeHwnd());

    // A PAL clip at a rate other than the encoder's own.
    ECLRECORD r = ecltest::Record("clip");
    SetRecordText(r.szVideoFormat, "PAL");
    SetRecordText(r.szVideoAspectRatio, "4:3");
    r.nWindowHorzSize = 352;
    r.nWindowVertSize = 288;
    // The video rate has to fit inside the system rate; these two leave 300000 bits per second for
    // everything else in the stream.
    r.nVideoBitrate = 1800000;
    r.nSystemBitrate = 2100000;
    ASSERT_GE(table->AddRecord(r, false, 1, true), 0);
    // A page loads the table's current row when it is activated, so the row must be current by
    // then.
    table->SetCurCell(0, 0);

    video = std::make_unique<CPageVideo>();
    video->SetTable(table.get());
    video->OnSetActive();
    // Proves that the page has taken the row before it is applied. The edits are found by object
    // name, which is the control id written as a decimal number.
    ASSERT_EQ(video->findChild<QLineEdit*>(QString::number(CPageVideo::IDC_VERT_SIZE))->text(), "288");
    // The picture settings go in first, because applying the stream page below is followed by the
    // cue.
    video->ApplyToEncoder();
    video->OnKillActive();

    stream = std::make_unique<CPageStreamProfile>();
    stream->SetTable(table.get());
    stream->OnSetActive();
    ASSERT_EQ(stream->findChild<QLineEdit*>(QString::number(CPageStreamProfile::IDC_VIDEO_RATE))->text(), "1800000");
    stream->ApplyToEncoder(); // and the encoder cues with the new profile
    ASSERT_TRUE(Until([&] { return reports.LastStateText().find("CUED") != std::string::npos; }))
        << reports.LastStateText();

    ASSERT_EQ(encoder.OpenOutput(Path("clip")), 0);
    // Starts as a failure value, so the check also fails if the host did not run the call.
    win::HRESULT result = 1;
    host->Run([&] { result = encoder.Record(); });
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(Until([&] { return LastTimecode() >= 75; }));
    host->Run([&] { result = encoder.Stop(); });
    ASSERT_EQ(result, 0);
    // The file is read only after both the event and the stopped state; before that it could still
    // be growing.
    ASSERT_TRUE(Until([&] { return win::IsEventSet(readyEvent) && encoder.IsStopped(); }));

    // The output was opened as "clip"; the ending is added on the way to the disk.
    const QJsonObject probe = Probe(Path("clip.mpg"));
    QJsonObject picture;
    for (const auto& s : probe["streams"].toArray())
        if (s.toObject()["codec_type"].toString() == "video")
            picture = s.toObject();
    // Without a video stream the object stays empty, and the checks below would only report
    // misleading zeros.
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(picture["width"].toInt(), 352);
    EXPECT_EQ(picture["height"].toInt(), 288);
    // PAL runs at 25 frames per second, so the record's format reached the encoder.
    EXPECT_EQ(picture["r_frame_rate"].toString(), "25/1");
    // MPEG-1 carries the aspect as a pixel shape, so the picture's ratio comes out near 4:3.
    const QStringList aspect = picture["display_aspect_ratio"].toString().split(':');
    // Must stop here on a failure, since both parts are indexed next. A missing value splits into
    // a single empty part.
    ASSERT_EQ(aspect.size(), 2) << picture["display_aspect_ratio"].toString().toStdString();
    // The tolerance still tells a wrong shape apart: square pixels would give 352 / 288, about
    // 1.22, against the expected 1.33.
    EXPECT_NEAR(aspect[0].toDouble() / aspect[1].toDouble(), 4.0 / 3.0, 0.01)
        << picture["display_aspect_ratio"].toString().toStdString();
    const double bitRate = picture["bit_rate"].toString().toDouble();
    // Five percent is 90000, so 1710000 to 1890000 passes. The probe gives the rate as a string,
    // hence the conversion.
    EXPECT_NEAR(bitRate, 1800000, 1800000 * 0.05) << picture["bit_rate"].toString().toStdString();
}

} // namespace
