/*
 * Builds the staff program's shared context at start-up and runs the catalogue-creation command
 * without a window. startAdmin opens the installation and constructs an AdminContext; any failure
 * goes to stderr and to a critical message, and the result is then null. createCatalogueCommand
 * reads the folder's house settings to choose between a local catalogue file and a server
 * catalogue, and reports on the given stream.
 */
#include "admin_context.h"

#include "catalogue/house.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

Q_LOGGING_CATEGORY(lcForms, "songadmin.forms")

namespace admin {

// Members are built in their declared order, so installation is moved in first and catalogue and
// pinyin then bind to its database.
AdminContext::AdminContext(catalogue::Installation inst, Notifier &notifier_, FileChooser &files_,
                           playback::EngineOptions engineOptions)
    : installation(std::move(inst)), catalogue(*installation.db), pinyin(*installation.db), engine(engineOptions),
      notifier(notifier_), files(files_) {
    // state is built empty, so the data folder is copied in here from the installation's settings.
    state.data_folder = installation.settings.data_folder;
}

bool AdminContext::guarded(const std::function<void()> &work) { return runGuarded(notifier, work); }

namespace {

// A catalogue file in the folder is the room's catalogue moving into the house: its singers
// and songs are copied into the new house catalogue.
int createServerCatalogueCommand(const catalogue::ServerAddress &server, const QString &file, QTextStream &err) {
    try {
        std::unique_ptr<catalogue::Database> seed;
        // With no catalogue file in the folder, seed stays null and createServerCatalogue gets a
        // null pointer; the message then leaves out the part naming the file.
        if (QFileInfo::exists(file))
            seed = catalogue::Database::open(file);
        if (catalogue::createServerCatalogue(server, seed.get()) == catalogue::CreateOutcome::Created)
            err << "songadmin: made the house catalogue on " << server.url
                << (seed ? QStringLiteral(" with the singers and songs of ") + file : QString()) << Qt::endl;
        else
            err << "songadmin: the house catalogue on " << server.url << " is already there; it was left untouched"
                << Qt::endl;
        // A catalogue that is already there is not a failure: both outcomes return 0.
        return 0;
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
    } catch (const catalogue::DbError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
    }
    // Only StartupError and DbError become exit code 1; any other exception leaves this function.
    return 1;
}

} // namespace

std::unique_ptr<AdminContext> startAdmin(const QString &folder, Notifier &notifier, FileChooser &files,
                                         playback::EngineOptions engineOptions) {
    QString problem;
    try {
        return std::make_unique<AdminContext>(catalogue::openInstallation(folder, 1), notifier, files, engineOptions);
    } catch (const std::exception &e) { // the settings, the catalogue or the sound system
        // The exception's what() text is shown as it stands, both on stderr and in the message.
        problem = QString::fromUtf8(e.what());
    } catch (...) {
        problem = QStringLiteral("songadmin could not start: unknown error");
    }
    QTextStream(stderr) << "songadmin: " << problem << Qt::endl;
    notifier.message(problem, Notifier::Severity::Critical);
    // The reason has already been shown, so callers only need to stop on null.
    return nullptr;
}

int createCatalogueCommand(const QString &folder, QTextStream &err) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(catalogue::kCatalogueFile));
    try {
        // A house's catalogue is made on the server that house.ini names.
        const catalogue::HouseSettings house =
            catalogue::readHouseSettings(QDir(folder).filePath(QString::fromLatin1(catalogue::kHouseSettingsFile)));
        // When house.ini names no server, a plain local catalogue is made at the folder's
        // catalogue path.
        if (house.server)
            return createServerCatalogueCommand(*house.server, file, err);
        catalogue::createCatalogue(file);
        return 0;
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
    } catch (const catalogue::DbError &e) {
        err << "songadmin: cannot make the catalogue " << file << ": " << e.message() << Qt::endl;
    }
    return 1;
}

} // namespace admin
