// A busy night at one room's phone page: 20 phones poll api/queue every 1.5 s (each sending
// If-None-Match with the last ETag it got, as a browser does) while the room's queue holds
// 100 songs, one more phone searches as a guest types, and the room's keys are pressed; the
// room plays the test media meanwhile. Measured on the room's own event loop: the search's
// answer time (p50, p99, max) and the longest gap between two turns of the loop. On a
// generated catalogue in the SQLite file and on a PostgreSQL server (as the tests start one).
//
//   bench_phone_crowd [--seconds S] [songs]     default: 60 s a catalogue, 1,000,000 songs
//
// The phones are plain HTTP/1.1 clients on threads of their own, each from its own loopback
// address (127.0.0.2 …), as phones on a room's network have their own addresses. Needs the
// test media (SONGBOOTH_FIXTURES, or build/fixtures). Run by hand, never by ctest.

#include "../catalogue_bench/synthetic_catalogue.h"
#include "house_catalogues.h"

#include "catalogue/house.h"
#include "catalogue/startup.h"
#include "pg/pg_test_server.h"
#include "playback/engine.h"
#include "room/phone/phone_server.h"
#include "room/power_off.h"
#include "room/room.h"
#include "room/room_window.h"
#include "ui/notifier.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace catalogue;

namespace {

constexpr int kPhones = 20;
constexpr int kQueueLength = 100;
constexpr int kPollMs = 1500;
constexpr int kSearchEveryMs = 250;
constexpr int kKeyEveryMs = 400;

struct Answer {
    int status = 0;
    QByteArray etag;
    qsizetype bytes = 0;
};

// One phone's connection: HTTP/1.1 with keep-alive, made again when the room closed it.
class Phone {
public:
    Phone(const QByteArray &from, quint16 port) : from_(from), port_(port) {}
    ~Phone() { disconnect(); }

    std::optional<Answer> get(const QByteArray &path, const QByteArray &etag = {}) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !connectToRoom())
                return std::nullopt;
            QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n";
            if (!etag.isEmpty())
                request += "If-None-Match: " + etag + "\r\n";
            request += "\r\n";
            if (send(fd_, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
                if (auto answer = readAnswer())
                    return answer;
            }
            disconnect(); // closed by the room while idle: once more on a new connection
        }
        return std::nullopt;
    }

private:
    bool connectToRoom() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from_.constData(), &local.sin_addr);
        sockaddr_in room{};
        room.sin_family = AF_INET;
        room.sin_port = htons(port_);
        inet_pton(AF_INET, "127.0.0.1", &room.sin_addr);
        if (bind(fd_, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
            connect(fd_, reinterpret_cast<sockaddr *>(&room), sizeof room) != 0) {
            disconnect();
            return false;
        }
        buffer_.clear();
        return true;
    }
    void disconnect() {
        if (fd_ >= 0)
            close(fd_);
        fd_ = -1;
    }
    bool fill() {
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer_.append(chunk, n);
        return true;
    }
    std::optional<Answer> readAnswer() {
        qsizetype end;
        while ((end = buffer_.indexOf("\r\n\r\n")) < 0)
            if (!fill())
                return std::nullopt;
        const QList<QByteArray> lines = buffer_.left(end).split('\n');
        Answer answer;
        answer.status = lines.value(0).split(' ').value(1).toInt();
        qsizetype length = 0;
        for (const QByteArray &line : lines) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "etag")
                answer.etag = line.mid(colon + 1).trimmed();
        }
        while (buffer_.size() < end + 4 + length)
            if (!fill())
                return std::nullopt;
        answer.bytes = length;
        buffer_.remove(0, end + 4 + length);
        return answer;
    }

    QByteArray from_;
    quint16 port_;
    int fd_ = -1;
    QByteArray buffer_;
};

struct Figures {
    std::vector<double> searchMs, pollMs, gapsMs, keyMs;
    std::map<QString, std::vector<double>> searchMsByText;
    int polls200 = 0, polls304 = 0, pollsOther = 0, searchFailures = 0;
    qsizetype queueBytes = 0;
};

// The test media in a data folder of the installation, and the queued songs pointed at them.
QString mediaFolder(const QTemporaryDir &dir) {
    QString fixtures = qEnvironmentVariable("SONGBOOTH_FIXTURES");
    if (fixtures.isEmpty())
        fixtures = QCoreApplication::applicationDirPath() + QStringLiteral("/../../fixtures");
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    for (const char *name : {"vcd.dat", "dvd.vob"})
        QFile::link(QDir(fixtures).absoluteFilePath(QLatin1String(name)), QDir(data).filePath(QLatin1String(name)));
    return data;
}

Figures crowd(Database &db, const QString &roomName, const QString &dataFolder, int seconds, qint64 songs,
              const QStringList &texts) {
    Settings settings;
    settings.data_folder = dataFolder;
    settings.channel_mode = QStringLiteral("0");
    settings.room_name = roomName;
    const QString room = roomName.isNull() ? QStringLiteral("") : roomName;
    db.execute(QStringLiteral("delete from vod where v_room = ?"), {room});
    // Songs the room can play: the first ones of the queue, and every one it tops it up with.
    QList<qint64> queued;
    for (int i = 0; i < 4 * kQueueLength; ++i)
        queued << 1 + qint64(i) * 7919 % songs;
    for (const qint64 id : queued)
        db.execute(QStringLiteral("update song set s_songfile = ? where s_id = ?"),
                   {id % 2 ? QStringLiteral("dvd.vob") : QStringLiteral("vcd.dat"), id});

    playback::Engine engine(playback::EngineOptions::fromEnvironment());
    ui::RecordingNotifier notifier;
    room::RecordingPowerOff powerOff;
    room::RoomWindow window;
    room::Room theRoom(window.canvas(), db, engine, notifier, powerOff, settings);
    int next = 0;
    const auto topUp = [&] {
        for (size_t n = theRoom.catalogue().waitingQueue().size(); n < size_t(kQueueLength); ++n)
            theRoom.catalogue().orderSong(queued[next++ % queued.size()]);
    };
    topUp();
    window.show();
    theRoom.start();
    phone::PhoneSettings phoneSettings;
    phoneSettings.address = QStringLiteral("127.0.0.1");
    phoneSettings.port = 0;
    phone::PhoneServer server(theRoom, phoneSettings);
    if (!server.start())
        throw DbError("the phone page did not start");
    const quint16 port = server.port();
    const QByteArray base = QUrl(server.pageUrl()).path().toUtf8();

    Figures figures;
    std::mutex lock;
    std::atomic<bool> stop = false;
    std::vector<std::thread> phones;
    for (int p = 0; p < kPhones; ++p) {
        phones.emplace_back([&, p] {
            Phone phone(QByteArray("127.0.0.") + QByteArray::number(p + 2), port);
            QByteArray etag;
            // Spread over the poll interval, as phones that opened the page at different times.
            std::this_thread::sleep_for(std::chrono::milliseconds(p * kPollMs / kPhones));
            while (!stop) {
                QElapsedTimer clock;
                clock.start();
                const auto answer = phone.get(base + "api/queue", etag);
                const double ms = clock.nsecsElapsed() / 1e6;
                {
                    std::lock_guard guard(lock);
                    figures.pollMs.push_back(ms);
                    if (answer && answer->status == 200) {
                        ++figures.polls200;
                        figures.queueBytes = answer->bytes;
                    } else if (answer && answer->status == 304) {
                        ++figures.polls304;
                    } else {
                        ++figures.pollsOther;
                    }
                }
                if (answer && !answer->etag.isEmpty())
                    etag = answer->etag;
                std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, kPollMs - clock.elapsed())));
            }
        });
    }
    phones.emplace_back([&] {
        Phone phone("127.0.0.100", port);
        for (int i = 0; !stop; ++i) {
            const QByteArray path = base + "api/songs?size=20&q=" + QUrl::toPercentEncoding(texts[i % texts.size()]);
            QElapsedTimer clock;
            clock.start();
            const auto answer = phone.get(path);
            const double ms = clock.nsecsElapsed() / 1e6;
            {
                std::lock_guard guard(lock);
                if (answer && answer->status == 200) {
                    figures.searchMs.push_back(ms);
                    figures.searchMsByText[texts[i % texts.size()]].push_back(ms);
                }
                else
                    ++figures.searchFailures;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::max<qint64>(0, kSearchEveryMs - clock.elapsed())));
        }
    });

    // The room's side: its keys, its queue kept at 100 songs, and the gaps of its loop.
    const Qt::Key keys[] = {Qt::Key_Return, Qt::Key_6, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Escape, Qt::Key_Escape};
    int key = 0;
    QTimer keyTimer;
    QObject::connect(&keyTimer, &QTimer::timeout, [&] {
        QElapsedTimer clock;
        clock.start();
        if (QWidget *focus = window.focusWidget())
            QTest::keyClick(focus, keys[key++ % std::size(keys)]);
        figures.keyMs.push_back(clock.nsecsElapsed() / 1e6);
    });
    keyTimer.start(kKeyEveryMs);
    QTimer queueTimer;
    QObject::connect(&queueTimer, &QTimer::timeout, topUp);
    queueTimer.start(1000);
    QElapsedTimer tick;
    tick.start();
    QTimer loopProbe;
    loopProbe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&loopProbe, &QTimer::timeout, [&] {
        figures.gapsMs.push_back(tick.nsecsElapsed() / 1e6);
        tick.restart();
    });
    loopProbe.start(2);
    QElapsedTimer run;
    run.start();
    while (run.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    stop = true;
    // The phones finish their last requests while the loop still answers them.
    std::thread joiner([&] {
        for (std::thread &phone : phones)
            phone.join();
    });
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    joiner.join();
    loopProbe.stop();
    keyTimer.stop();
    queueTimer.stop();
    engine.release_graph();
    return figures;
}

// The machine's load average over the last minute, for reading the figures beside it.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 0) : QString();
}

void report(const char *title, const Figures &f) {
    std::printf("\n%s (load average at the end %s, on %d cores)\n", title, qPrintable(loadAverage()),
                int(std::thread::hardware_concurrency()));
    std::printf("  search (%zu, %d failed): p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal p99 < 50 ms)\n", f.searchMs.size(),
                f.searchFailures, percentile(f.searchMs, 0.5), percentile(f.searchMs, 0.99),
                f.searchMs.empty() ? 0.0 : *std::max_element(f.searchMs.begin(), f.searchMs.end()));
    for (const auto &[text, times] : f.searchMsByText)
        std::printf("    '%s': p50 %.1f ms, max %.1f ms\n", qPrintable(text), percentile(times, 0.5),
                    *std::max_element(times.begin(), times.end()));
    std::printf("  queue polls (%d answered 200 with %lld bytes, %d 304, %d other): p50 %.1f ms, p99 %.1f ms\n", f.polls200,
                static_cast<long long>(f.queueBytes), f.polls304, f.pollsOther, percentile(f.pollMs, 0.5),
                percentile(f.pollMs, 0.99));
    std::printf("  room's event loop: longest gap %.1f ms, p99 %.1f ms (goal <= 30 ms); keys handled in at most %.1f ms\n",
                f.gapsMs.empty() ? 0.0 : *std::max_element(f.gapsMs.begin(), f.gapsMs.end()), percentile(f.gapsMs, 0.99),
                f.keyMs.empty() ? 0.0 : *std::max_element(f.keyMs.begin(), f.keyMs.end()));
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SONGBOOTH_AUDIO"))
        qputenv("SONGBOOTH_AUDIO", "null");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int seconds = 60;
    if (const qsizetype at = args.indexOf(QStringLiteral("--seconds")); at >= 0 && at + 1 < args.size()) {
        seconds = args.at(at + 1).toInt();
        args.remove(at, 2);
    }
    const int songs = args.isEmpty() ? 1000000 : args.first().toInt();
    if (!pgtest::Server::binariesPresent()) {
        std::fprintf(stderr, "bench_phone_crowd: %s\n", qPrintable(pgtest::Server::skipMessage()));
        return 1;
    }
    try {
        QTemporaryDir dir;
        HouseCatalogues house;
        makeHouseCatalogues(house, dir.path(), songs);
        const QString file = house.file;
        const ServerAddress address = house.address;
        const QString data = mediaFolder(dir);
        auto fileDb = Database::open(file);
        // The phone bench's searches, and a guest typing a title found in the catalogue.
        const QString typed = fileDb->scalar(QStringLiteral("select s_name from song where length(s_name) = 4 "
                                                            "and s_language = 1 order by s_id limit 1")).toString();
        const QStringList texts =
            phoneSearchTexts(*fileDb) + QStringList{typed.left(1), typed.left(2), typed.left(3), typed};
        std::printf("bench_phone_crowd: %d songs, %d phones polling every %.1f s, a queue of %d songs, %d s a catalogue\n",
                    songs, kPhones, kPollMs / 1000.0, kQueueLength, seconds);
        report("SQLite file", crowd(*fileDb, QString(), data, seconds, songs, texts));
        fileDb.reset();
        auto serverDb = Database::openServer(address);
        report("PostgreSQL (Unix socket)", crowd(*serverDb, QStringLiteral("A12"), data, seconds, songs, texts));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench_phone_crowd: %s\n", error.what());
        return 1;
    }
    return 0;
}
