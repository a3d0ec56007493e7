#include "admin_context.h"

#include <QDir>
#include <QTextStream>

Q_LOGGING_CATEGORY(lcForms, "songadmin.forms")

namespace admin {

AdminContext::AdminContext(catalogue::Installation inst, Notifier &notifier_, FileChooser &files_,
                           playback::EngineOptions engineOptions)
    : installation(std::move(inst)), catalogue(*installation.db), pinyin(*installation.db), engine(engineOptions),
      notifier(notifier_), files(files_) {
    state.data_folder = installation.settings.data_folder;
}

bool AdminContext::guarded(const std::function<void()> &work) { return runGuarded(notifier, work); }

std::unique_ptr<AdminContext> startAdmin(const QString &folder, Notifier &notifier, FileChooser &files,
                                         playback::EngineOptions engineOptions) {
    QString problem;
    try {
        return std::make_unique<AdminContext>(catalogue::openInstallation(folder, 1), notifier, files, engineOptions);
    } catch (const std::exception &e) { // the settings, the catalogue or the sound system
        problem = QString::fromUtf8(e.what());
    } catch (...) {
        problem = QStringLiteral("songadmin could not start: unknown error");
    }
    QTextStream(stderr) << "songadmin: " << problem << Qt::endl;
    notifier.message(problem, Notifier::Severity::Critical);
    return nullptr;
}

int createCatalogueCommand(const QString &folder, QTextStream &err) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(catalogue::kCatalogueFile));
    try {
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
