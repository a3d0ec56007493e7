#include "startup.h"

#include "catalogue_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace catalogue {

Q_LOGGING_CATEGORY(lcCatalogue, "songbooth.catalogue")

namespace {

QString resourceText(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw StartupError(QStringLiteral("The program's built-in file %1 is missing.").arg(path).toStdString());
    return QString::fromUtf8(file.readAll());
}

// spell.tsv: "character<TAB>pinyin" lines; "#" lines are comments.
std::vector<QVariantList> spellRows(const QString &text) {
    std::vector<QVariantList> rows;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0)
            continue;
        rows.push_back({line.left(tab), line.mid(tab + 1).trimmed()});
    }
    return rows;
}

void removeDatabaseFiles(const QString &file) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

Installation openInstallation(const QString &folder, int requiredFields, std::chrono::milliseconds busyTimeout) {
    const QDir dir(folder);
    Installation installation;
    installation.settings = readSettings(dir.filePath(QLatin1String(kSettingsFile)), requiredFields);
    try {
        installation.db = Database::open(dir.filePath(QLatin1String(kCatalogueFile)), busyTimeout);
    } catch (const DbError &error) {
        throw StartupError(error.what());
    }
    return installation;
}

void createCatalogue(const QString &file) {
    if (QFileInfo::exists(file))
        throw StartupError(QStringLiteral("The catalogue %1 already exists; it was left untouched.").arg(file).toStdString());
    const QString schema = resourceText(QStringLiteral(":/catalogue/schema.sql"));
    const std::vector<QVariantList> spellings = spellRows(resourceText(QStringLiteral(":/catalogue/spell.tsv")));
    try {
        auto db = Database::openForCreate(file);
        db->transaction([&] {
            db->executeScript(schema);
            db->executeMany(QStringLiteral("insert into spell(word, spell) values(?, ?)"), spellings);
        });
        if (db->schemaVersion() != Database::kSchemaVersion)
            throw DbError(QStringLiteral("The schema written to %1 has the wrong version.").arg(file).toStdString());
    } catch (const DbError &error) {
        removeDatabaseFiles(file);
        throw StartupError(QStringLiteral("The catalogue %1 could not be made: %2").arg(file, error.message()).toStdString());
    }
    qCDebug(lcCatalogue) << "made the catalogue" << file << "with" << spellings.size() << "spellings";
}

} // namespace catalogue
