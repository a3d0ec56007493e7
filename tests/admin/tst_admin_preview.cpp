// The song window's preview player and the full-screen preview on the real engine and the
// test media: kinds, channel choice by measured tone, pause, seeking, volume, open errors,
// and the video moving to full screen and back. Also the preview's arithmetic as tables.
#include "admin_fixture.h"
#include "slow_share.h"

#include "admin/fullscreen_preview.h"
#include "admin/preview_player.h"
#include "admin/preview_rules.h"
#include "admin/song_form.h"

#include "playback/video_view.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>

namespace {

// Sets the engine's audio to Tap instead of the fixture's default Null; hears() reads tone_power
// from an engine set up this way.
playback::EngineOptions tappedSound() {
    playback::EngineOptions options;
    options.audio = playback::EngineOptions::Audio::Tap;
    return options;
}

// Milliseconds a test waits for a file to open, advance, show frames or be heard before it fails.
constexpr int kPlaybackWait = 20000;

// The song window on a fresh installation with `fixture` in its file field. PREVIEW ends the
// test function when the installation could not be set up.
struct Preview {
    // When the installation fails, the constructor returns with form still empty, and PREVIEW ends
    // the test before any member that reads form runs. The media is copied into the data folder
    // before its relative path goes into Text_file.
    explicit Preview(const QString &fixture) : fx(tappedSound()) {
        if (!fx.ready())
            return;
        form = std::make_unique<admin::SongForm>(fx.context());
        fx.copyMedia(fixture, QStringLiteral("songs/") + fixture);
        text(QStringLiteral("Text_file"))->setText(QStringLiteral("songs/") + fixture);
    }
    QLineEdit *text(const QString &name) { return child<QLineEdit>(form.get(), name); }
    QScrollBar *bar(const QString &name) { return child<QScrollBar>(form.get(), name); }
    QString caption() { return child<QPushButton>(form.get(), QStringLiteral("Command_pause"))->text(); }
    admin::PreviewPlayer &player() { return form->preview(); }
    playback::Engine &engine() { return fx.context().engine; }
    // A channel counts as heard when the wanted tone's power is above 0.8 and the other tone's is
    // below 0.05. The tests use 880 for the vocal channel and 440 for the music one.
    bool hears(double tone, double other) { return engine().tone_power(tone) > 0.8 && engine().tone_power(other) < 0.05; }
    // Opens the file in the field and waits until it plays or its failure is reported.
    bool open() {
        player().Command_open_Click();
        // Waits on opening() rather than a fixed delay, because opening goes on while the event
        // loop turns. If it has not ended within kPlaybackWait, the state check below decides.
        QTest::qWaitFor([this] { return !player().opening(); }, kPlaybackWait);
        // Succeeds only when no message was recorded and play_state is 2, the playing state.
        return fx.messages().isEmpty() && player().play_state() == 2;
    }

    AdminFixture fx;
    std::unique_ptr<admin::SongForm> form;
};
#define PREVIEW(name, fixture)                                                                                         \
    Preview name(fixture);                                                                                             \
    if (!name.fx.ready())                                                                                              \
        return;

// The slider's whole seconds: the nearest, halves to the even one.
int wholeSeconds(double seconds) { return int(std::nearbyint(seconds)); }

} // namespace

// The table tests of pure arithmetic come first: the fit, the position scale and the volume field.
// The tests after them open the test media on the real engine, through Preview or a bare
// AdminFixture.
class PreviewTest : public QObject {
    Q_OBJECT
private slots:
    void fitRule_data() {
        QTest::addColumn<QSize>("video");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::addColumn<QSize>("boxAfter");
        // 352 x 288 is relatively taller than 200 x 150, so the height fills the box: 150 * 352 /
        // 288 = 183.3, giving 183 x 150.
        QTest::newRow("VideoCD in the box") << QSize(352, 288) << QSize(200, 150) << QSize(183, 150) << QSize(183, 150);
        // 720 x 480 is relatively wider, so the width fills the box: 200 * 480 / 720 = 133.3,
        // giving 200 x 133. In each row the box shrinks to the fitted video.
        QTest::newRow("wide video in the box") << QSize(720, 480) << QSize(200, 150) << QSize(200, 133) << QSize(200, 133);
        // 150 * 732 / 600 = 183 exactly, so a box already shrunk to 183 x 150 keeps its size.
        QTest::newRow("back from full screen") << QSize(732, 600) << QSize(183, 150) << QSize(183, 150) << QSize(183, 150);
    }
    void fitRule() {
        QFETCH(QSize, video);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QFETCH(QSize, boxAfter);
        const admin::Fit fit = admin::fitVideo(video, box);
        QCOMPARE(fit.video, fitted);
        QCOMPARE(fit.box, boxAfter);
    }

    void positionScaleKeepsLongFilesInRange_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("perStep");
        QTest::addColumn<int>("maximum");
        QTest::newRow("a song") << 245.4 << 1 << 245;
        QTest::newRow("the last whole range") << 32767.0 << 1 << 32767;
        // 40000 steps of one second would exceed the 32767 of the previous row. Two seconds per
        // step give 40000 / 2 = 20000, and a day at three seconds per step gives 86400 / 3 =
        // 28800.
        QTest::newRow("longer") << 40000.0 << 2 << 20000;
        QTest::newRow("a day") << 86400.0 << 3 << 28800;
    }
    void positionScaleKeepsLongFilesInRange() {
        QFETCH(double, duration);
        QFETCH(int, perStep);
        QFETCH(int, maximum);
        const auto scale = admin::PositionScale::forDuration(duration);
        QCOMPARE(scale.seconds_per_step, perStep);
        QCOMPARE(scale.steps(duration), maximum);
        // Every row's step count must stay within kMaxSteps.
        QVERIFY(maximum <= admin::PositionScale::kMaxSteps);
    }

    void volumeFieldIsCheckedOnEveryChange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("slider");
        QTest::newRow("too loud") << "150" << "100" << 100;
        QTest::newRow("negative") << "-5" << "0" << 0;
        QTest::newRow("empty") << "" << "80" << 80;
        QTest::newRow("lone minus") << "-" << "80" << 80;
        QTest::newRow("letters") << "abc" << "80" << 80;
        QTest::newRow("in range") << "42" << "42" << 42;
    }
    void volumeFieldIsCheckedOnEveryChange() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, slider);
        ADMIN_FIXTURE(fx);
        admin::SongForm form(fx.context());
        auto *field = child<QLineEdit>(&form, QStringLiteral("Text_volume"));
        auto *bar = child<QScrollBar>(&form, QStringLiteral("hs_volume"));
        // The field is set to "7" first, so that setting the typed text is a real change and the
        // check runs on every row, the empty one included.
        field->setText(QStringLiteral("7"));
        field->setText(typed);
        // Numbers out of range are clamped to 100 or 0. Text that is not a number (empty, a lone
        // minus or letters) shows 80 in both the field and the slider, as the rows expect.
        QCOMPARE(field->text(), shown);
        QCOMPARE(bar->value(), slider);
        bar->setValue(33); // the field follows the slider
        QCOMPARE(field->text(), QStringLiteral("33"));
    }

    void opensEachKindFittedAndRunning_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("fitted");
        QTest::newRow("VideoCD") << "vcd.dat" << QSize(183, 150);
        QTest::newRow("VideoCD in CDXA sectors") << "vcd_cdxa.dat" << QSize(183, 150);
        // 188 x 150 is what a 720 x 576 picture gives when fitted by height into a box 150 high:
        // 150 * 720 / 576 = 187.5.
        QTest::newRow("MPEG-2 program") << "dvd.vob" << QSize(188, 150);
        QTest::newRow("one audio stream") << "one_audio.vob" << QSize(188, 150);
        QTest::newRow("no audio") << "no_audio.vob" << QSize(188, 150);
    }
    void opensEachKindFittedAndRunning() {
        QFETCH(QString, file);
        QFETCH(QSize, fitted);
        PREVIEW(p, file);
        // The recorded messages are printed when the open fails, so the reason appears in the test
        // log.
        QVERIFY2(p.open(), qPrintable(p.fx.messages().join(QLatin1Char('\n'))));
        QCOMPARE(p.caption(), QStringLiteral("暂停"));
        QCOMPARE(p.fx.context().state.preview_file, p.fx.dataFolder() + QStringLiteral("/songs/") + file);
        // The position slider's maximum is the duration in whole seconds, which is one second per
        // step below 32767 s. Each test medium lasts at least five seconds.
        QCOMPARE(p.bar(QStringLiteral("HS_position"))->maximum(), wholeSeconds(p.engine().duration()));
        QVERIFY(p.bar(QStringLiteral("HS_position"))->maximum() >= 5);
        QCOMPARE(p.bar(QStringLiteral("HS_position"))->value(), 0);
        // Timer_position must be running while the file plays; the slider check below depends on
        // it.
        QVERIFY(child<QTimer>(p.form.get(), QStringLiteral("Timer_position"))->isActive());
        playback::VideoView *view = p.player().videoView();
        // The video view sits at the top left of the player's box with the fitted size, and the
        // box takes that same size.
        QCOMPARE(view->parentWidget(), p.player().box());
        QCOMPARE(view->geometry(), QRect(QPoint(0, 0), fitted));
        QCOMPARE(p.player().box()->size(), fitted);
        // Waits for the first frame the view actually shows, not only for the open to succeed.
        QTRY_VERIFY_WITH_TIMEOUT(view->framesShown() > 0, kPlaybackWait);
        // The slider follows the playing position.
        QTRY_VERIFY_WITH_TIMEOUT(p.bar(QStringLiteral("HS_position"))->value() >= 2, kPlaybackWait);

        p.form->close(); // closing stops the preview
        // A play_state of -1 means nothing is loaded, and after the close the engine holds no
        // graph either.
        QCOMPARE(p.player().play_state(), -1);
        QVERIFY(!p.engine().has_graph());
    }

    void openingAnotherFileStartsItFromZero() {
        PREVIEW(p, QStringLiteral("vcd.dat"));
        QVERIFY(p.open());
        auto *slider = p.bar(QStringLiteral("HS_position"));
        QTRY_VERIFY_WITH_TIMEOUT(slider->value() >= 2, kPlaybackWait);
        p.fx.copyMedia(QStringLiteral("dvd.vob"), QStringLiteral("songs/dvd.vob"));
        p.text(QStringLiteral("Text_file"))->setText(QStringLiteral("songs/dvd.vob"));
        QVERIFY(p.open());
        // The new file starts from zero. The slider is back at 0, the engine position is under 1.5
        // s, and the maximum follows the new file's duration.
        QCOMPARE(slider->value(), 0);
        QCOMPARE(slider->maximum(), wholeSeconds(p.engine().duration()));
        QVERIFY(p.engine().position() < 1.5);
        // The box keeps the size the first file left it: the second video fits into it.
        QCOMPARE(p.player().box()->size(), QSize(183, 146)); // 720 x 576 into 183 x 150: 576 * 183 / 720 = 146.4
    }

    void theEndOfTheFileEndsNothing() {
        PREVIEW(p, QStringLiteral("truncated.vob"));
        QVERIFY(p.open());
        // Waits for completion code 1 from the truncated file. processEvents then lets any queued
        // reaction to it run before the checks below.
        QTRY_COMPARE_WITH_TIMEOUT(p.engine().completion_code(), 1, kPlaybackWait);
        QCoreApplication::processEvents();
        // Reaching the end must leave the preview loaded and running: no message, graph kept,
        // state not -1, timer on and caption unchanged.
        QVERIFY(p.fx.messages().isEmpty());
        QVERIFY(p.engine().has_graph());
        QVERIFY(p.player().play_state() != -1);
        QVERIFY(child<QTimer>(p.form.get(), QStringLiteral("Timer_position"))->isActive());
        QCOMPARE(p.caption(), QStringLiteral("暂停"));
    }

    void channelChoiceIsHeard_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("VideoCD sides") << "vcd.dat";
        QTest::newRow("MPEG-2 streams") << "dvd.vob";
    }
    void channelChoiceIsHeard() {
        QFETCH(QString, file);
        PREVIEW(p, file);
        // Text_sing "1" and Text_music "0" select the channel carrying tone 880 as vocal and tone
        // 440 as music, for the VideoCD sides and the MPEG-2 streams alike.
        p.text(QStringLiteral("Text_sing"))->setText(QStringLiteral("1"));
        p.text(QStringLiteral("Text_music"))->setText(QStringLiteral("0"));
        QVERIFY(p.open());
        QTRY_VERIFY_WITH_TIMEOUT(p.hears(880, 440), kPlaybackWait); // starts on the vocal channel
        // The switch must change what is heard while playing, so the wait is on the measured tones
        // rather than on a state.
        p.player().Command_music_Click();
        QTRY_VERIFY_WITH_TIMEOUT(p.hears(440, 880), kPlaybackWait);
        p.player().Command_change_channel_Click(); // vocal field now "0": heard at once
        QCOMPARE(p.text(QStringLiteral("Text_sing"))->text(), QStringLiteral("0"));
        QCOMPARE(p.text(QStringLiteral("Text_music"))->text(), QStringLiteral("1"));
        // In vocal mode the swapped vocal field "0" now plays tone 440. The second change swaps
        // the fields back, so tone 880 returns without another click.
        p.player().Command_sing_Click();
        QTRY_VERIFY_WITH_TIMEOUT(p.hears(440, 880), kPlaybackWait);
        p.player().Command_change_channel_Click();
        QTRY_VERIFY_WITH_TIMEOUT(p.hears(880, 440), kPlaybackWait);
    }

    void pauseSeekAndVolume() {
        PREVIEW(p, QStringLiteral("vcd.dat"));
        p.text(QStringLiteral("Text_volume"))->setText(QStringLiteral("50"));
        QVERIFY(p.open());
        // The rows expect volume 50 to give -5000, 0 to give -9999 and 100 to give 0 on the
        // engine, applied on each change while the file plays.
        QCOMPARE(p.engine().volume(), -5000);
        p.text(QStringLiteral("Text_volume"))->setText(QStringLiteral("0"));
        QCOMPARE(p.engine().volume(), -9999);
        p.text(QStringLiteral("Text_volume"))->setText(QStringLiteral("100"));
        QCOMPARE(p.engine().volume(), 0);

        // Pausing changes the caption away from the one shown after opening and sets play_state 1.
        p.player().Command_pause_Click();
        QCOMPARE(p.caption(), QStringLiteral("播放"));
        QCOMPARE(p.player().play_state(), 1);
        auto *slider = p.bar(QStringLiteral("HS_position"));
        const double before = p.engine().position();
        slider->setValue(slider->value() + 1); // within 1.5 s of the last tick: no seek
        // A read_state of 1 means the engine stayed paused, and its position moved less than 0.3
        // s.
        QCOMPARE(p.engine().read_state(), 1);
        QVERIFY(qAbs(p.engine().position() - before) < 0.3);

        slider->setValue(4); // a real move seeks and runs, the caption stays
        QTRY_VERIFY_WITH_TIMEOUT(p.engine().position() >= 3.8, kPlaybackWait);
        // After the seek the engine runs (read_state 2) while the caption stays. The next pause
        // click leaves the caption as it is, and the one after restores the caption shown while
        // playing.
        QCOMPARE(p.engine().read_state(), 2);
        QCOMPARE(p.caption(), QStringLiteral("播放"));
        p.player().Command_pause_Click();
        QCOMPARE(p.caption(), QStringLiteral("播放"));
        p.player().Command_pause_Click();
        QCOMPARE(p.caption(), QStringLiteral("暂停"));
    }

    void openErrorsAreReportedAndLeaveNothingLoaded_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // before and after the full path
        QTest::addColumn<QString>("tail");
        const QString missing = QStringLiteral("错误,无法打开文件!可能是文件'");
        const QString missingTail = QStringLiteral("'不存在或已损坏!请输入正确的文件名!");
        const QString broken = QStringLiteral("错误,无法播放文件!可能是文件'");
        const QString brokenTail = QStringLiteral("'格式不正确!请检查文件格式");
        QTest::newRow("missing") << "" << missing << missingTail;
        QTest::newRow("random bytes") << "random.dat" << broken << brokenTail;
        QTest::newRow("text") << "text.dat" << broken << brokenTail;
        QTest::newRow("empty") << "empty.dat" << broken << brokenTail;
    }
    void openErrorsAreReportedAndLeaveNothingLoaded() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        QFETCH(QString, tail);
        PREVIEW(p, QStringLiteral("vcd.dat"));
        QVERIFY(p.open()); // a running preview is stopped first
        // The "missing" row uses nothing.dat, which is never copied, so the data folder has no
        // such file. The other rows copy their media under their own name at the top of the data
        // folder.
        const QString name = file.isEmpty() ? QStringLiteral("nothing.dat") : file;
        if (!file.isEmpty())
            p.fx.copyMedia(file, name);
        p.text(QStringLiteral("Text_file"))->setText(name);
        p.player().Command_open_Click();
        // Exactly one message is expected: the prefix, the full path inside the data folder, then
        // the tail.
        QTRY_COMPARE_WITH_TIMEOUT(p.fx.messages(), QStringList{message + p.fx.dataFolder() + QLatin1Char('/') + name + tail},
                                  kPlaybackWait);
        // A failed open leaves nothing behind: state -1, no graph, timer stopped and slider back
        // at 0.
        QCOMPARE(p.player().play_state(), -1);
        QVERIFY(!p.engine().has_graph());
        QVERIFY(!child<QTimer>(p.form.get(), QStringLiteral("Timer_position"))->isActive());
        QCOMPARE(p.bar(QStringLiteral("HS_position"))->value(), 0);
        p.player().Command_pause_Click(); // nothing loaded: nothing happens
        p.player().Command_fullscreen_Click();
        // fullscreen() stays null when nothing is loaded.
        QVERIFY(!p.player().fullscreen());
    }

    // A file on a share whose reads wait: opening it holds nothing up; one that does not answer is
    // given up after the engine's time limit with the message of a file that cannot be opened,
    // and one that is only slow plays.
    void fileOnAShareThatHangsHoldsNothingUp_data() {
        QTest::addColumn<double>("seconds"); // each opening's first read waits this long
        QTest::addColumn<bool>("plays");
        QTest::newRow("does not answer") << 20.0 << false;
        QTest::newRow("slow") << 3.0 << true;
    }
    void fileOnAShareThatHangsHoldsNothingUp() {
        QFETCH(double, seconds);
        QFETCH(bool, plays);
        PREVIEW(p, QStringLiteral("vcd.dat"));
        SLOW_SHARE(share, p.fx.dataFolder() + QStringLiteral("/share"),
                   {{QStringLiteral("song.dat"), fixtureMedia(QStringLiteral("vcd.dat")), seconds}});
        p.text(QStringLiteral("Text_file"))->setText(QStringLiteral("share/song.dat"));
        // Created before the click and read at the end, so any time the event loop was held up
        // during the open shows in longestMs().
        EventLoopGaps gaps;
        p.player().Command_open_Click();
        // opening() is still true right after the click: the open goes on while the test waits.
        QVERIFY(p.player().opening());
        QTRY_VERIFY_WITH_TIMEOUT(!p.player().opening(), 40000); // beyond the hang: a preview that waited fails elsewhere
        if (plays) {
            QVERIFY2(p.fx.messages().isEmpty(), qPrintable(p.fx.messages().join(QLatin1Char('\n'))));
            QCOMPARE(p.player().play_state(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(p.player().videoView()->framesShown() > 0, kPlaybackWait);
        } else {
            // A share that never answers ends with the same single message as a missing file,
            // naming share/song.dat under the data folder, and leaves state -1.
            QCOMPARE(p.fx.messages(), QStringList{QStringLiteral("错误,无法打开文件!可能是文件'") + p.fx.dataFolder() +
                                                  QStringLiteral("/share/song.dat'不存在或已损坏!请输入正确的文件名!")});
            QCOMPARE(p.player().play_state(), -1);
        }
        // Far below the time limit and the hang, far above what a busy machine does to a live loop.
        QVERIFY2(gaps.longestMs() < 3000, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(gaps.longestMs())));
    }

    void browseTakesOnlyFilesInsideTheDataFolder() {
        ADMIN_FIXTURE(fx);
        admin::SongForm form(fx.context());
        auto *field = child<QLineEdit>(&form, QStringLiteral("Text_file"));
        // writeFile creates dvd/a.vob under the data folder with the content "x", and the chooser
        // answers with its full path.
        fx.files_.answer = fx.writeFile(QStringLiteral("dvd/a.vob"));
        form.preview().Command_browse_Click();
        // The chooser is asked at the data folder with the vob and dat filter, and the field
        // receives the path relative to the data folder.
        QCOMPARE(fx.files_.asked_folder, fx.dataFolder());
        QVERIFY(fx.files_.asked_filter.startsWith(QStringLiteral("All support file(*.vob *.dat)")));
        QCOMPARE(field->text(), QStringLiteral("dvd/a.vob"));
        // setup.ini lies in the installation folder, outside the data folder. The field therefore
        // keeps its text, and exactly one message is recorded.
        fx.files_.answer = fx.folder() + QStringLiteral("/setup.ini");
        form.preview().Command_browse_Click();
        QCOMPARE(field->text(), QStringLiteral("dvd/a.vob"));
        QCOMPARE(fx.messages().size(), 1);
    }

    void deletingThePreviewedSongStopsItFirst() {
        ADMIN_FIXTURE(fx, tappedSound());
        const qint64 singer = fx.addSinger(QStringLiteral("s"));
        const QString path = fx.copyMedia(QStringLiteral("vcd.dat"), QStringLiteral("songs/vcd.dat"));
        fx.addSong(QString::number(singer), QStringLiteral("doomed"), 0, QStringLiteral("songs/vcd.dat"));
        // The form reads the current singer through this function. The lambda captures singer by
        // reference, which is why it is cleared at the end.
        fx.context().state.set_current_singer_source([&] { return admin::CurrentSinger{singer, QStringLiteral("s")}; });
        admin::SongForm form(fx.context());
        form.preview().Command_open_Click();
        // Checked at once after the click, without the wait Preview::open uses.
        QCOMPARE(form.preview().play_state(), 2);
        child<QCheckBox>(&form, QStringLiteral("Check1"))->setChecked(true);
        // With Check1 set, deleting must stop the preview, remove the media file and the song row,
        // and record no message.
        form.Command_del_Click();
        QVERIFY(fx.messages().isEmpty());
        QCOMPARE(form.preview().play_state(), -1);
        QVERIFY(!fx.context().engine.has_graph());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(fx.db().scalar(QStringLiteral("select count(*) from song")).toInt(), 0);
        // singer was declared after fx and is destroyed first, so the context must not keep a
        // function that refers to it.
        fx.context().state.set_current_singer_source({});
    }

    void fullScreenBorrowsTheVideoAndGivesItBack() {
        PREVIEW(p, QStringLiteral("vcd.dat"));
        QVERIFY(p.open());
        playback::VideoView *view = p.player().videoView();
        QTRY_VERIFY_WITH_TIMEOUT(view->framesShown() > 0, kPlaybackWait);
        const QSize boxed = view->size();
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        QCOMPARE(boxed, QSize(183, 150));
        QCOMPARE(screen, QSize(800, 800)); // the offscreen platform's screen
        // 183 x 150 onto 800 x 800: relatively wider, so the width fills it; 150 * 800 / 183 = 655.7.
        const QSize filled(800, 656);
        // The same enter-and-leave cycle runs twice: first left by Escape, then by a click on
        // Picture1.
        for (bool byKey : {true, false}) {
            p.player().Command_fullscreen_Click();
            // The QPointer becomes null when the full-screen window is deleted; the wait below for
            // leaving full screen relies on this.
            QPointer<admin::FullscreenPreview> full = p.player().fullscreen();
            QVERIFY(full);
            // In full screen the same view moves into the pictv widget and is filled to 800 x 656.
            QCOMPARE(view->parentWidget(), child<QWidget>(full, QStringLiteral("pictv")));
            QCOMPARE(view->geometry(), QRect(QPoint(0, 0), filled));
            const qint64 frames = view->framesShown();
            QTRY_VERIFY_WITH_TIMEOUT(view->framesShown() > frames, kPlaybackWait); // the same pipeline plays on
            // Return, Space and A must leave the window open; only Escape or the click on Picture1
            // closes it.
            QTest::keyClick(full, Qt::Key_Return);
            QTest::keyClick(full, Qt::Key_Space);
            QTest::keyClick(full, Qt::Key_A);
            QVERIFY(full->isVisible());
            if (byKey)
                QTest::keyClick(full, Qt::Key_Escape);
            else
                QTest::mouseClick(child<QWidget>(full, QStringLiteral("Picture1")), Qt::LeftButton);
            QTRY_VERIFY(!full);
            // Back in the box, the view regains the size it had before and playback goes on in
            // state 2.
            QCOMPARE(view->parentWidget(), p.player().box());
            QCOMPARE(view->size(), boxed);
            QCOMPARE(p.player().play_state(), 2);
        }
    }

    void fullScreenClosedAnyWayGivesTheVideoBack_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed by the program") << "close";
        QTest::newRow("closed by the window manager") << "window manager";
        QTest::newRow("deleted") << "delete later";
    }
    void fullScreenClosedAnyWayGivesTheVideoBack() {
        QFETCH(QString, how);
        PREVIEW(p, QStringLiteral("vcd.dat"));
        QVERIFY(p.open());
        playback::VideoView *view = p.player().videoView();
        const QSize boxed = view->size();
        p.player().Command_fullscreen_Click();
        QPointer<admin::FullscreenPreview> full = p.player().fullscreen();
        QVERIFY(full);
        // Each row ends the window a different way: close(), the platform window's close request,
        // or deleteLater. In every case the view must come back.
        if (how == QLatin1String("close")) {
            full->close();
        } else if (how == QLatin1String("window manager")) {
            QVERIFY(full->windowHandle());
            full->windowHandle()->close(); // the close request a window manager sends (Alt+F4)
        } else {
            full->deleteLater();
        }
        // Waits until the window is actually deleted, since the view returns only then.
        QTRY_VERIFY(!full);
        QCOMPARE(view->parentWidget(), p.player().box());
        QCOMPARE(view->size(), boxed);
        // The view must be visible again in its box, not left hidden.
        QVERIFY(!view->isHidden());

        // The preview goes on in its box: another file plays there, and unloading is safe.
        p.fx.copyMedia(QStringLiteral("dvd.vob"), QStringLiteral("songs/dvd.vob"));
        p.text(QStringLiteral("Text_file"))->setText(QStringLiteral("songs/dvd.vob"));
        QVERIFY(p.open());
        const qint64 frames = view->framesShown();
        QTRY_VERIFY_WITH_TIMEOUT(view->framesShown() > frames, kPlaybackWait);
        QCOMPARE(view->parentWidget(), p.player().box());
        // Unloading after the round trip leaves state -1 and no graph.
        p.player().unload();
        QCOMPARE(p.player().play_state(), -1);
        QVERIFY(!p.engine().has_graph());
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, with each
// _data slot supplying the rows for its test.
QTEST_MAIN(PreviewTest)
#include "tst_admin_preview.moc"
