// Times the import of a folder of song files into a fresh catalogue: the files are empty
// (an import decodes nothing), named in every layout the import reads, by a few thousand
// singers with duets among them. A room orders songs on its own connection all the while;
// its slowest write shows how long the import made it wait.
#include "catalogue/pinyin.h"
#include "catalogue/room_catalogue.h"
#include "catalogue/song_import.h"
#include "catalogue/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁");
const QString kGiven = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏建国文辉力飞宇晨欣怡佳琪梦雪婷");
const QString kWords = QStringLiteral("爱情月亮心雨风花雪夜星光梦海天空春秋你我他的是在不了有人和远方回忆朋友再见时间");
const QStringList kLatin{"Love", "Night", "Dream", "Rain", "Heart", "Star", "Summer", "Forever", "Again", "Home"};

QString singer(int i) {
    return QString(kSurnames.at(i % kSurnames.size())) + kGiven.at((i / kSurnames.size()) % kGiven.size());
}

QString title(int i) {
    if (i % 5 == 4)
        return kLatin.at(i % kLatin.size()) + QLatin1Char(' ') + kLatin.at((i / 7) % kLatin.size()) +
               QStringLiteral(" %1").arg(i);
    QString t;
    for (int k = 0, n = 2 + i % 5, v = i; k < n; ++k, v /= 7)
        t += kWords.at((v + k * 13) % kWords.size());
    return t + QString::number(i);
}

// The file name of song i, in one of the layouts.
QString fileName(int i) {
    const QString s = singer(i % 2000);
    const QString t = title(i);
    static const QStringList extensions{".dat", ".vob", ".mpg", ".VOB", ".mpeg"};
    const QString ext = extensions.at(i % extensions.size());
    switch (i % 7) {
    case 0: return s + QLatin1Char('-') + t + ext;
    case 1: return s + QStringLiteral(" - ") + t + ext;
    case 2: return t + QLatin1Char('(') + s + QLatin1Char(')') + ext;
    case 3: return QStringLiteral("%1 ").arg(i, 5, 10, QLatin1Char('0')) + s + QLatin1Char('-') + t + ext;
    case 4: return s + QLatin1Char('&') + singer((i + 7) % 2000) + QLatin1Char('-') + t + ext;
    case 5: return s + QStringLiteral("、") + singer((i + 11) % 2000) + QStringLiteral(" - ") + t + ext;
    default: return i % 70 == 6 ? t + ext : s + QLatin1Char('-') + t + ext; // one in seventy fits no layout
    }
}

// Orders a song and takes it off the queue again, over and over, on a connection of its own;
// keeps the time of every write.
class Room : public QThread {
public:
    explicit Room(QString file) : file_(std::move(file)) {}
    std::atomic<bool> stop{false};
    std::vector<qint64> waits_us;
    int failures = 0;

protected:
    void run() override {
        auto db = catalogue::Database::open(file_);
        catalogue::RoomCatalogue room(*db);
        const qint64 song = db->insert(QStringLiteral("insert into song(s_name, s_songfile) values('x', 'x.vob')"));
        QElapsedTimer clock;
        while (!stop) {
            clock.start();
            try {
                room.removeFromQueue(room.orderSong(song));
                waits_us.push_back(clock.nsecsElapsed() / 1000);
            } catch (const catalogue::DbError &) {
                ++failures;
            }
            QThread::msleep(20); // a busy room: fifty orders a second
        }
    }

private:
    QString file_;
};

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    QDir().mkpath(data + QStringLiteral("/songs"));
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/songs/%2/%3").arg(data).arg(i / 1000).arg(fileName(i)));
        QDir().mkpath(QStringLiteral("%1/songs/%2").arg(data).arg(i / 1000));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
    }
    const QString catalogueFile = dir.filePath(QStringLiteral("ktv.db"));
    catalogue::createCatalogue(catalogueFile);
    auto db = catalogue::Database::open(catalogueFile);
    catalogue::PinyinAbbreviator pinyin(*db);
    catalogue::SongImport import(*db, pinyin);

    Room room(catalogueFile);
    room.start();
    QElapsedTimer clock;
    clock.start();
    const catalogue::ImportSummary first = import.run(data, data + QStringLiteral("/songs"));
    const qint64 firstMs = clock.elapsed();
    room.stop = true;
    room.wait();
    clock.restart();
    const catalogue::ImportSummary second = import.run(data, data + QStringLiteral("/songs"));
    const qint64 secondMs = clock.elapsed();

    std::vector<qint64> waits = room.waits_us;
    std::sort(waits.begin(), waits.end());
    const auto at = [&](double q) { return waits.empty() ? 0 : waits[size_t(q * double(waits.size() - 1))]; };
    out << "files                 " << first.files << "\n"
        << "songs added           " << first.added << " (" << first.duets << " duets, " << first.without_singer.size()
        << " without singer)\n"
        << "singers added         " << first.singers_added << "\n"
        << "import                " << firstMs << " ms (" << qint64(first.added * 1000.0 / std::max<qint64>(1, firstMs))
        << " songs/s; goal < 10000 ms)\n"
        << "second import         " << secondMs << " ms (" << second.skipped << " skipped, " << second.added << " added)\n"
        << "room writes meanwhile " << waits.size() << " (" << room.failures << " failed); median "
        << at(0.5) / 1000.0 << " ms, 99% " << at(0.99) / 1000.0 << " ms, slowest " << at(1.0) / 1000.0 << " ms\n";
    return 0;
}
