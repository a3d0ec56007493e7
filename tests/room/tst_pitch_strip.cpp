// What the guests see of their singing. The pitch strip drawn (the offscreen widget grabbed):
// the melody's notes as bars ahead of the now line, scrolling left as the song goes on; the
// singer's pitch as a trace behind it, lit on the note, grey off it, drawn in the octave of the
// melody's note and moved with the room's key. In a whole room: the strip shows only with a
// melody, a working microphone and its switch on (key P, named by the on-screen display), lies
// clear of the display's corner and of the lower third where the lyrics are, and takes no keys;
// the score banner shows over the next song's start without holding it up, keeps the score,
// and goes after its time, the strip coming back.

#include "room_fixture.h"

#include "room/osd.h"
#include "room/pitch_strip.h"
#include "room/play_screen.h"
#include "room/score_banner.h"

#include "catalogue/score_store.h"
#include "playback/video_view.h"
#include "singing/melody.h"

#include <QSignalSpy>
#include <QTimer>

#include <functional>

namespace {

constexpr int kPlayTimeout = 20000;

// A melody of 8 s: silence, then C4 (6000) from 1 to 2 s, E4 (6400) from 2 to 3 s, G4 (6700)
// from 3 to 4 s, C4 from 4 to 6 s, each note with a ±30 cent vibrato.
singing::Melody testMelody() {
    std::vector<std::int16_t> frames(800, singing::Melody::kNoVoice);
    const auto note = [&](double from, double to, int cents) {
        for (int i = int(from * 100); i < int(to * 100); ++i)
            frames[size_t(i)] = std::int16_t(cents + (i % 8 < 4 ? 30 : -30));
    };
    note(1, 2, 6000);
    note(2, 3, 6400);
    note(3, 4, 6700);
    note(4, 6, 6000);
    return singing::Melody(std::move(frames));
}

// The singer heard every 10 ms from `from` to `to` seconds at `cents`.
QVector<singing::HeardFrame> heard(double from, double to, int cents, bool onNote) {
    QVector<singing::HeardFrame> frames;
    for (int i = int(from * 100); i < int(to * 100); ++i)
        frames.append({i / 100.0, std::int16_t(cents), onNote});
    return frames;
}

enum class Ink { Note, Lit, Unlit };

bool isInk(QRgb pixel, Ink ink) {
    const QColor c(pixel);
    switch (ink) {
    case Ink::Note: // #3f8cff, bright ahead of the line
        return c.blue() > 200 && c.red() < 110 && c.green() > 100 && c.green() < 180;
    case Ink::Lit: // #ffd23c
        return c.red() > 220 && c.green() > 170 && c.blue() < 110;
    case Ink::Unlit: // #b4b4be
        return c.red() > 140 && c.red() < 200 && std::abs(c.red() - c.green()) < 12 && c.blue() - c.red() < 25 &&
               c.blue() >= c.red();
    }
    return false;
}

// Where `ink` lies in columns x0..x1 of `image`, inside the strip's edge: its pixel count,
// mean row and its leftmost and rightmost columns.
struct Found {
    int count = 0;
    double row = -1;
    int left = -1;
    int right = -1;
};
Found find(const QImage &image, Ink ink, int x0, int x1) {
    Found found;
    double rows = 0;
    const int edge = image.height() / 12;
    for (int x = std::max(0, x0); x <= std::min(image.width() - 1, x1); ++x)
        for (int y = edge; y < image.height() - edge; ++y)
            if (isInk(image.pixel(x, y), ink)) {
                ++found.count;
                rows += y;
                if (found.left < 0 || x < found.left)
                    found.left = x;
                found.right = std::max(found.right, x);
            }
    if (found.count)
        found.row = rows / found.count;
    return found;
}

// The column of the song's time `seconds` in a strip of `size` showing `position`: the strip
// draws between margins of 9 % of its height, the now line after kPastSeconds of its span.
struct Timeline {
    double position;
    QSize size;
    int x(double seconds) const {
        const double margin = size.height() * 0.09;
        const double span = room::PitchStrip::kPastSeconds + room::PitchStrip::kAheadSeconds;
        return int(margin + (size.width() - 2 * margin) * (room::PitchStrip::kPastSeconds + seconds - position) / span);
    }
};

QRect lowerThird(const QWidget &window) { return {0, window.height() * 2 / 3, window.width(), window.height() / 3}; }

// The room with song A playing (B waiting when `queueB`) and the video in front.
void startPlaying(RoomFixture &fx, bool queueB) {
    fx.startPlayingAB(queueB);
    fx.press(Qt::Key_T);
}

} // namespace

class PitchStripTest : public QObject {
    Q_OBJECT
private slots:
    void traceIsLitOnTheNoteInItsOctaveAndMovesWithTheKey_data();
    void traceIsLitOnTheNoteInItsOctaveAndMovesWithTheKey();
    void notesScrollLeftAsTheSongGoesOn();
    void stripShowsOnlyWithMelodyMicrophoneAndSwitch_data();
    void stripShowsOnlyWithMelodyMicrophoneAndSwitch();
    void keyPSwitchesTheStripAndTheDisplaySaysSo();
    void stripAndBannerKeepClearOfTheDisplayAndTheLyrics_data();
    void stripAndBannerKeepClearOfTheDisplayAndTheLyrics();
    void scoreShowsOverTheNextSongAndGoes_data();
    void scoreShowsOverTheNextSongAndGoes();
};

void PitchStripTest::traceIsLitOnTheNoteInItsOctaveAndMovesWithTheKey_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("sung"); // the singer from 1 to 2 s, on C4 (with the key): lit
    QTest::newRow("in tune") << 0 << 6000;
    QTest::newRow("an octave down") << 0 << 4800;
    QTest::newRow("two octaves up") << 0 << 8400;
    QTest::newRow("key +2, sung two semitones up") << 2 << 6200;
    QTest::newRow("key -3, sung three semitones down an octave below") << -3 << 4500;
}

// The strip over a 1067 x 600 window (a 1080p television as the room scales it) at 3 s into
// the song: the singer on the note from 1 to 2 s, 200 cents under E4 from 2 to 3 s.
void PitchStripTest::traceIsLitOnTheNoteInItsOctaveAndMovesWithTheKey() {
    QFETCH(int, key);
    QFETCH(int, sung);
    QWidget video; // black, as the video is between frames
    video.setPalette(QPalette(Qt::black));
    video.setAutoFillBackground(true);
    video.resize(1067, 600);
    room::PitchStrip strip(&video, [] { return 3.0; });
    const singing::Melody melody = testMelody();
    strip.setMelody(&melody);
    QCOMPARE(strip.notes().size(), size_t(4));
    strip.setKey(key);
    strip.setMicrophoneOn(true);
    strip.addHeard(heard(1.0, 2.0, sung, true));
    strip.addHeard(heard(2.0, 3.0, 6200 + key * 100, false));
    strip.addHeard(heard(3.0, 3.5, 6700 + key * 100, true)); // not yet sung: never drawn ahead of the line
    QVERIFY(strip.wanted());
    video.show();
    QVERIFY(strip.isVisible());
    const QImage image = strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const Timeline at{3.0, image.size()};

    // The bars ahead: C4 from 4 to 6 s below G4 from 3 to 4 s.
    const Found c4 = find(image, Ink::Note, at.x(4.2), at.x(4.8));
    const Found g4 = find(image, Ink::Note, at.x(3.2), at.x(3.8));
    QVERIFY2(c4.count > 100 && g4.count > 100, qPrintable(QStringLiteral("%1 and %2 note pixels").arg(c4.count).arg(g4.count)));
    QVERIFY(g4.row < c4.row - 10);
    const double semitone = (c4.row - g4.row) / 7; // rows per 100 cents

    // On the note, in any octave: lit, on C4's row (the trace is as thick as the bar, nearly).
    const Found lit = find(image, Ink::Lit, at.x(1.2), at.x(1.8));
    QVERIFY2(lit.count > 100, qPrintable(QStringLiteral("%1 lit pixels").arg(lit.count)));
    QVERIFY2(std::abs(lit.row - c4.row) < semitone * 0.5,
             qPrintable(QStringLiteral("lit trace at row %1, C4 at %2").arg(lit.row).arg(c4.row)));
    QCOMPARE(find(image, Ink::Unlit, at.x(1.2), at.x(1.8)).count, 0);
    // Off the note: grey, two semitones above C4 (200 cents under E4).
    const Found off = find(image, Ink::Unlit, at.x(2.2), at.x(2.8));
    QVERIFY2(off.count > 100, qPrintable(QStringLiteral("%1 grey pixels").arg(off.count)));
    QVERIFY2(std::abs(off.row - (c4.row - 2 * semitone)) < semitone * 0.5,
             qPrintable(QStringLiteral("grey trace at row %1, C4 at %2, %3 rows a semitone").arg(off.row).arg(c4.row).arg(semitone)));
    QCOMPARE(find(image, Ink::Lit, at.x(2.2), at.x(2.8)).count, 0);
    // Nothing of the singer ahead of the now line.
    QCOMPARE(find(image, Ink::Lit, at.x(3.15), image.width()).count, 0);
}

void PitchStripTest::notesScrollLeftAsTheSongGoesOn() {
    QWidget video;
    video.setPalette(QPalette(Qt::black));
    video.setAutoFillBackground(true);
    video.resize(800, 600);
    double position = 3.0;
    room::PitchStrip strip(&video, [&position] { return position; });
    const singing::Melody melody = testMelody();
    strip.setMelody(&melody);
    strip.setMicrophoneOn(true);
    video.show();
    const auto lastNoteEnd = [&] { // the right end of the last bar (C4 ends at 6 s)
        const QImage image = strip.grab().toImage().convertToFormat(QImage::Format_RGB32);
        return find(image, Ink::Note, 0, image.width()).right;
    };
    const Timeline at{3.0, strip.size()};
    const int before = lastNoteEnd();
    QVERIFY2(std::abs(before - at.x(6.0)) <= 2, qPrintable(QStringLiteral("%1, not %2").arg(before).arg(at.x(6.0))));
    position = 3.5;
    const int after = lastNoteEnd();
    QVERIFY2(std::abs(after - at.x(5.5)) <= 2, qPrintable(QStringLiteral("%1, not %2").arg(after).arg(at.x(5.5))));
}

void PitchStripTest::stripShowsOnlyWithMelodyMicrophoneAndSwitch_data() {
    QTest::addColumn<bool>("melody");
    QTest::addColumn<bool>("voiced"); // the melody has a voice somewhere
    QTest::addColumn<bool>("microphone");
    QTest::addColumn<bool>("switchedOn");
    QTest::addColumn<bool>("shown");
    QTest::newRow("everything") << true << true << true << true << true;
    QTest::newRow("no melody") << false << false << true << true << false;
    QTest::newRow("a melody without a voice") << true << false << true << true << false;
    QTest::newRow("no microphone") << true << true << false << true << false;
    QTest::newRow("switched off") << true << true << true << false << false;
}

void PitchStripTest::stripShowsOnlyWithMelodyMicrophoneAndSwitch() {
    QFETCH(bool, melody);
    QFETCH(bool, voiced);
    QFETCH(bool, microphone);
    QFETCH(bool, switchedOn);
    QFETCH(bool, shown);
    RoomFixture fx;
    startPlaying(fx, false);
    room::PitchStrip *strip = fx.room->pitchStrip();
    QVERIFY(strip);
    QCOMPARE(strip->parentWidget(), fx.room->playScreen()->video());
    const singing::Melody song = voiced ? testMelody() : singing::Melody(std::vector<std::int16_t>(800, 0));
    strip->setMelody(melody ? &song : nullptr);
    strip->setMicrophoneOn(microphone);
    fx.room->switchPitchStrip(switchedOn);
    QCOMPARE(strip->isVisible(), shown);
    QCOMPARE(strip->findChild<QTimer *>(QStringLiteral("Timer_pitch_strip"))->isActive(), shown);
    strip->setMelody(nullptr); // the song ended
    QVERIFY(strip->isHidden());
}

// The strip follows the key keys; key P switches it, over the video and over the menus.
void PitchStripTest::keyPSwitchesTheStripAndTheDisplaySaysSo() {
    RoomFixture fx;
    startPlaying(fx, false);
    room::PitchStrip *strip = fx.room->pitchStrip();
    const singing::Melody song = testMelody();
    strip->setMelody(&song);
    strip->setMicrophoneOn(true);
    QVERIFY(strip->isVisible());
    fx.press({Qt::Key_F8, Qt::Key_F8, Qt::Key_F8, Qt::Key_F7}); // the notes move with the key
    QCOMPARE(strip->key(), 2);
    fx.press(Qt::Key_P);
    QVERIFY(!fx.room->pitchStripOn());
    QVERIFY(strip->isHidden());
    QCOMPARE(fx.room->osd()->actText(), QStringLiteral("音高线 关"));
    fx.press(Qt::Key_T); // the menus in front: P works there too
    fx.press(Qt::Key_P);
    QVERIFY(fx.room->pitchStripOn());
    QCOMPARE(fx.room->osd()->actText(), QStringLiteral("音高线 开"));
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
    fx.press(Qt::Key_T);
    QVERIFY(strip->isVisible());
    QVERIFY(strip->testAttribute(Qt::WA_TransparentForMouseEvents));
    QCOMPARE(strip->focusPolicy(), Qt::NoFocus);
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));
}

void PitchStripTest::stripAndBannerKeepClearOfTheDisplayAndTheLyrics_data() {
    QTest::addColumn<QSize>("window");
    QTest::newRow("800 x 600") << QSize(800, 600);
    QTest::newRow("1920 x 1080 as the room scales it") << QSize(1067, 600);
    QTest::newRow("a 5:4 display") << QSize(800, 640);
}

void PitchStripTest::stripAndBannerKeepClearOfTheDisplayAndTheLyrics() {
    QFETCH(QSize, window);
    RoomFixture fx;
    startPlaying(fx, true);
    fx.window->resize(window);
    room::PitchStrip *strip = fx.room->pitchStrip();
    const singing::Melody song = testMelody();
    strip->setMelody(&song);
    strip->setMicrophoneOn(true);
    fx.press(Qt::Key_Up); // the display's act panel; the next song's band shows too (a short song)
    room::Osd *osd = fx.room->osd();
    QTRY_VERIFY_WITH_TIMEOUT(!osd->nextSongText().isEmpty(), kPlayTimeout);
    fx.press(Qt::Key_Up);
    QVERIFY(!osd->actText().isEmpty());
    QTRY_VERIFY(strip->isVisible() && strip->geometry() == room::PitchStrip::upperBand(*strip->parentWidget()));
    const auto inWindow = [&](const QWidget *widget) {
        return QRect(widget->mapTo(fx.window.get(), QPoint(0, 0)), widget->size());
    };
    QRect shown = inWindow(strip);
    fx.room->songScored(1, QStringLiteral("A"), {87, QStringLiteral("很棒"), {}});
    QRect banner = inWindow(fx.room->scoreBanner());
    QVERIFY(fx.room->scoreBanner()->isVisible());
    QCOMPARE(banner, shown);
    // The score came while the menus were in front: the video brings it back in its place.
    fx.press(Qt::Key_T);
    fx.room->songScored(1, QStringLiteral("A"), {88, QStringLiteral("很棒"), {}});
    fx.press(Qt::Key_T);
    banner = inWindow(fx.room->scoreBanner());
    QCOMPARE(banner, shown);
    shown = inWindow(strip);
    for (const QRect &box : {shown, banner}) {
        QVERIFY2(fx.window->rect().contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        QVERIFY(!box.intersects(osd->geometry()));
        QVERIFY(!box.intersects(osd->actPanelRect()));
        QVERIFY(!box.intersects(osd->nextSongRect()));
        QVERIFY(!box.intersects(lowerThird(*fx.window)));
        QVERIFY(box.height() >= window.height() / 5); // read from a sofa
        QVERIFY(box.width() >= window.width() / 2);
    }
}

void PitchStripTest::scoreShowsOverTheNextSongAndGoes_data() {
    QTest::addColumn<std::optional<int>>("score");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");   // the banner's big text
    QTest::addColumn<QString>("saying");  // and its word, or the reason
    QTest::newRow("scored") << std::optional<int>(87) << "很棒" << "" << "87" << "很棒";
    QTest::newRow("not scored") << std::optional<int>() << "" << "原唱开着，不评分" << "" << "原唱开着，不评分";
}

void PitchStripTest::scoreShowsOverTheNextSongAndGoes() {
    QFETCH(std::optional<int>, score);
    QFETCH(QString, word);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    QFETCH(QString, saying);
    RoomFixture fx;
    startPlaying(fx, true);
    room::PitchStrip *strip = fx.room->pitchStrip();
    const singing::Melody song = testMelody();
    strip->setMelody(&song);
    strip->setMicrophoneOn(true);
    room::ScoreBanner *banner = fx.room->scoreBanner();
    QSignalSpy ended(banner->findChild<QTimer *>(QStringLiteral("Timer_score_banner")), &QTimer::timeout);

    // Song A ends (skipped here) and its score comes as B starts.
    const qint64 a = fx.db->scalar(QStringLiteral("select s_id from song where s_name = 'A'")).toLongLong();
    fx.press(Qt::Key_F3);
    fx.room->songScored(a, QStringLiteral("A"), {score, word, reason});
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->scoreText(), shown);
    QCOMPARE(banner->wordText(), saying);
    QCOMPARE(banner->titleText(), QStringLiteral("A"));
    QVERIFY(strip->isHidden()); // the banner has its place
    QTRY_VERIFY_WITH_TIMEOUT(fx.room->playScreen()->isPlayingSong() && fx.room->playScreen()->songName() == QStringLiteral("B"),
                             kPlayTimeout);
    QVERIFY(banner->isShowing()); // B did not wait for it
    QVERIFY(ended.isEmpty());
    QCOMPARE(fx.focusedName(), QStringLiteral("f_main"));

    QVERIFY(ended.wait(room::ScoreBanner::kShowMs * 4));
    QVERIFY(banner->isHidden());
    QCOMPARE(banner->scoreText(), QString());
    QVERIFY(strip->isVisible()); // back in its place

    const auto kept = fx.room->scores().groupScores(fx.room->catalogue().room());
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept.front().song_id, a);
    QCOMPARE(kept.front().title, QStringLiteral("A"));
    QCOMPARE(kept.front().score, score);
    QCOMPARE(kept.front().reason, reason);
}

QTEST_MAIN(PitchStripTest)
#include "tst_pitch_strip.moc"
