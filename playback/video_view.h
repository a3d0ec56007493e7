#pragma once
// A widget that shows the frames of the engine it is attached to, scaled to its own
// rectangle. Its owner places and sizes it by its fit rule. The mouse pointer is hidden over it.

#include <QImage>
#include <QWidget>

namespace playback {

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    void showFrame(const QImage &frame); // called on the UI thread
    void clear();
    QImage lastFrame() const { return frame_; }
    qint64 framesShown() const { return frames_; }

signals:
    void frameShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage frame_;
    qint64 frames_ = 0;
};

} // namespace playback
