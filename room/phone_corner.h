#pragma once
// The phone page's QR code in a corner of a menu screen, its address under it (or beside it)
// in small type. It shows whatever the room holds as its phone invitation and hides itself
// while there is none (no phone page configured).

#include <QPointer>
#include <QRect>
#include <QWidget>

namespace room {

class Room;

class PhoneCorner : public QWidget {
    Q_OBJECT
public:
    // Where the code and the address go on the 800 x 600 screen.
    struct Placement {
        QPoint code;              // top-left corner of the code
        int codeSide = 84;        // the code is drawn at most this wide (whole device pixels a module)
        QRect text;               // the address's box
        Qt::Alignment textAlign = Qt::AlignLeft | Qt::AlignTop;
        bool textOnTwoLines = true; // host on the first line, the page's path on the second
    };
    // Child of `screen`, named "phone_corner" so that tests find it.
    PhoneCorner(Room &room, const Placement &placement, QWidget *screen);

    // The address lines as drawn.
    QStringList addressLines() const;
    // The rectangle the code occupies, in this widget's coordinates (empty while hidden).
    QRectF codeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void update_from_room();

    Room &room_;
    Placement placement_;
};

} // namespace room
