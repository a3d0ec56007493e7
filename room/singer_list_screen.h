#pragma once
// The singer wall f_singer_list: the visible singers of the chosen kind, newest first, eight
// framed photos with names per page. A digit shows that singer's songs in the song list.

#include "screen.h"
#include "screen_labels.h"

#include <QCache>
#include <QImage>
#include <QSize>
#include <QString>

class QLabel;

namespace room {

// Singer photos read from the data folder, scaled down to fit their slot, kept by path,
// modification time and slot size so that paging back and forth reads no file twice.
class SingerPhotos {
public:
    explicit SingerPhotos(int maxKilobytes = 48 * 1024) : cache_(maxKilobytes) {}
    // The picture at `path`, scaled down (proportions kept) when larger than `slot`; a null
    // image when it is missing or unreadable.
    QImage photo(const QString &path, QSize slot);
    int cached() const { return cache_.count(); }

private:
    QCache<QString, QImage> cache_;
};

class SingerListScreen : public Screen {
    Q_OBJECT
public:
    SingerListScreen(Room &room, QWidget *canvas);

    // Fills the eight slots with page `page` of the chosen kind's visible singers.
    void program(int page);

    int page() const { return page_; }
    int pageCount() const { return page_count_; }
    // The file a singer picture is read from: `picfile` inside <data folder>/pic; empty when
    // the name is empty or would lead outside that folder.
    static QString photoPath(const QString &dataFolder, const QString &picfile);

protected:
    void load() override;
    void activate() override;
    void keyDown(int code) override;
    QRect osdPlace() const override { return kListTitleOsdPlace; }

private:
    void clearSlots();
    void showPhoto(int slot, const QString &picfile);

    // The screen object's state: kept when the screen is unloaded.
    int page_ = 1;
    int page_count_ = 0;
    SingerPhotos photos_;
};

} // namespace room
