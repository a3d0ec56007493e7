// Atmosphere sounds in a whole room: F9-F12 and the phone page's button play their sound over a
// playing song (the test media's 440 Hz tone) without pausing or changing the song's sound, and
// over silence before any song, at the room's volume; the on-screen display names the sound;
// the phone's presses share the page's rate limit.

#include "phone/phone_client.h"
#include "room_fixture.h"

#include "room/osd.h"
#include "room/play_screen.h"

#include "playback/atmosphere.h"

using Audio = playback::EngineOptions::Audio;
using playback::Atmosphere;
using Sound = Atmosphere::Sound;
// Registers Sound with Qt's meta-type system, so data rows can carry it through
// QTest::addColumn<Sound> and QFETCH.
Q_DECLARE_METATYPE(Atmosphere::Sound)

namespace {
// Shared by every wait for audio to start, end or reach a level. The QTRY macros turn the event
// loop while they poll, so playback keeps running during the wait.
constexpr int kPlayTimeout = 20000;

// Starts the room with the atmosphere on the sound tap, and `vcd.dat` (440 Hz on the vocal
// side) playing when `withSong`.
void startRoom(RoomFixture &fx, Atmosphere &atmosphere, bool withSong) {
    // The song is added before the room starts and is ordered only when `withSong` is set, so the
    // silent case has a catalogue but an empty queue.
    const qint64 song = fx.addSong(QStringLiteral("歌"));
    fx.start();
    fx.room->setAtmosphere(&atmosphere);
    fx.press(Qt::Key_Return);
    if (withSong) {
        fx.room->catalogue().orderSong(song);
        // orderSong puts it in the queue and songOrdered starts it at once, as in the queue tests.
        fx.room->songOrdered(song);
        // Waits until the 440 Hz tone dominates and more than half a second has played, so the
        // later comparisons measure a running song rather than its start.
        QTRY_VERIFY_WITH_TIMEOUT(fx.engine->tone_power(440) > 0.9 && fx.engine->sound_seconds() > 0.5, kPlayTimeout);
    }
    // Waits for the atmosphere's own tap to have run for 0.3 s, so its level readings measure a
    // live stream even when no song plays.
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_seconds() > 0.3, kPlayTimeout);
}
} // namespace

class RoomAtmosphereTest : public QObject {
    Q_OBJECT
private slots:
    void keysPlayTheirSoundOverTheSong_data();
    void keysPlayTheirSoundOverTheSong();
    void aSoundPlaysOverSilenceBeforeAnySong();
    void theSoundFollowsTheRoomsVolume();
    void thePhonesButtonPlaysTheSound_data();
    void thePhonesButtonPlaysTheSound();
    void thePhonesPressesShareTheRateLimit();
};

void RoomAtmosphereTest::keysPlayTheirSoundOverTheSong_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Sound>("sound");
    QTest::addColumn<QString>("shown");
    QTest::newRow("F9 applause") << int(Qt::Key_F9) << Sound::Applause << QStringLiteral("掌声");
    QTest::newRow("F10 cheering") << int(Qt::Key_F10) << Sound::Cheering << QStringLiteral("欢呼");
    QTest::newRow("F11 whistle") << int(Qt::Key_F11) << Sound::Whistle << QStringLiteral("口哨");
    QTest::newRow("F12 boos") << int(Qt::Key_F12) << Sound::Boos << QStringLiteral("倒彩");
}

void RoomAtmosphereTest::keysPlayTheirSoundOverTheSong() {
    QFETCH(int, key);
    QFETCH(Sound, sound);
    QFETCH(QString, shown);
    RoomFixture fx(Audio::Tap);
    Atmosphere atmosphere(Audio::Tap, fx.folder());
    startRoom(fx, atmosphere, true);
    // Level and position are taken before the key as a baseline. Afterwards the position must have
    // moved on and the level must stay within 0.5 of this value.
    const double songLevel = fx.engine->sound_level(200);
    const double songSecondsBefore = fx.engine->sound_seconds();

    fx.press(Qt::Key(key));
    // Right after one key, exactly one sound is in progress, and it is the sound that row expects.
    QCOMPARE(atmosphere.playing(), std::vector<Sound>{sound});
    QCOMPARE(fx.room->osd()->actText(), shown);
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_level(100) > -45, kPlayTimeout);
    // The song goes on as it was: running, its tone alone at its level.
    QCOMPARE(fx.engine->read_state(), 2);
    QVERIFY(!fx.engine->paused());
    QVERIFY(fx.engine->sound_seconds() > songSecondsBefore);
    QVERIFY(fx.engine->tone_power(440) > 0.9);
    // A level unchanged within 0.5 shows that the sound is neither mixed into the song's tap nor
    // lowers it.
    QVERIFY(std::fabs(fx.engine->sound_level(200) - songLevel) < 0.5);
    // The sound ends by itself, and the tone is checked again after it has finished.
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.playing().empty(), kPlayTimeout);
    QVERIFY(fx.engine->tone_power(440) > 0.9);
    QVERIFY(fx.notifier.messages.isEmpty());
}

void RoomAtmosphereTest::aSoundPlaysOverSilenceBeforeAnySong() {
    RoomFixture fx(Audio::Tap);
    Atmosphere atmosphere(Audio::Tap, fx.folder());
    startRoom(fx, atmosphere, false);
    // -1 is the state before any song. The key must leave it unchanged.
    QCOMPARE(fx.engine->play_state(), -1);
    fx.press(Qt::Key_F9);
    QCOMPARE(fx.room->osd()->actText(), QStringLiteral("掌声"));
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_level(100) > -45, kPlayTimeout);
    QCOMPARE(fx.engine->play_state(), -1); // no song was started by it
    // Three keys pressed in a row leave all three sounds playing together, and the on-screen
    // display names only the last one pressed.
    fx.press({Qt::Key_F10, Qt::Key_F11, Qt::Key_F12});
    QCOMPARE(atmosphere.playing(), (std::vector<Sound>{Sound::Cheering, Sound::Whistle, Sound::Boos}));
    QCOMPARE(fx.room->osd()->actText(), QStringLiteral("倒彩"));
}

void RoomAtmosphereTest::theSoundFollowsTheRoomsVolume() {
    RoomFixture fx(Audio::Tap);
    Atmosphere atmosphere(Audio::Tap, fx.folder());
    startRoom(fx, atmosphere, true);
    fx.engine->set_volume(-10000); // the room turned all the way down
    fx.press(Qt::Key_F9);
    QCOMPARE(atmosphere.playing(), std::vector<Sound>{Sound::Applause});
    const double pressed = atmosphere.sound_seconds();
    QTRY_VERIFY_WITH_TIMEOUT(atmosphere.sound_seconds() > pressed + 0.5, kPlayTimeout);
    // The sound keeps running (its seconds grow by 0.5) but stays far below audible, so it follows
    // the room's volume rather than playing at its own.
    QVERIFY(atmosphere.sound_level(400) < -100);
}

void RoomAtmosphereTest::thePhonesButtonPlaysTheSound_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("shown"); // empty: nothing played
    QTest::newRow("boos") << QByteArray(R"({"sound":"boos"})") << 200 << QStringLiteral("倒彩");
    QTest::newRow("applause") << QByteArray(R"({"sound":"applause"})") << 200 << QStringLiteral("掌声");
    // A name shaped like a path is refused with 400, like any other name outside the known sounds.
    QTest::newRow("an unknown sound") << QByteArray(R"({"sound":"../boos"})") << 400 << QString();
    QTest::newRow("a number") << QByteArray(R"({"sound":1})") << 400 << QString();
    QTest::newRow("not JSON") << QByteArray("boos") << 400 << QString();
}

void RoomAtmosphereTest::thePhonesButtonPlaysTheSound() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, shown);
    PhoneRoom phone;
    phone.start();
    Atmosphere atmosphere(Audio::Null, phone.fx.folder());
    phone.fx.room->setAtmosphere(&atmosphere);
    const PhoneAnswer answer = phone.post(QStringLiteral("api/cheer"), body);
    QCOMPARE(answer.status, status);
    // An empty `shown` means the request must have started nothing.
    QCOMPARE(atmosphere.playing().size(), size_t(shown.isEmpty() ? 0 : 1));
    QCOMPARE(phone.fx.room->osd()->actText(), shown);
    if (status == 200)
        QCOMPARE(Atmosphere::sound_named(answer.json().value(QStringLiteral("sound")).toString()), atmosphere.playing().front());
    // A GET on the same path gets 405, so only a POST can play a sound.
    QCOMPARE(phone.get(QStringLiteral("api/cheer")).status, 405);
}

void RoomAtmosphereTest::thePhonesPressesShareTheRateLimit() {
    PhoneRoom phone;
    // The limiter allows three requests. The first is a queue GET, so only two cheers pass and the
    // third gets 429, which shows that page reads and cheer presses draw on one budget.
    phone.start(phone::RateLimiter::Limits{3, 0.001, 1024});
    Atmosphere atmosphere(Audio::Null, phone.fx.folder());
    phone.fx.room->setAtmosphere(&atmosphere);
    QCOMPARE(phone.get(QStringLiteral("api/queue")).status, 200);
    QCOMPARE(phone.post(QStringLiteral("api/cheer"), R"({"sound":"whistle"})").status, 200);
    QCOMPARE(phone.post(QStringLiteral("api/cheer"), R"({"sound":"whistle"})").status, 200);
    QCOMPARE(phone.post(QStringLiteral("api/cheer"), R"({"sound":"whistle"})").status, 429);
    // Only the two accepted presses play; the refused one starts nothing.
    QCOMPARE(atmosphere.playing().size(), size_t(2));
}

QTEST_MAIN(RoomAtmosphereTest)
#include "tst_room_atmosphere.moc"
