/*
 * Builds a demo installation folder in a fixed order. It checks the folder name, the fonts and
 * ffmpeg; writes setup.ini, house.ini, the pictures and the letter pages; encodes the songs; and
 * writes ktv.db last. A manifest in the data folder maps each song file name to the SHA-256 of the
 * recipe that made it. Songs whose file is present and whose hash matches are skipped. The
 * catalogue is written only when no encode failed, so a failed run keeps the old catalogue and a
 * rerun finishes the rest.
 */
#include "installation.h"

#include "demo_catalogue.h"
#include "encoder_queue.h"
#include "letter_pages.h"
#include "portraits.h"
#include "song_video.h"

#include "catalogue/startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace demo {
namespace {

// Records which recipe made each song file, so a re-run encodes only what changed or is missing.
const QString kManifest = QStringLiteral(".demo-media");

void saveBytes(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and renames it over the path only in commit, so a
    // failure leaves the old file untouched.
    QSaveFile file(path);
    // A short write also counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

void saveJpeg(const QString &path, const QImage &image)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG", 90) || !file.commit())
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QHash<QString, QString> readManifest(const QDir &data)
{
    QHash<QString, QString> recipes;
    QFile file(data.filePath(kManifest));
    // A missing manifest gives an empty map, so every song is encoded.
    if (!file.open(QIODevice::ReadOnly))
        return recipes;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Lines without exactly one tab are skipped, such as the empty line after the final
        // newline.
        if (fields.size() == 2)
            recipes.insert(QString::fromUtf8(fields[0]), QString::fromUtf8(fields[1]));
    }
    return recipes;
}

void writeManifest(const QDir &data, const QHash<QString, QString> &recipes)
{
    QByteArray bytes;
    QStringList names = recipes.keys();
    // Sorted, so the same set of recipes always gives the same file.
    names.sort();
    for (const QString &name : names)
        bytes += name.toUtf8() + '\t' + recipes.value(name).toUtf8() + '\n';
    saveBytes(data.filePath(kManifest), bytes);
}

QString recipeHash(const EncodeJob &job)
{
    // 64 lowercase hex digits of the SHA-256 of the recipe text; a changed recipe gives a
    // different hash.
    return QString::fromLatin1(QCryptographicHash::hash(job.recipe.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void checkFolderName(const QString &folder)
{
    // The folder goes into the first line of setup.ini, whose fields are split at "|".
    if (folder.contains(QLatin1Char('|')) || folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')))
        throw std::runtime_error(QStringLiteral("the folder name %1 holds \"|\" or a line break, which setup.ini "
                                                "cannot carry; choose another folder")
                                     .arg(folder)
                                     .toStdString());
}

void writePictures(const DemoPlan &plan, const QDir &folder, const QDir &pictures)
{
    for (const DemoSinger &singer : plan.singers) {
        // A singer with an empty picfile gets no portrait file.
        if (!singer.picfile.isEmpty())
            saveJpeg(pictures.filePath(singer.picfile), drawPortrait(singer));
    }
    // Two searches times three pages gives the six letter pages that the progress line mentions.
    for (LetterSearch search : {LetterSearch::Song, LetterSearch::Singer}) {
        for (int page = 1; page <= 3; ++page)
            saveJpeg(folder.filePath(letterPageFile(search, page)), renderLetterPage(search, page));
    }
}

void requireFile(const QString &path, const QString &what)
{
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(QStringLiteral("%1 %2 is missing (tools/install-deps installs it)").arg(what, path).toStdString());
}

} // namespace

QString setupLine(const QString &folder)
{
    // A relative folder is resolved against the current directory; "/srv/demo" gives
    // "/srv/demo/data|0|".
    return QDir(folder).absoluteFilePath(QStringLiteral("data")) + QStringLiteral("|0|");
}

void writeSettingsFile(const QString &folder)
{
    saveBytes(QDir(folder).filePath(QString::fromLatin1(catalogue::kSettingsFile)), setupLine(folder).toUtf8() + '\n');
}

void writeHouseFile(const QString &folder)
{
    saveBytes(QDir(folder).filePath(QStringLiteral("house.ini")), "[phone]\nport=8080\n");
}

int buildInstallation(const InstallOptions &options, QTextStream &out, QTextStream &errors)
{
    QElapsedTimer clock;
    clock.start();
    try {
        // Made absolute first, so the name check covers the whole path that goes into setup.ini.
        const QString folderPath = QDir(options.folder).absolutePath();
        checkFolderName(folderPath);
        const VideoOptions video{options.seconds};
        requireFile(video.regularFont, QStringLiteral("the font"));
        requireFile(video.boldFont, QStringLiteral("the font"));
        // Searches PATH; an empty result means no executable by that name was found.
        const QString ffmpeg = QStandardPaths::findExecutable(options.ffmpeg);
        if (ffmpeg.isEmpty())
            throw std::runtime_error(QStringLiteral("cannot find %1 (Debian package ffmpeg)").arg(options.ffmpeg).toStdString());

        QDir folder(folderPath);
        // mkpath makes data and data/pic in one call and succeeds if they already exist.
        if (!folder.mkpath(QStringLiteral("data/pic")))
            throw std::runtime_error(QStringLiteral("cannot make %1/data/pic").arg(folderPath).toStdString());
        const QDir data(folder.filePath(QStringLiteral("data")));
        const QDir pictures(data.filePath(QStringLiteral("pic")));
        const DemoPlan plan = fullPlan();

        writeSettingsFile(folderPath);
        writeHouseFile(folderPath);
        writePictures(plan, folder, pictures);
        out << "settings, " << plan.singers.size() << " singers' pictures and six letter pages written\n";
        out.flush();

        // Songs: encode what is missing or was made by another recipe.
        QTemporaryDir work;
        // All song inputs are written under this folder, which is removed with its contents when
        // `work` goes out of scope.
        if (!work.isValid())
            throw std::runtime_error("cannot make a temporary folder for the song inputs");
        QHash<QString, QString> manifest = readManifest(data);
        std::vector<EncodeJob> jobs;
        // Jobs skip unchanged songs, so this maps each job's index back to its song for prepare.
        std::vector<std::size_t> songOfJob;
        for (std::size_t i = 0; i < plan.songs.size(); ++i) {
            const DemoSong &song = plan.songs[i];
            EncodeJob job = describeSong(song, int(i + 1), singerLine(plan, song), data, QDir(work.path()), video);
            const QString hash = recipeHash(job);
            // A missing file has size 0, so it is encoded again even when the manifest still names
            // it.
            if (QFileInfo(job.output).size() > 0 && manifest.value(song.songfile) == hash)
                continue;
            // Dropped now, so that if this encode fails the manifest no longer vouches for the old
            // file.
            manifest.remove(song.songfile);
            jobs.push_back(job);
            songOfJob.push_back(i);
        }
        out << "encoding " << jobs.size() << " of " << plan.songs.size() << " songs (" << options.jobs
            << " at a time)\n";
        out.flush();
        int finished = 0;
        // At least one job at a time. With 0, runEncodes would start nothing and report no
        // failures, and the catalogue would be written over missing songs.
        const EncodeResult result = runEncodes(
            jobs, std::max(1, options.jobs), ffmpeg,
            [&](std::size_t index) {
                const DemoSong &song = plan.songs[songOfJob[index]];
                // Inputs are written only when their job is about to start, so the temporary
                // folder holds only what running jobs need.
                writeSongInputs(song, int(songOfJob[index] + 1), singerLine(plan, song), QDir(work.path()), video);
            },
            [&](const EncodeJob &job, bool ok) {
                ++finished;
                if (ok)
                    manifest.insert(QFileInfo(job.output).fileName(), recipeHash(job));
                // Prints a line every 20 songs and one for the last song.
                if (finished % 20 == 0 || finished == int(jobs.size()))
                    out << "  " << finished << "/" << jobs.size() << " songs\n";
                out.flush();
            });
        // Saved before the failure check, so the next run keeps the songs that did encode.
        writeManifest(data, manifest);
        if (!result.failures.isEmpty()) {
            errors << result.failures.size() << " song(s) could not be made; the catalogue was left as it was. "
                   << "Run again to finish:\n";
            for (const QString &failure : result.failures)
                errors << "  " << failure << "\n";
            return 1;
        }

        // Reached only when no encode failed.
        writeCatalogue(plan, folder.filePath(QString::fromLatin1(catalogue::kCatalogueFile)));
        out << "catalogue written: " << plan.songs.size() << " songs, " << plan.singers.size() << " singers\n";
        // elapsed() is in milliseconds, so 12345 prints as 12.3 s.
        out << "demo installation ready in " << folderPath << " (" << QString::number(clock.elapsed() / 1000.0, 'f', 1)
            << " s)\n";
        return 0;
    } catch (const std::exception &e) {
        // Any error thrown by the checks, the writers or writeCatalogue ends here as one line,
        // with exit code 1.
        errors << "make-demo: " << QString::fromUtf8(e.what()) << "\n";
        return 1;
    }
}

} // namespace demo
