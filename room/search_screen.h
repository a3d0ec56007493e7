#pragma once
// The pinyin-initial entry screen f_search: the guest types the initials of a song title
// (song search, list_mode 2) or of a singer's name (singer search, list_mode 4) with the
// digit keys, three letter pages of nine keys each, and Enter shows the song list.

#include "screen.h"

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

class QLabel;

namespace room {

class SearchScreen : public Screen {
    Q_OBJECT
public:
    SearchScreen(Room &room, QWidget *canvas);

    // The letter key `digit` (1..9) gives on letter page `page` (1..3); a null QChar when the
    // key has no letter there (key 9 of page 3).
    static QChar letterFor(int page, int digit);
    // The installation's picture of a letter page, by bare file name in the working folder.
    static QString pictureFile(bool songSearch, int page);

    int letterPage() const { return letter_page_; }
    // Whether the page shows the installation's picture (false: the drawn page stands in).
    bool showsInstalledPicture() const { return !picture_.isNull(); }
    // Around the installation's picture too: the drawn page of the same letters.
    QString backdropName() const override { return drawn_page_; }
    // Between the title and the writing box, above the prompt.
    QRect osdPlace() const override;

protected:
    void load() override;
    void activate() override;
    void keyDown(int code) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool isSongSearch() const;
    void show_letter_page(int page);
    void add_letter(int digit);
    void enter();
    void leave();

    int letter_page_ = 1;
    QPointer<QLabel> label_abc_;
    QImage picture_; // the installation's letter page; null when it could not be read
    QString drawn_page_; // the drawn picture of the letter page shown
    QSet<QString> reported_; // unreadable pictures already logged (once per run each)
};

} // namespace room
