/*
 * Passes decoded pictures to a window on the GUI thread through a single waiting slot. PostPicture
 * fills the slot and queues Deliver unless one is already on its way; Deliver empties it, creates
 * the window at the first picture and shows the result. The mutex covers only the slot and its
 * posted flag.
 */
#include "platform/decoder/Monitor.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>

#include <atomic>
#include <mutex>

namespace decoder {

namespace {

std::atomic<std::uint64_t> g_decoded{0};
std::atomic<std::uint64_t> g_shown{0};

std::mutex g_mutex;
QImage g_waiting;   // the newest picture not yet shown
bool g_posted = false;

QPointer<Monitor> g_window; // GUI thread only

void DestroyWindow()
{
    delete g_window.data();
}

void Deliver()
{
    QImage picture;
    {
        std::lock_guard lock(g_mutex);
        // The picture is taken and the flag cleared under one lock, so a picture arriving
        // afterwards queues a new Deliver and is not left waiting.
        picture = std::move(g_waiting);
        g_waiting = QImage();
        g_posted = false;
    }
    if (picture.isNull()) return;
    if (!g_window) {
        g_window = new Monitor;
        // The widget has to go while the application object still exists. If it was deleted
        // earlier, the QPointer is null and the delete does nothing.
        qAddPostRoutine(DestroyWindow);
    }
    g_window->SetPicture(picture);
    if (!g_window->isVisible()) g_window->show();
    ++g_shown;
}

} // namespace

Monitor::Monitor()
{
    setWindowTitle(QStringLiteral("Decoder Monitor"));
    // Qt skips erasing the background, which relies on paintEvent filling the whole window.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The board's output never keeps the program alive on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 480);
}

void Monitor::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void Monitor::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_picture.isNull()) return;
    // A television picture: 4:3 whatever the coded size, as large as the window allows.
    QSize area(4, 3);
    // A window of 640 by 360 gives a picture of 480 by 360 with 80 black pixels on either side.
    area.scale(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - area.width()) / 2, (height() - area.height()) / 2), area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

void PostPicture(QImage picture)
{
    ++g_decoded;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    {
        std::lock_guard lock(g_mutex);
        g_waiting = std::move(picture);
        if (g_posted) return;
        g_posted = true;
    }
    QMetaObject::invokeMethod(app, &Deliver, Qt::QueuedConnection);
}

MonitorStats GetMonitorStats()
{
    return {g_decoded.load(), g_shown.load()};
}

void ResetMonitorStats()
{
    g_decoded = 0;
    g_shown = 0;
}

Monitor* MonitorWindow()
{
    return g_window.data();
}

} // namespace decoder
