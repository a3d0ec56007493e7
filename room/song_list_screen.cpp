/*
 * Runs the song-list screen, where each row is three parallel labels: the title (Label1), the
 * singers (Label3) and a hidden song id (Label11), with the page counter in Label2. load() only
 * builds and places these labels. activate() records which screen to go back to and calls
 * program(), which reads the whole list again and fills one page. keyDown() pages, orders a row's
 * song or goes back, then calls program() again. page_ and page_count_ survive unloading, so a
 * later activate() reopens the page last shown.
 */
#include "song_list_screen.h"
#include "fonts.h"
#include "key_codes.h"
#include "room.h"
#include "screen_labels.h"
#include "ui/paging.h"

#include <QLabel>

namespace room {

namespace {
constexpr int kRows = kListRows;
constexpr int kSingerLeft = 685;
constexpr int kSingerHeight = 33;
constexpr int kPageLeft = 728;
constexpr int kPageTop = 32;
// Right-aligned labels grow to the left from the right edge of their designed box, so long
// names stay on screen: 100 px from the singer column's left, 56 px from the page text's.
constexpr int kSingerRight = kSingerLeft + 100;
constexpr int kPageRight = kPageLeft + 56;

const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kPageColour(255, 255, 128);
const QString kSimSun = QStringLiteral("宋体");

} // namespace

SongListScreen::SongListScreen(Room &room, QWidget *canvas) : Screen(room, QStringLiteral("f_song_list"), canvas) {}

QLabel *SongListScreen::label(const char *array, int index) const { return arrayLabel(this, array, index); }

void SongListScreen::load() {
    placeFullScreen();
    setBackground(QStringLiteral("f_song_list"));
    const QFont title = roomFont(kSimSun, 36, true);
    const QFont singer = roomFont(kSimSun, 24, true);
    for (int i = 0; i < kRows; ++i) {
        makeLabel(this, QStringLiteral("Label1_%1").arg(i), title, Qt::AlignLeft);
        makeLabel(this, QStringLiteral("Label3_%1").arg(i), singer, Qt::AlignRight);
        makeLabel(this, QStringLiteral("Label11_%1").arg(i), singer, Qt::AlignLeft)->hide();
    }
    QLabel *pageText = makeLabel(this, QStringLiteral("Label2"), singer, Qt::AlignRight);
    setColour(pageText, kPageColour);
    pageText->move(kPageLeft, kPageTop);
    page_ = 1; // the list itself is read once, when the screen becomes active
}

void SongListScreen::activate() {
    RoomState &state = room().state();
    // The return screen is only recorded on arrival from another screen. A repeat activate() would
    // otherwise store this screen as its own return target, and digit 0 would lead back here.
    if (state.active_screen != objectName()) {
        state.return_screen = state.active_screen;
        state.active_screen = objectName();
    }
    program(page_);
}

void SongListScreen::program(int page) {
    // A missing Label2 is the sign that load() has not built the labels, so this lookup doubles as
    // the loaded check.
    QLabel *pageText = findChild<QLabel *>(QStringLiteral("Label2"), Qt::FindDirectChildrenOnly);
    if (!pageText)
        return; // not loaded
    // Every row is emptied and set back to yellow first. Without this, a shorter page would keep
    // the previous page's text and red queue marks, and its hidden ids would stay orderable.
    pageText->clear();
    for (int i = 0; i < kRows; ++i) {
        for (const char *array : {"Label1", "Label3", "Label11"})
            label(array, i)->clear();
        setColour(label("Label1", i), kYellow);
        setColour(label("Label3", i), kYellow);
    }

    // The whole list (24 songs at most) with its singers and queue marks, in one read.
    const std::vector<catalogue::ListedSong> songs = room().catalogue().listedSongList(room().state().selection);
    // Rounds up; with eight rows, 17 songs make (17 + 7) / 8 = 3 pages, the last holding one song.
    page_count_ = int((songs.size() + kRows - 1) / kRows);
    if (page_count_ > 0) {
        // A remembered page beyond a new, shorter result starts the list afresh.
        page_ = (page < 1 || page > page_count_) ? 1 : page;
        pageText->setText(QStringLiteral("%1/%2").arg(page_).arg(page_count_));
        // Placed after setText because the label's width follows its text, and it grows leftward
        // from kPageRight.
        placeRight(pageText, kPageRight, kPageTop, pageText->sizeHint().height());
        // Index of the page's first song; page 3 with eight rows starts at song 16.
        const size_t first = size_t(page_ - 1) * kRows;
        // Rows past the end of a partial last page stay empty, and their empty Label11 makes
        // order() ignore their digit.
        for (int i = 0; i < kRows && first + i < songs.size(); ++i) {
            const catalogue::ListedSong &listed = songs[first + i];
            label("Label1", i)->setText(listed.song.name);
            label("Label3", i)->setText(listed.singers);
            label("Label11", i)->setText(QString::number(listed.song.id));
            if (listed.waiting) {
                setColour(label("Label1", i), kRed);
                setColour(label("Label3", i), kRed);
            }
        }
    } else {
        // With no songs there is nothing to clamp against, so the requested page is kept (at least
        // 1) and the counter stays blank.
        page_ = qMax(page, 1);
    }
    // All rows are placed again on every call, because each new text changes a label's size.
    for (int i = 0; i < kRows; ++i) {
        placeLeft(label("Label1", i), kListTitleLeft, kListTitleTops[i], kListTitleHeight);
        placeRight(label("Label3", i), kSingerRight, kListSingerTops[i], kSingerHeight);
    }
}

void SongListScreen::order(int row) {
    // The id comes from the hidden label filled by program(), so an empty row orders nothing.
    const QString id = label("Label11", row)->text();
    if (id.isEmpty())
        return;
    // When orderSong refuses the song, the guests are shown the queue-full text instead.
    if (!room().orderSong(id.toLongLong()))
        room().notifier().message(room().queueFullText());
}

void SongListScreen::keyDown(int code) {
    const int digit = digitOf(code);
    if (code == key::PageUp) {
        page_ = ui::previousPage(page_, page_count_);
    } else if (code == key::PageDown) {
        page_ = ui::nextPage(page_, page_count_);
    } else if (digit == 0) {
        // Going back resets the page, so the next visit to this list starts at page 1.
        page_ = 1;
        room().screens().focus(room().state().return_screen);
    } else if (digit >= 1 && digit <= kRows) {
        order(digit - 1);
    } else {
        commonKeys(code);
    }
    // Every key ends with a fresh read of the list, so an order's queue mark shows at once. The
    // isLoaded() check skips this when the screen's labels are not built.
    if (isLoaded())
        program(page_);
}

} // namespace room
