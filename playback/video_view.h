#pragma once
// A widget that shows the frames of the engine it is attached to. It works in the display's own
// pixels: the engine scales each frame to the size the view draws it at, so drawing a frame is a
// plain copy, also when the program is scaled up as a whole. By default the picture fills the
// view (its owner shapes the view to the video); with a placement rule the view is a black box
// and the rule places the picture in it. The mouse pointer is hidden over it.
//
// Drawing over the picture (an on-screen display): make the widget a child of the view. Children
// are painted above every frame; pictureArea() tells where the picture lies in the view's own
// coordinates.

#include "picture_box.h"

#include <QImage>
#include <QWidget>

namespace playback {

class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget *parent = nullptr);

    void setPlacement(Placement placement); // null: the picture fills the view
    Placement placement() const { return placement_; }
    QSize deviceSize() const; // the view's size in the display's own pixels

    // Where the newest frame is drawn, in the display's own pixels from the view's top-left
    // corner; empty while there is no frame.
    QRect pictureRect() const;
    QRect pictureArea() const; // the same in the view's own coordinates

    void showFrame(const QImage &frame); // called on the UI thread
    void clear();
    QImage lastFrame() const { return frame_; }
    qint64 framesShown() const { return frames_; }

signals:
    void frameShown();
    // The size or the placement changed: frames are to be made at another size from now on.
    void boxChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect placed(QSize picture) const;

    Placement placement_;
    QImage frame_;
    QRect drawn_; // where the last frame went, so an unchanged frame area repaints only itself
    qint64 frames_ = 0;
};

} // namespace playback
