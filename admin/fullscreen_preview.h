#pragma once
// The full-screen preview "f_fullscreen": borrows the preview's video window (the same
// pipeline keeps playing), scales it onto the whole screen, and gives it back on Esc or a
// click on the logo.

#include <QWidget>

class QLabel;
class QScreen;

namespace admin {

class PreviewPlayer;

class FullscreenPreview : public QWidget {
    Q_OBJECT
public:
    FullscreenPreview(PreviewPlayer &preview, QWidget *parent);

    // Covers `screen` and takes the video into this window's box.
    void enter(QScreen *screen);
    // Gives the video back to the song window's box and closes.
    void leave();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PreviewPlayer &preview_;
    QWidget *box_ = nullptr;
    QLabel *logo_ = nullptr;
};

} // namespace admin
