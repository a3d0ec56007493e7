#pragma once
// The queue screen f_playlist: the ordered songs not yet started, in the order they will
// play, eight to a page. A digit marks one row; F4 moves it to the front, F6 removes it.

#include "screen.h"
#include "screen_labels.h"

#include <QPointer>

class QTimer;

namespace room {

class PlaylistScreen : public Screen {
    Q_OBJECT
public:
    PlaylistScreen(Room &room, QWidget *canvas);

    // Fills page `page` of the waiting queue.
    void playlist(int page);
    // Every title white (the selection mark cleared).
    void setwhite();

    int page() const { return page_; }
    int pageCount() const { return page_count_; }

    // Songs still waiting in the queue when the room starts were ordered before the program
    // last ended without emptying the queue (a power cut). Lets them play as if just ordered;
    // returns whether any waited.
    static bool resume_waiting_queue(Room &room);

protected:
    void load() override;
    void activate() override;
    void keyDown(int code) override;
    QRect osdPlace() const override { return kListTitleOsdPlace; }
    // The queue changed elsewhere: the page is filled again; a marked row stays marked only
    // while it still shows the entry that was marked.
    void refresh() override;

private:
    void mark(int row);
    void moveMarkedToFront();
    void removeMarked();
    void reload();
    // The queue entry (v_id) of the marked row, or 0.
    qint64 markedEntry() const;

    QPointer<QTimer> timer_delay_;
    int page_ = 1;
    int page_count_ = 0;
};

} // namespace room
