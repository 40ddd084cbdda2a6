#pragma once
// What the preview window needs of the panel that owns it: the window that now shows the
// preview goes to the player as its video window, and each paint lets the player redraw.

class QWidget;

class ViewerHost {
public:
    virtual ~ViewerHost() = default;
    // Hands the window and its rectangle to the player.
    virtual void SetVideoWindow(QWidget* window) = 0;
    // 1 when the player redrew the video, 0 when there is no player to ask.
    virtual int RefreshVideo() = 0;
};
