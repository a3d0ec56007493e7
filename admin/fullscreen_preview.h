#pragma once
// The full-screen preview "f_fullscreen": borrows the preview's video window (the same
// pipeline keeps playing), scales it onto the whole screen, and gives it back on Esc or a
// click on the logo. However the window goes (closed by the window manager, closed or
// deleted by the program), the video goes back to the preview first: the window never takes
// the borrowed view down with it.

#include <QPointer>
#include <QWidget>

class QLabel;
class QScreen;

namespace admin {

class PreviewPlayer;

class FullscreenPreview : public QWidget {
    Q_OBJECT
public:
    FullscreenPreview(PreviewPlayer &preview, QWidget *parent);
    ~FullscreenPreview() override;

    // Covers `screen` and takes the video into this window's box.
    void enter(QScreen *screen);
    // Gives the video back to the song window's box and closes.
    void leave();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Hands the video back to the preview while it is still inside this window.
    void giveBackVideo();

    QPointer<PreviewPlayer> preview_; // gone first when the song window is destroyed
    QWidget *box_ = nullptr;
    QLabel *logo_ = nullptr;
};

} // namespace admin
