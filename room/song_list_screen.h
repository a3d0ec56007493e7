#pragma once
// The song list f_song_list: up to 24 songs of the chosen selection, most played first,
// eight to a page. A digit orders the song of its row into the queue.

#include "screen.h"
#include "screen_labels.h"

class QLabel;

namespace room {

class SongListScreen : public Screen {
    Q_OBJECT
public:
    SongListScreen(Room &room, QWidget *canvas);

    // Reads the selection's songs afresh with their singers and queue marks (one read of the
    // catalogue, see RoomCatalogue::listedSongList) and shows page `page` (page 1 when the
    // result has fewer pages), the rows whose songs wait in the queue in red.
    void program(int page);

    int page() const { return page_; }
    int pageCount() const { return page_count_; }

protected:
    void load() override;
    void activate() override;
    void keyDown(int code) override;
    QRect osdPlace() const override { return kListTitleOsdPlace; }
    void refresh() override { program(page_); }

private:
    QLabel *label(const char *array, int index) const;
    void order(int row);

    int page_ = 1;
    int page_count_ = 0;
};

} // namespace room
