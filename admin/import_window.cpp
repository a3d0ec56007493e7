/*
 * Builds the import window and checks every folder, chosen or typed, through refusal(), which
 * turns SongImport::checkFolder's verdict into a message. The import itself runs on the UI thread
 * inside ctx_.guarded, with an application-modal progress dialog whose Cancel is read by the
 * import's progress callback. The summary goes into the read-only text box, and imported() is
 * emitted only when at least one song was added.
 */
#include "import_window.h"

#include "form_controls.h"

#include "catalogue/song_import.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QProgressDialog>

namespace admin {

namespace {

// One message per problem; the final empty return is reached only for a value outside the enum.
QString unusableText(const catalogue::UnusableName &name) {
    using P = catalogue::UnusableName::Problem;
    switch (name.problem) {
    case P::UnknownEncoding:
        return QStringLiteral("名字既不是 UTF-8 也不是 GB18030 编码, 请手工改名");
    case P::NameTaken:
        return QStringLiteral("已有名为 %1 的文件, 没有改名").arg(name.detail);
    case P::RenameFailed:
        return QStringLiteral("无法改名: %1").arg(name.detail);
    case P::FolderUnreadable:
        return QStringLiteral("无法读取目录: %1").arg(name.detail);
    }
    return {};
}

// The names the import mended or could not use: said also when the import was cancelled.
QStringList namesText(const catalogue::ImportSummary &s) {
    // Renamed names come first, then unusable ones, each under a heading with its count; both
    // lists empty give an empty list.
    QStringList lines;
    if (!s.renamed.isEmpty()) {
        lines << QStringLiteral("以下 %1 个文件名不是 UTF-8 编码, 已按 GB18030 读出并改名:").arg(s.renamed.size());
        for (const catalogue::RenamedName &name : s.renamed)
            lines << QStringLiteral("    %1 -> %2").arg(name.from, name.to);
    }
    if (!s.unusable.isEmpty()) {
        lines << QStringLiteral("以下 %1 个文件或目录因名字无法使用, 没有添加:").arg(s.unusable.size());
        for (const catalogue::UnusableName &name : s.unusable)
            lines << QStringLiteral("    %1: %2").arg(name.name, unusableText(name));
    }
    return lines;
}

// The three count lines are always present; the singerless, out-of-folder and name sections follow
// only when not empty, then namesText, all joined by newlines.
QString summaryText(const catalogue::ImportSummary &s) {
    QStringList lines;
    lines << QStringLiteral("找到歌曲文件 %1 个").arg(s.files)
          << QStringLiteral("新增歌曲 %1 首 (其中对唱 %2 首), 新增歌星 %3 位").arg(s.added).arg(s.duets).arg(s.singers_added)
          << QStringLiteral("跳过已在歌曲库中的文件 %1 个").arg(s.skipped);
    if (!s.without_singer.isEmpty()) {
        lines << QStringLiteral("以下 %1 个文件名不符合任何格式, 只按歌名添加, 没有歌星:").arg(s.without_singer.size());
        for (const QString &file : s.without_singer)
            lines << QStringLiteral("    ") + file;
    }
    if (!s.left_out.isEmpty()) {
        lines << QStringLiteral("以下 %1 个链接指向数据目录之外, 没有添加:").arg(s.left_out.size());
        for (const QString &file : s.left_out)
            lines << QStringLiteral("    ") + file;
    }
    lines << namesText(s);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

ImportWindow::ImportWindow(AdminContext &context, QWidget *parent) : QWidget(parent, Qt::Window), ctx_(context) {
    setObjectName(QStringLiteral("f_import_songs"));
    setWindowTitle(QStringLiteral("导入歌曲目录"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window
    // Default chooser: the dialog's empty answer on cancel becomes nullopt, so callers tell a
    // cancel from a chosen folder.
    chooseFolder = [](QWidget *parent, const QString &start) -> std::optional<QString> {
        const QString chosen = QFileDialog::getExistingDirectory(parent, QStringLiteral("选择歌曲目录"), start);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    };

    folder_ = makeText(this, QStringLiteral("Text_folder"), 4500, ctx_.state.data_folder);
    auto *browse = makeButton(this, QStringLiteral("Command_browse"), QStringLiteral("浏览"), 735);
    import_ = makeButton(this, QStringLiteral("Command_import"), QStringLiteral("导入"), 1215);
    summary_ = named(new QPlainTextEdit(this), QStringLiteral("Text_summary"));
    summary_->setReadOnly(true);
    summary_->setPlaceholderText(QStringLiteral("文件名格式: 歌手-歌名, 歌手 - 歌名, 歌名(歌手), 0123 歌手-歌名; "
                                                "对唱: 歌手1&歌手2-歌名 (也可用 、 / ,)"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(makeLabel(this, QStringLiteral("Label_folder"), QStringLiteral("歌曲目录")), 0, 0);
    layout->addWidget(folder_, 0, 1);
    layout->addWidget(browse, 0, 2);
    layout->addWidget(import_, 0, 3);
    layout->addWidget(summary_, 1, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    resize(twips(9000), twips(4500));

    connect(browse, &QPushButton::clicked, this, &ImportWindow::Command_browse_Click);
    connect(import_, &QPushButton::clicked, this, &ImportWindow::Command_import_Click);
}

// None gives an empty string, which callers read as acceptance; OutsideDataFolder leaves the
// switch so its message can name the data folder.
QString ImportWindow::refusal(const QString &folder) const {
    using P = catalogue::ImportFolderProblem;
    switch (catalogue::SongImport::checkFolder(ctx_.state.data_folder, folder)) {
    case P::None:
        return {};
    case P::Missing:
        return QStringLiteral("错误,目录'%1'不存在!").arg(folder);
    case P::NotAFolder:
        return QStringLiteral("错误,'%1'不是目录!").arg(folder);
    case P::Unreadable:
        return QStringLiteral("错误,无法读取目录'%1'!").arg(folder);
    case P::OutsideDataFolder:
        break;
    }
    return QStringLiteral("错误,歌曲目录必须在数据目录'") + ctx_.state.data_folder +
           QStringLiteral("'之内!请把歌曲复制到数据目录后再导入");
}

void ImportWindow::Command_browse_Click() {
    // The dialog opens in the data folder, and a refused choice is reported without touching the
    // field.
    const auto chosen = chooseFolder(this, ctx_.state.data_folder);
    if (!chosen)
        return;
    if (const QString problem = refusal(*chosen); !problem.isEmpty())
        return ctx_.notifier.message(problem);
    folder_->setText(*chosen);
}

void ImportWindow::Command_import_Click() {
    // The typed text is trimmed and resolved against the current folder, e.g. "songs" in /ktv
    // becomes /ktv/songs, so refusal() and the import see an absolute path.
    const QString folder = QDir(QDir::currentPath()).absoluteFilePath(folder_->text().trimmed());
    if (const QString problem = refusal(folder); !problem.isEmpty())
        return ctx_.notifier.message(problem);
    // Kept off for the whole import and turned on again after the dialog is reset, whichever way
    // the import ended.
    import_->setEnabled(false);
    // Minimum and maximum both 0 show a busy bar until the first callback sets the real total.
    QProgressDialog progress(QStringLiteral("正在导入歌曲..."), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("import_progress"));
    // Application-modal: the staff cannot start other work while the import runs.
    progress.setWindowModality(Qt::ApplicationModal);
    // A short import finishes before the dialog appears at all.
    progress.setMinimumDuration(300);
    catalogue::SongImport import(ctx_.catalogue.database(), ctx_.pinyin);
    bool changed = false;
    ctx_.guarded([&] {
        try {
            // Each callback moves the bar and returns false once Cancel has been pressed.
            const catalogue::ImportSummary summary = import.run(ctx_.state.data_folder, folder, [&](int done, int total) {
                progress.setMaximum(total);
                progress.setValue(done);
                return !progress.wasCanceled();
            });
            progress.reset();
            // A cancelled import shows only the heading and the name lists, not the counts.
            summary_->setPlainText(summary.cancelled
                                       ? (QStringList{QStringLiteral("导入已取消, 歌曲库没有改变")} + namesText(summary))
                                             .join(QLatin1Char('\n'))
                                       : summaryText(summary));
            changed = summary.added > 0;
        } catch (const catalogue::ImportError &) {
            // The message is the folder's refusal, worked out again at this point.
            progress.reset();
            ctx_.notifier.message(refusal(folder));
        }
    });
    // Reset here too, so the dialog is gone however the guarded block ended.
    progress.reset();
    import_->setEnabled(true);
    // changed is set only from summary.added, so a run that added nothing leaves the grids alone.
    if (changed)
        emit imported();
}

} // namespace admin
