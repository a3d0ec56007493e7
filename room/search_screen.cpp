#include "search_screen.h"
#include "key_codes.h"
#include "room.h"
#include "room_log.h"
#include "screen_labels.h"
#include "ui/paging.h"

#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QPainter>

namespace room {

namespace {
constexpr int kPages = 3;
constexpr int kSongSearch = 2;
constexpr int kSingerSearch = 4;
const QRect kEntryBox(512, 80, 249, 65);
const QColor kEntryBlue(0, 0, 255);
constexpr int kEntryPixels = 56; // Arial 42 pt
} // namespace

SearchScreen::SearchScreen(Room &room, QWidget *canvas) : Screen(room, QStringLiteral("f_search"), canvas) {}

QChar SearchScreen::letterFor(int page, int digit) {
    if (page < 1 || page > kPages || digit < 1 || digit > 9 || (page == kPages && digit == 9))
        return {};
    return QChar(u'A' + (page - 1) * 9 + digit - 1);
}

QString SearchScreen::pictureFile(bool songSearch, int page) {
    return songSearch ? QStringLiteral("%1.jpg").arg(page) : QStringLiteral("singer%1.jpg").arg(page);
}

bool SearchScreen::isSongSearch() const { return room().state().selection.list_mode == kSongSearch; }

void SearchScreen::load() {
    placeFullScreen();
    label_abc_ = makeLabel(this, QStringLiteral("Label_abc"),
                           pixelFont(QStringLiteral("Arial"), kEntryPixels, true, true), Qt::AlignLeft);
    label_abc_->setGeometry(kEntryBox); // a fixed box: letters beyond its width are cut off
    setColour(label_abc_, kEntryBlue);
    label_abc_->setWordWrap(false);
    letter_page_ = 1;
    show_letter_page(letter_page_);
}

void SearchScreen::activate() { markActive(); }

QRect SearchScreen::osdPlace() const { return {QPoint(200, 0), kOsdPanelSize}; }

void SearchScreen::show_letter_page(int page) {
    if (page < 1 || page > kPages)
        return;
    const QString file = QDir(room().state().working_folder).absoluteFilePath(pictureFile(isSongSearch(), page));
    QImageReader reader(file);
    picture_ = reader.read();
    drawn_page_ = QStringLiteral("letters_%1_%2").arg(isSongSearch() ? QStringLiteral("song") : QStringLiteral("singer")).arg(page);
    if (picture_.isNull()) {
        // The installation's picture is missing or damaged: the drawn page of the same letters
        // stands in, and the guest can go on typing.
        if (!reported_.contains(file)) {
            reported_.insert(file);
            qCWarning(lcRoom).noquote() << "letter page picture" << file << "unreadable:" << reader.errorString();
        }
        setBackground(drawn_page_);
    } else {
        setBackground(QString());
    }
    update();
}

void SearchScreen::add_letter(int digit) {
    const QChar letter = letterFor(letter_page_, digit);
    if (!letter.isNull() && label_abc_)
        label_abc_->setText(label_abc_->text() + letter);
}

void SearchScreen::enter() {
    RoomState &state = room().state();
    const QString typed = label_abc_ ? label_abc_->text() : QString();
    const bool songSearch = isSongSearch();
    if (songSearch) {
        state.selection.song_initials = typed;
    } else {
        state.selection.singer_initials = typed;
        state.selection.list_mode = kSingerSearch;
    }
    if (label_abc_)
        label_abc_->clear();
    // The staff's shutdown word, typed on the song search: only the letters of this Enter
    // count, so a word typed once asks once (a refused request is not asked again by every
    // later Enter on the singer search). An installation without a word can never be
    // switched off from the room: an empty word matches nothing.
    if (songSearch && !state.shutdown_word.isEmpty() && typed == state.shutdown_word.toUpper())
        room().shutdown_computer();
    letter_page_ = 1;
    show_letter_page(letter_page_);
    room().screens().show(QStringLiteral("f_song_list"));
}

void SearchScreen::leave() {
    const bool songSearch = isSongSearch();
    room().screens().unload(objectName());
    if (songSearch) {
        room().screens().show(QStringLiteral("f_main"));
        room().state().selection.list_mode = 0;
    } else {
        room().screens().show(QStringLiteral("f_singer"));
    }
}

void SearchScreen::keyDown(int code) {
    const int digit = digitOf(code);
    if (code == key::Enter) {
        enter();
    } else if (code == key::PageUp) {
        letter_page_ = ui::previousPage(letter_page_, kPages);
        show_letter_page(letter_page_);
    } else if (code == key::PageDown) {
        letter_page_ = ui::nextPage(letter_page_, kPages);
        show_letter_page(letter_page_);
    } else if (digit == 0) {
        leave();
    } else if (digit >= 1) {
        add_letter(digit);
    } else {
        commonKeys(code);
    }
}

void SearchScreen::paintEvent(QPaintEvent *event) {
    if (picture_.isNull()) {
        Screen::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

} // namespace room
