/*
 * Runs the melody preparation from its own window. The start button starts the MelodyRun through
 * the context's guard, and the shared SongRunPanel then shows progress and lists each song the run
 * marks not scorable. Store failures go to the notifier, and the finished signal writes the run's
 * counts into the status line. Closing the window cancels the run.
 */
#include "melody_window.h"

#include "form_controls.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace admin {

MelodyWindow::MelodyWindow(AdminContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), ctx_(context), run_(context.catalogue.database(), context.state.data_folder),
      panel_(this, run_, QStringLiteral("开始准备"), QStringLiteral("Progress_prepare"), QStringLiteral("不评分或无法读取的原因"),
             [](int done, int total, int listed) {
                 // The panel's progress line from its three counts, for example "已准备 12 / 40 首,
                 // 不评分或无法读取 3 首" for 12 done of 40 with 3 listed as not scored or unreadable.
                 return QStringLiteral("已准备 %1 / %2 首, 不评分或无法读取 %3 首").arg(done).arg(total).arg(listed);
             }) {
    setObjectName(QStringLiteral("f_melody"));
    setWindowTitle(QStringLiteral("准备旋律"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window
    panel_.status->setText(QStringLiteral("从原唱与伴唱之差找出每首尚未准备的歌曲的旋律, 供演唱评分"));

    auto *layout = new QGridLayout(this);
    panel_.placeIn(*layout, 0, 2, 3);
    layout->setColumnStretch(2, 1);
    resize(twips(11000), twips(6000));

    connect(panel_.start, &QPushButton::clicked, this, &MelodyWindow::Command_start_Click);
    // Only the shown reason is listed. The catalogue's English `why` is dropped, since Qt lets a
    // slot take fewer arguments than the signal carries.
    connect(&run_, &MelodyRun::notScorable, this, [this](const SongRunFailure &mark) { panel_.list(mark); });
    connect(&run_, &MelodyRun::storeFailed, this, [this](const QString &message) {
        ctx_.notifier.message(QStringLiteral("无法保存旋律: %1").arg(message));
    });
    connect(&run_, &MelodyRun::finished, this, &MelodyWindow::showFinished);
}

void MelodyWindow::Command_start_Click() {
    // A click while a run is going is ignored, so a run is never started over itself.
    if (run_.running())
        return;
    // When the guarded start does not succeed, the panel stays in its idle state.
    if (!ctx_.guarded([&] { run_.start(); }))
        return;
    panel_.started();
}

void MelodyWindow::showFinished(bool cancelled) {
    panel_.ended();
    // The three totals come from the run itself: melodies found, songs marked not scorable, and
    // files that could not be read.
    const QString counts = QStringLiteral("%1 首找到旋律, %2 首不评分, 无法读取 %3 首")
                               .arg(run_.melodies())
                               .arg(run_.notScorableCount())
                               .arg(run_.failures().size());
    panel_.status->setText((cancelled ? QStringLiteral("准备已取消: ") : QStringLiteral("准备完毕: ")) + counts);
}

void MelodyWindow::closeEvent(QCloseEvent *event) {
    // Cancelled before the base handler, so no more results reach a closed window.
    run_.cancel(); // the preparing stops with the window
    QWidget::closeEvent(event);
}

} // namespace admin
