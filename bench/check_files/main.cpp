// Times the check of the song files, with the real probe helper (songadmin --probe-files):
// files checked per second on an installation, with one and with two helpers side by side,
// and the same on a catalogue of many songs whose files are links to the installation's.
#include "admin/song_check.h"
#include "catalogue/startup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <unistd.h>

namespace {

// What one timed check yields: the songs it counted, the problems it listed, and the wall
// milliseconds from start to its finished signal.
struct Figures {
    int songs = 0;
    int problems = 0;
    qint64 ms = 0;
};

// Runs one song-file check over `db` with `helpers` probe processes of songadmin --probe-files,
// and times it until the finished signal quits the local loop.
Figures check(catalogue::Database &db, const QString &dataFolder, int helpers) {
    admin::SongFileCheck::Options options;
    options.probe.program = QStringLiteral(SONGADMIN_PROGRAM);
    options.probe.arguments = {QStringLiteral("--probe-files")};
    options.probe.helpers = helpers;
    admin::SongFileCheck run(db, dataFolder, options);
    QEventLoop loop;
    QObject::connect(&run, &admin::SongFileCheck::finished, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    run.start();
    // The loop is entered only while the check still runs, because a check that is already over
    // when start() returns would leave exec() waiting for a signal that has passed.
    if (run.running())
        loop.exec();
    return Figures{run.total(), int(run.problems().size()), clock.elapsed()};
}

void print(QTextStream &out, const QString &what, int helpers, const Figures &f) {
    // The rate is songs per second, and the max with 1 keeps a 0 ms run from dividing by zero; for
    // example, 500 songs in 250 ms print 2000.0 files/s.
    out << what << ", " << helpers << " helper(s): " << f.songs << " songs in " << f.ms << " ms = "
        << QString::number(f.songs * 1000.0 / std::max<qint64>(1, f.ms), 'f', 1) << " files/s (" << f.problems
        << " problems)" << Qt::endl;
}

// A catalogue of `count` songs in `dir` whose files are links (or copies) of the demo's songs.
QString manyCopies(const QTemporaryDir &dir, catalogue::Database &demo, const QString &demoData, int count) {
    const QString data = dir.filePath(QStringLiteral("data"));
    // Demo rows are reused round-robin in s_id order. With 8 demo songs and count 20, songs 0 to 7
    // go under copy0/ and copy1/, and songs 0 to 3 go under copy2/.
    const catalogue::Rows songs = demo.query(QStringLiteral("select * from song order by s_id"));
    const QString file = dir.filePath(QStringLiteral("ktv.db"));
    catalogue::createCatalogue(file);
    auto db = catalogue::Database::open(file);
    std::vector<QVariantList> rows;
    for (int i = 0; i < count; ++i) {
        const catalogue::Row &song = songs[size_t(i) % songs.size()];
        // Each round gets its own folder, so the same song file can appear once per round without
        // two rows sharing a path.
        const QString relative = QStringLiteral("copy%1/").arg(i / int(songs.size())) + song.text(QStringLiteral("s_songfile"));
        const QString target = data + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(target).absolutePath());
        const QString source = demoData + QLatin1Char('/') + song.text(QStringLiteral("s_songfile"));
        // A hard link adds no file data. Where link() fails, the file is copied instead, so every
        // row still points at a real file.
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0)
            QFile::copy(source, target);
        // Only the name, both channels and the path relative to `data` are kept; `data` is the
        // folder the caller later hands to the check.
        rows.push_back({song.text(QStringLiteral("s_name")), song.value(QStringLiteral("s_sing_channel")),
                        song.value(QStringLiteral("s_music_channel")), relative});
    }
    // All rows go in through a single executeMany inside one transaction.
    db->transaction([&] {
        db->executeMany(QStringLiteral("insert into song(s_name, s_sing_channel, s_music_channel, s_songfile) "
                                       "values(?, ?, ?, ?)"),
                        rows);
    });
    return file;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: bench_check_files DEMO_DIR [songs]" << Qt::endl;
        return 2;
    }
    const QString demoDir = QString::fromLocal8Bit(argv[1]);
    // The optional second argument sets the size of the linked catalogue and defaults to 1000;
    // toInt gives 0 for text that is not a number.
    const int copies = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;
    catalogue::Installation demo = catalogue::openInstallation(demoDir, 1);
    // The data-folder setting is resolved against the installation folder, so a relative setting
    // works from any current directory.
    const QString demoData = QDir(demoDir).absoluteFilePath(demo.settings.data_folder);
    for (int helpers : {1, 2})
        print(out, QStringLiteral("demo installation"), helpers, check(*demo.db, demoData, helpers));

    // The temporary folder holds the copied catalogue and its data, and it lives until main
    // returns, after both rounds of checks.
    QTemporaryDir dir;
    auto many = catalogue::Database::open(manyCopies(dir, *demo.db, demoData, copies));
    for (int helpers : {1, 2})
        print(out, QStringLiteral("%1 copies").arg(copies), helpers,
              check(*many, dir.filePath(QStringLiteral("data")), helpers));
    return 0;
}
