#pragma once
// The score of the song just sung, shown over the next song's start: the score 0..100 large
// with its word and the song's title, or why the song has no score. It stays kShowMs and goes
// by itself; it never holds up the next song (it is only a picture over the video). It lies in
// the upper band the pitch strip uses (clear of the lyrics in the lower third and of the
// on-screen display's corner); while it shows, coveringChanged(true) tells the strip to yield.
// It takes neither keys nor the mouse.
//
//   auto *banner = new ScoreBanner(playScreen->video());
//   connect(banner, &ScoreBanner::coveringChanged, strip, &PitchStrip::setCovered);
//   banner->show(score, title);

#include "singing/live_types.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;

namespace room {

class ScoreBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 5000;

    // A child of `video` (PlayScreen::video()), hidden until a score comes.
    explicit ScoreBanner(QWidget *video);

    // Shows `score` of the song `title` for kShowMs (a score shown before replaces it).
    void show(const singing::SongScore &score, const QString &title);

    // What the banner says now (empty while it is not shown): for tests and pictures.
    QString scoreText() const { return shown_ ? score_text_ : QString(); }
    QString wordText() const { return shown_ ? word_ : QString(); }
    QString titleText() const { return shown_ ? title_ : QString(); }
    bool isShowing() const { return shown_; }
    // The video came to the front or went, or the window changed: the banner takes its place.
    void arrange();

signals:
    void coveringChanged(bool covering);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void end();

    QPointer<QTimer> timer_;
    QString score_text_; // the score's digits, or empty when there is none
    QString word_;       // the score's word, or the reason for no score
    QString title_;
    bool shown_ = false;
};

} // namespace room
