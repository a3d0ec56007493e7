#include "admin_context.h"

#include "catalogue/house.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QTextStream>

Q_LOGGING_CATEGORY(lcForms, "songadmin.forms")

namespace admin {

AdminContext::AdminContext(catalogue::Installation inst, Notifier &notifier_, FileChooser &files_,
                           playback::EngineOptions engineOptions)
    : installation(std::move(inst)), catalogue(*installation.db), pinyin(*installation.db), engine(engineOptions),
      notifier(notifier_), files(files_) {
    state.data_folder = installation.settings.data_folder;
}

bool AdminContext::guarded(const std::function<void()> &work) {
    try {
        work();
        return true;
    } catch (const catalogue::DbError &e) {
        qCWarning(lcForms) << "catalogue:" << e.message();
        notifier.message(QStringLiteral("数据库错误: %1").arg(e.message()), Notifier::Severity::Critical);
    } catch (const playback::EngineError &e) {
        qCWarning(lcForms) << "preview:" << e.message();
        notifier.message(QStringLiteral("播放错误: %1").arg(e.message()), Notifier::Severity::Critical);
    }
    return false;
}

namespace {

// A catalogue file in the folder is the room's catalogue moving into the house: its singers
// and songs are copied into the new house catalogue.
int createServerCatalogueCommand(const catalogue::ServerAddress &server, const QString &file, QTextStream &err) {
    try {
        std::unique_ptr<catalogue::Database> seed;
        if (QFileInfo::exists(file))
            seed = catalogue::Database::open(file);
        if (catalogue::createServerCatalogue(server, seed.get()) == catalogue::CreateOutcome::Created)
            err << "songadmin: made the house catalogue on " << server.url
                << (seed ? QStringLiteral(" with the singers and songs of ") + file : QString()) << Qt::endl;
        else
            err << "songadmin: the house catalogue on " << server.url << " is already there; it was left untouched"
                << Qt::endl;
        return 0;
    } catch (const catalogue::StartupError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
    } catch (const catalogue::DbError &e) {
        err << "songadmin: " << e.message() << Qt::endl;
    }
    return 1;
}

} // namespace

std::unique_ptr<AdminContext> startAdmin(const QString &folder, Notifier &notifier, FileChooser &files,
                                         playback::EngineOptions engineOptions) {
    QString problem;
    try {
        return std::make_unique<AdminContext>(catalogue::openInstallation(folder, 1), notifier, files, engineOptions);
    } catch (const catalogue::StartupError &e) {
        problem = e.message();
    } catch (const catalogue::DbError &e) {
        problem = e.message();
    }
    QTextStream(stderr) << "songadmin: " << problem << Qt::endl;
    notifier.message(problem, Notifier::Severity::Critical);
    return nullptr;
}

int createCatalogueCommand(const QString &folder, QTextStream &err) {
    const QString file = QDir(folder).filePath(QString::fromLatin1(catalogue::kCatalogueFile));
    try {
        // A house's catalogue is made on the server that house.ini names.
        const catalogue::HouseSettings house =
            catalogue::readHouseSettings(QDir(folder).filePath(QString::fromLatin1(catalogue::kHouseSettingsFile)));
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

void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("SimSun"), {QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("楷体_GB2312"), {QStringLiteral("AR PL UKai CN")});
    QFont::insertSubstitutions(QStringLiteral("KaiTi"), {QStringLiteral("AR PL UKai CN")});
    QFont::insertSubstitutions(QStringLiteral("黑体"), {QStringLiteral("Noto Sans CJK SC")});
    QFont::insertSubstitutions(QStringLiteral("SimHei"), {QStringLiteral("Noto Sans CJK SC")});
}

} // namespace admin
