/*
 * Shows either the panel's child widget or a separate frame as the preview, and tells the host
 * which of the two the player must draw into. Being hidden is the attachment state itself: no flag
 * is kept, so after construction the viewer should be hidden and shown only through
 * ToggleAttach(). On each paint a loaded still is drawn first, and the host is then asked to
 * redraw the video.
 */
#include "src/player/Viewer.h"

#include "src/player/ChildClickWatcher.h"
#include "src/player/DetachedViewer.h"
#include "src/player/ViewerHost.h"
#include "src/res/Resource.h"
#include "src/res/Strings.h"

#include "platform/win/DebugOutput.h"
#include "platform/win/MessageBox.h"

#include <QAction>
#include <QFile>
#include <QPainter>

namespace {

// Renames the Detach Viewer item of the frame's menu.
void RenameDetachItem(QWidget* frame, const QString& text)
{
    for (QAction* action : frame->findChildren<QAction*>())
        if (action->data().toUInt() == res::ID_PLAYER_DETACH)
            action->setText(text);
}

} // namespace

Viewer::Viewer(QWidget* panel, ViewerHost* host, int left, int top, int right, int bottom,
               int id)
    : QWidget(panel), m_host(host), m_id(id), m_window(std::make_unique<win::Window>())
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setGeometry(left, top, right - left, bottom - top);
    new ChildClickWatcher(this, kClickPairMs, [this] { ToggleAttach(); });
    m_frame = new DetachedViewer(this);
    // Needed for the state as well as for display: a new widget counts as hidden, so without this
    // the viewer would start out detached.
    show();
}

Viewer::~Viewer()
{
    delete m_frame.data();
}

QWidget* Viewer::GetDisplayWnd()
{
    if (IsAttached() || !m_frame)
        return this;
    return m_frame;
}

void Viewer::SetVideoWindow(QWidget* window)
{
    if (m_host)
        m_host->SetVideoWindow(window);
}

void Viewer::ToggleAttach()
{
    if (!m_frame)
        return;
    QWidget* mainFrame = window();
    if (IsAttached()) {
        hide();
        SetVideoWindow(m_frame);
        m_frame->show();
        RenameDetachItem(mainFrame, QStringLiteral("Attach Viewer"));
    } else {
        m_frame->hide();
        // Passed explicitly because GetDisplayWnd() still returns the frame until show() has run.
        SetVideoWindow(this);
        show();
        RenameDetachItem(mainFrame, QStringLiteral("Detach Viewer"));
    }
}

bool Viewer::LoadDib(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        win::MessageBox("The file" + path.toStdString() + "could not be opened.",
                        res::LoadString(res::IDS_CAPTION).value_or(""), win::MB_OK);
        return false;
    }
    if (m_still.Load(file) != win::S_OK) {
        win::OutputDebugString("Load Bitmap: " + path.toStdString() + " is not a bitmap that can be shown");
        return false;
    }
    // The copy is a side product: a failure to write it is only logged, and the still is shown all
    // the same.
    QFile copy(QString::fromLatin1(kTempDib));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || m_still.Save(copy) != win::S_OK)
        win::OutputDebugString(std::string("Load Bitmap: cannot write ") + kTempDib);
    m_hasStill = true;
    repaint();
    if (m_frame)
        m_frame->update();
    return true;
}

void Viewer::paintEvent(QPaintEvent*)
{
    {
        // The inner scope ends the painter before the host is called, so that it is no longer
        // active on this widget when the video is redrawn.
        QPainter painter(this);
        if (m_hasStill)
            m_still.Draw(painter, 0, 0, width(), height());
    }
    if (m_host)
        m_host->RefreshVideo();
}

void Viewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    ToggleAttach();
}
