/*
 * Shows a wall of singers, eight to a page in two rows of four. Each slot has a photo, a frame
 * over it, a yellow name and a hidden label holding the singer's id. Activation calls program for
 * the remembered page. program asks the catalogue for the visible singers of the chosen kind and
 * fills the slots. Photos come through SingerPhotos, which decodes them once for each file,
 * modification time and slot size. A digit key puts its slot's singer into the selection and opens
 * the song list.
 */
#include "singer_list_screen.h"
#include "key_codes.h"
#include "room.h"
#include "room_log.h"
#include "screen_labels.h"

#include "catalogue/settings.h"
#include "ui/paging.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>

#include <array>

namespace room {

namespace {
constexpr int kSlots = 8;
constexpr int kPerRow = 4;
// Slot columns start 201 px apart.
constexpr std::array<int, kPerRow> kSlotLefts{0, 201, 402, 603};
constexpr std::array<int, 2> kSlotTops{93, 344};
constexpr int kSlotHeight = 232;
constexpr int kNameOffsetX = -11; // the name label starts a little left of its slot
constexpr int kNameOffsetY = 200;
constexpr QSize kNameSize(186, 35);
constexpr QSize kSilhouetteSize(180, 220);
constexpr QPoint kPageText(707, 27);
constexpr int kSongsOfSinger = 3;
const QColor kYellow(255, 255, 0);

// Valid for slots 0..7 only, since there are just two row tops. For example, slot 5 is column 1,
// row 1, giving (201, 344, 201 x 232), and slot 7 is column 3, giving (603, 344, 197 x 232).
QRect slotRect(int slot) {
    const int column = slot % kPerRow;
    const int width = column == kPerRow - 1 ? 197 : 201; // the right-hand frames are narrower
    return {kSlotLefts[column], kSlotTops[slot / kPerRow], width, kSlotHeight};
}
} // namespace

// An empty path or one that is not a regular file gives a null image. The key holds the absolute
// path, the modification time and the slot size, so a replaced file or another slot size is
// decoded again.
QImage SingerPhotos::photo(const QString &path, QSize slot) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return {};
    const QString key = QStringLiteral("%1|%2|%3x%4")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(slot.width())
                            .arg(slot.height());
    if (const QImage *cached = cache_.object(key))
        return *cached;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Only images larger than the slot are shrunk, keeping their proportions: 720 x 880 into 201 x
    // 232 decodes at about 190 x 232. Smaller ones keep their own size.
    if (size.isValid() && (size.width() > slot.width() || size.height() > slot.height()))
        reader.setScaledSize(size.scaled(slot, Qt::KeepAspectRatio)); // decoded small, not scaled after
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcRoom).noquote() << "singer picture" << path << "unreadable:" << reader.errorString();
        return {};
    }
    // Scales again when the reader did not decode at the size it was asked for, or could not tell
    // the size beforehand.
    if (image.width() > slot.width() || image.height() > slot.height())
        image = image.scaled(slot, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The cache takes the copy; its cost is the size in KiB plus one, so every image costs at
    // least 1.
    cache_.insert(key, new QImage(image), int(image.sizeInBytes() / 1024) + 1);
    return image;
}

// Resolves picfile against the data folder and returns the result only when it lies inside
// dataFolder/pic after cleaning. Any other file gives an empty path, and the slot then shows the
// silhouette.
QString SingerListScreen::photoPath(const QString &dataFolder, const QString &picfile) {
    if (picfile.trimmed().isEmpty())
        return {};
    const QString folder = QDir::cleanPath(QDir(dataFolder).absoluteFilePath(QStringLiteral("pic")));
    const QString path = QDir::cleanPath(QDir(dataFolder).absoluteFilePath(catalogue::picturePath(QStringLiteral("."), picfile)));
    // The trailing slash keeps the pic folder itself, and a sibling whose name starts with "pic",
    // from matching.
    if (!path.startsWith(folder + QLatin1Char('/')))
        return {};
    return path;
}

SingerListScreen::SingerListScreen(Room &room, QWidget *canvas)
    : Screen(room, QStringLiteral("f_singer_list"), canvas) {}

// Object names carry the slot index so that arrayLabel can find the labels again by prefix. The
// frame label is created after the photo so it is drawn above it. Label11 stays hidden and only
// stores the id.
void SingerListScreen::load() {
    placeFullScreen();
    setBackground(QStringLiteral("f_singer_list"));
    const QFont name = pixelFont(QStringLiteral("楷体_GB2312"), 35, true); // KaiTi 26.25 pt
    for (int i = 0; i < kSlots; ++i) {
        const QRect slot = slotRect(i);
        QLabel *photo = makeLabel(this, QStringLiteral("Image1_%1").arg(i), font(), Qt::AlignLeft);
        photo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        photo->setGeometry(slot);
        QLabel *frame = makeLabel(this, QStringLiteral("Image2_%1").arg(i), font(), Qt::AlignLeft);
        frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        frame->setGeometry(slot);
        frame->setPixmap(QPixmap::fromImage(room().artwork(QStringLiteral("singer_frame_%1").arg(i + 1), slot.size())));
        QLabel *label = makeLabel(this, QStringLiteral("Label1_%1").arg(i), name, Qt::AlignHCenter);
        label->setGeometry(QRect(slot.topLeft() + QPoint(kNameOffsetX, kNameOffsetY), kNameSize));
        setColour(label, kYellow);
        makeLabel(this, QStringLiteral("Label11_%1").arg(i), font(), Qt::AlignLeft)->hide();
    }
    QLabel *pageText = makeLabel(this, QStringLiteral("label_page"), pixelFont(QStringLiteral("宋体"), 32, true),
                                 Qt::AlignLeft);
    setColour(pageText, kYellow);
    pageText->move(kPageText);
}

// Refills the slots on every activation, starting from the page remembered from the last visit.
void SingerListScreen::activate() {
    markActive();
    program(page_);
}

// Frames are left alone, so a short last page shows empty frames. Clearing the id makes a digit on
// an empty slot do nothing.
void SingerListScreen::clearSlots() {
    for (int i = 0; i < kSlots; ++i) {
        arrayLabel(this, "Label1", i)->clear();
        arrayLabel(this, "Image1", i)->clear();
        arrayLabel(this, "Label11", i)->clear();
    }
}

void SingerListScreen::showPhoto(int slot, const QString &picfile) {
    QLabel *photo = arrayLabel(this, "Image1", slot);
    const QRect rect = slotRect(slot);
    QImage image = photos_.photo(photoPath(room().state().data_folder, picfile), rect.size());
    if (image.isNull()) {
        // No usable picture: a neutral bust in the middle of the oval, the name below it.
        photo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Pushes the bust down a quarter of the spare height: (232 - 220) / 4 = 3 px.
        photo->setContentsMargins(0, (rect.height() - kSilhouetteSize.height()) / 4, 0, 0);
        photo->setPixmap(QPixmap::fromImage(room().artwork(QStringLiteral("silhouette"), kSilhouetteSize)));
        photo->setProperty("silhouette", true); // what the slot shows, for the screen's tests
        return;
    }
    photo->setAlignment(Qt::AlignLeft | Qt::AlignTop); // the photo at its own size from the corner
    photo->setContentsMargins(0, 0, 0, 0);
    photo->setPixmap(QPixmap::fromImage(image));
    photo->setProperty("silhouette", false);
}

void SingerListScreen::program(int page) {
    QLabel *pageText = findChild<QLabel *>(QStringLiteral("label_page"), Qt::FindDirectChildrenOnly);
    if (!pageText)
        return; // not loaded
    clearSlots();
    // A page of 0 or less asks for page 1.
    const auto result = room().catalogue().visibleSingers(room().state().chosen_singer_kind, qMax(page, 1));
    if (result.singers.empty())
        return; // no visible singer of this kind: the page text stays as it was
    // page_count_ is kept for the paging keys in keyDown.
    page_ = result.page; // a remembered page beyond a shorter wall shows its last page
    page_count_ = result.page_count;
    pageText->setText(QStringLiteral("%1/%2").arg(page_).arg(page_count_));
    placePageText(pageText, kPageText);
    for (int i = 0; i < kSlots && i < int(result.singers.size()); ++i) {
        const catalogue::Singer &singer = result.singers[size_t(i)];
        arrayLabel(this, "Label1", i)->setText(singer.name);
        arrayLabel(this, "Label11", i)->setText(QString::number(singer.id));
        showPhoto(i, singer.picfile);
    }
}

// Digits 1..8 pick slots 0..7. Digit 9 and any other keys go to commonKeys.
void SingerListScreen::keyDown(int code) {
    const int digit = digitOf(code);
    if (code == key::PageUp) {
        page_ = ui::previousPage(page_, page_count_);
        program(page_);
    } else if (code == key::PageDown) {
        page_ = ui::nextPage(page_, page_count_);
        program(page_);
    } else if (digit == 0) {
        // The next visit starts again at the first page.
        page_ = 1;
        room().screens().show(QStringLiteral("f_singer"));
    } else if (digit >= 1 && digit <= kSlots) {
        const QString id = arrayLabel(this, "Label11", digit - 1)->text();
        if (id.isEmpty())
            return;
        auto &selection = room().state().selection;
        // The id label only ever holds a number that program wrote there.
        selection.chosen_singer_id = id.toLongLong();
        selection.list_mode = kSongsOfSinger;
        room().screens().show(QStringLiteral("f_song_list"));
    } else {
        commonKeys(code);
    }
}

} // namespace room
