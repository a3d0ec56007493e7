// Singer wall paging on a wall of 1,000 singers whose photos are 640 x 768 JPEG files:
// milliseconds per page turn when the page's eight photos are read for the first time, and
// again when they come from the photo cache (paging back), with their ratio.
// usage: bench_singer_wall

#include "room/fonts.h"
#include "ui/notifier.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/screen.h"
#include "ui/fonts.h"

#include "catalogue/startup.h"
#include "playback/engine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSingers = 1000;
constexpr int kPhotos = 200;     // distinct files: 25 pages of fresh photos
constexpr int kPagesTimed = 24;  // page turns timed in each direction

void makeWall(const QTemporaryDir &dir, catalogue::Database &db) {
    QDir(dir.path()).mkpath(QStringLiteral("pic"));
    for (int i = 0; i < kPhotos; ++i) {
        QImage photo(640, 768, QImage::Format_RGB32);
        photo.fill(QColor::fromHsv(i * 7 % 360, 120, 200));
        QPainter painter(&photo);
        painter.setBrush(QColor::fromHsv(i * 13 % 360, 200, 120));
        painter.drawEllipse(160, 120, 320, 420);
        painter.end();
        photo.save(dir.filePath(QStringLiteral("pic/p%1.jpg").arg(i)), "JPEG", 85);
    }
    std::vector<QVariantList> rows;
    for (int i = 0; i < kSingers; ++i)
        rows.push_back({QStringLiteral("歌手%1").arg(i), 1, QStringLiteral("p%1.jpg").arg((kSingers - 1 - i) % kPhotos)});
    db.executeMany(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile) values(?, '', ?, ?)"), rows);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    ui::installFontSubstitutions();
    QTemporaryDir dir;
    catalogue::createCatalogue(dir.filePath(QStringLiteral("ktv.db")));
    auto db = catalogue::Database::open(dir.filePath(QStringLiteral("ktv.db")));
    makeWall(dir, *db);

    catalogue::Settings settings;
    settings.data_folder = dir.path();
    settings.channel_mode = QStringLiteral("0");
    playback::Engine engine;
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    QWidget canvas;
    canvas.resize(room::kScreenWidth, room::kScreenHeight);
    room::Room room(&canvas, *db, engine, notifier, powerOff, settings);
    canvas.show();
    room.state().chosen_singer_kind = 1;

    QElapsedTimer clock;
    clock.start();
    room::Screen *wall = room.screens().show(QStringLiteral("f_singer_list"));
    const double firstShow = clock.nsecsElapsed() / 1e6;

    // Each turn: the key handler (query, photos, labels) and the repaint the guest sees.
    const auto turn = [&](int code) {
        clock.restart();
        wall->pressKey(code);
        wall->repaint();
        return clock.nsecsElapsed() / 1e6;
    };
    std::vector<double> fresh, cached;
    for (int i = 0; i < kPagesTimed; ++i)
        fresh.push_back(turn(34)); // PageDown: photos never read before
    for (int i = 0; i < kPagesTimed; ++i)
        cached.push_back(turn(33)); // PageUp: the same photos again

    std::printf("singer wall, %d singers, 640x768 JPEG photos, %d page turns each way\n", kSingers, kPagesTimed);
    std::printf("%-34s %10s\n", "measure", "ms");
    std::printf("%-34s %10.1f\n", "first showing (page 1)", firstShow);
    std::printf("%-34s %10.1f\n", "page turn, photos read (median)", median(fresh));
    std::printf("%-34s %10.1f\n", "page turn, photos read (worst)", *std::max_element(fresh.begin(), fresh.end()));
    std::printf("%-34s %10.1f\n", "page turn, photos cached (median)", median(cached));
    std::printf("%-34s %10.1f\n", "page turn, photos cached (worst)", *std::max_element(cached.begin(), cached.end()));
    std::printf("%-34s %10.2f\n", "ratio read / cached (median)", median(fresh) / std::max(median(cached), 0.001));
    if (!notifier.messages.isEmpty())
        std::fprintf(stderr, "message shown: %s\n", qPrintable(notifier.messages.join(QStringLiteral("; "))));
    return notifier.messages.isEmpty() ? 0 : 1;
}
