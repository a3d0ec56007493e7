// The singer window's picture work: choosing a singer's picture and the picture-folder scan.
#include "singer_form.h"

#include "picture_scan.h"
#include "picture_store.h"
#include "song_form.h"

#include <QDir>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace admin {

void SingerForm::Command_open_Click() {
    const QString folder = ctx_.state.pictureFolder();
    const auto chosen = ctx_.files.chooseFile(this, folder, QStringLiteral("Image Files (*.jpg *.gif *.bmp)"));
    if (!chosen)
        return;
    // A picture outside the picture folder is copied into it, so that the stored name always
    // names a file the room program can show.
    const PictureChoice choice = storePicture(folder, *chosen);
    if (!choice.error.isEmpty()) {
        ctx_.notifier.message(choice.error);
        return;
    }
    picfile_->setText(choice.relative_name);
    showPicture(*chosen);
}

void SingerForm::Command_autoadd_Click() {
    autoadd_->setEnabled(false);
    QProgressDialog progress(QStringLiteral("正在从图片目录添加歌星..."), QStringLiteral("取消"), 0, 0, this);
    progress.setObjectName(QStringLiteral("scan_progress"));
    // Application-modal: the staff cannot start other work while the scan runs.
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    PictureScan scan(ctx_.catalogue, ctx_.pinyin);
    ctx_.guarded([&] {
        // Called between chunks only: the events the dialog lets through (a loudness result
        // coming in) are written outside the scan's transactions, and Cancel leaves them be.
        const ScanOutcome outcome = scan.run(ctx_.state.pictureFolder(), [&](int done, int total) {
            progress.setMaximum(total);
            progress.setValue(done);
            return !progress.wasCanceled();
        });
        if (outcome.cancelled)
            qCInfo(lcForms) << "picture scan cancelled; nothing added";
        else
            qCInfo(lcForms) << "picture scan added" << outcome.added << "singers";
    });
    progress.reset();
    ctx_.guarded([&] {
        load_singers();
        selectRowThenShow(0);
    });
    autoadd_->setEnabled(true);
}

} // namespace admin
