#include "playlist_screen.h"
#include "key_codes.h"
#include "phone_corner.h"
#include "room.h"
#include "screen_labels.h"

#include "playback/engine.h"
#include "ui/paging.h"

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace room {

namespace {
constexpr int kRows = kListRows;
constexpr int kTitleMaxWidth = 512; // a long title is cut before the singer column
constexpr int kTitleGap = 8;         // least space between a cut title and the singer names
constexpr QSize kSingerSize(169, 33);
constexpr int kSingerLeft = 616;
constexpr QPoint kPageText(704, 32);
constexpr int kFillDelayMs = 300;

const QColor kLightYellow(255, 255, 128);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QString kSimSun = QStringLiteral("宋体");
// The phone page's code in the title band, between the hint and the page box; its address on
// two lines under the hint, right of the on-screen display's place.
const PhoneCorner::Placement kPhoneCorner{QPoint(566, 3), 78, QRect(304, 52, 258, 27),
                                          Qt::AlignRight | Qt::AlignTop, true};
} // namespace

PlaylistScreen::PlaylistScreen(Room &room, QWidget *canvas) : Screen(room, QStringLiteral("f_playlist"), canvas) {}

bool PlaylistScreen::resume_waiting_queue(Room &room) {
    bool waiting = false;
    room.guard([&] { waiting = !room.catalogue().waitingQueue().empty(); });
    if (waiting && room.engine().play_state() == -1)
        room.engine().set_play_state(0); // the play screen's Timer_delay starts the head of the queue
    return waiting;
}

void PlaylistScreen::load() {
    placeFullScreen();
    setBackground(QStringLiteral("f_playlist"));
    const QFont title = pixelFont(kSimSun, 48, true);  // 36 pt
    const QFont singer = pixelFont(kSimSun, 32, true); // 24 pt
    for (int i = 0; i < kRows; ++i) {
        setColour(makeLabel(this, QStringLiteral("Label1_%1").arg(i), title, Qt::AlignLeft), kLightYellow);
        QLabel *names = makeLabel(this, QStringLiteral("Label3_%1").arg(i), singer, Qt::AlignRight);
        names->setGeometry(QRect(QPoint(kSingerLeft, kListSingerTops[i]), kSingerSize));
        setColour(names, kLightYellow);
        makeLabel(this, QStringLiteral("Label11_%1").arg(i), singer, Qt::AlignLeft)->hide();
    }
    QLabel *pageText = makeLabel(this, QStringLiteral("Label2"), singer, Qt::AlignLeft);
    setColour(pageText, kLightYellow);
    pageText->move(kPageText);
    new PhoneCorner(room(), kPhoneCorner, this);

    timer_delay_ = new QTimer(this);
    timer_delay_->setObjectName(QStringLiteral("Timer_delay"));
    timer_delay_->setSingleShot(true);
    timer_delay_->setInterval(kFillDelayMs);
    connect(timer_delay_, &QTimer::timeout, this, [this] { room().guard([this] { playlist(page_); }); });
    page_ = 1;
}

// The list is drawn a moment after the screen comes to the front, each time it does. This
// screen never becomes the active menu screen: when a song starts, the screen it was opened
// from comes back in front.
void PlaylistScreen::activate() {
    if (timer_delay_)
        timer_delay_->start();
}

void PlaylistScreen::playlist(int page) {
    QLabel *pageText = findChild<QLabel *>(QStringLiteral("Label2"), Qt::FindDirectChildrenOnly);
    if (!pageText)
        return; // not loaded
    if (timer_delay_)
        timer_delay_->stop();
    pageText->clear();
    for (int i = 0; i < kRows; ++i) {
        for (const char *array : {"Label1", "Label3", "Label11"})
            arrayLabel(this, array, i)->clear(); // the colours stay: the mark keeps its row
    }

    const std::vector<catalogue::QueueEntry> queue = room().catalogue().waitingQueue();
    page_count_ = int((queue.size() + kRows - 1) / kRows);
    if (page_count_ == 0)
        return;
    // A remembered page beyond a queue that has shrunk shows the last page.
    page_ = qBound(1, page, page_count_);
    pageText->setText(QStringLiteral("%1/%2").arg(page_).arg(page_count_));
    placePageText(pageText, kPageText);
    const size_t first = size_t(page_ - 1) * kRows;
    for (int i = 0; i < kRows && first + i < queue.size(); ++i) {
        const catalogue::QueueEntry &entry = queue[first + i];
        // The two names of a duet can be wider than the singer column: the label then grows
        // leftwards from the column's right edge instead of cutting off the first name.
        QLabel *names = arrayLabel(this, "Label3", i);
        names->setText(entry.singers);
        const int namesWidth = std::max(kSingerSize.width(), names->sizeHint().width());
        names->setGeometry(kSingerLeft + kSingerSize.width() - namesWidth, kListSingerTops[i], namesWidth,
                           kSingerSize.height());
        QLabel *title = arrayLabel(this, "Label1", i);
        title->setText(entry.song.name);
        placeLeft(title, kListTitleLeft, kListTitleTops[i], kListTitleHeight);
        const int titleRoom = std::min(kTitleMaxWidth, names->x() - kTitleGap - kListTitleLeft);
        if (title->width() > titleRoom)
            title->resize(titleRoom, kListTitleHeight);
        arrayLabel(this, "Label11", i)->setText(QString::number(entry.queue_id));
    }
}

void PlaylistScreen::setwhite() {
    for (int i = 0; i < kRows; ++i)
        setColour(arrayLabel(this, "Label1", i), kWhite);
}

void PlaylistScreen::mark(int row) {
    if (arrayLabel(this, "Label11", row)->text().isEmpty())
        return;
    setwhite();
    setColour(arrayLabel(this, "Label1", row), kRed);
}

qint64 PlaylistScreen::markedEntry() const {
    for (int i = 0; i < kRows; ++i) {
        const QString id = arrayLabel(this, "Label11", i)->text();
        if (!id.isEmpty() && colourOf(arrayLabel(this, "Label1", i)) == kRed)
            return id.toLongLong();
    }
    return 0;
}

void PlaylistScreen::moveMarkedToFront() {
    for (int i = 0; i < kRows; ++i) {
        const QString id = arrayLabel(this, "Label11", i)->text();
        if (!id.isEmpty() && colourOf(arrayLabel(this, "Label1", i)) == kRed)
            room().moveToFront(id.toLongLong());
    }
}

void PlaylistScreen::removeMarked() {
    for (int i = 0; i < kRows; ++i) {
        const QString id = arrayLabel(this, "Label11", i)->text();
        if (!id.isEmpty() && colourOf(arrayLabel(this, "Label1", i)) == kRed)
            room().removeFromQueue(id.toLongLong());
    }
}

void PlaylistScreen::refresh() {
    const qint64 marked = markedEntry();
    playlist(page_);
    // Another entry now on the marked row must not be moved or removed by the next key.
    if (marked != 0 && markedEntry() != marked)
        setwhite();
}

// Unloaded and shown again: page 1, titles light yellow, the list refilled in its new order.
void PlaylistScreen::reload() {
    room().screens().unload(objectName());
    room().screens().show(objectName());
}

void PlaylistScreen::keyDown(int code) {
    const int digit = digitOf(code);
    if (code == key::PageUp) {
        playlist(ui::previousPage(page_, page_count_));
    } else if (code == key::PageDown) {
        playlist(ui::nextPage(page_, page_count_));
    } else if (digit == 0) {
        room().screens().unload(objectName());
        room().screens().show(QStringLiteral("f_main"));
    } else if (digit >= 1 && digit <= kRows) {
        mark(digit - 1);
    } else if (code == key::F4) {
        moveMarkedToFront();
        reload();
    } else if (code == key::F6) {
        removeMarked();
        reload();
    } else {
        commonKeys(code);
    }
}

} // namespace room
