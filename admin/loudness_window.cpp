#include "loudness_window.h"

#include "form_controls.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>

#include <cmath>

namespace admin {

namespace {

enum Column { kId, kTitle, kFile, kReason, kColumns };

QString duration(double seconds) {
    const int whole = int(std::lround(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

LoudnessWindow::LoudnessWindow(AdminContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), ctx_(context),
      run_(context.catalogue.database(), context.state.data_folder, context.installation.settings.channel_mode) {
    setObjectName(QStringLiteral("f_loudness"));
    setWindowTitle(QStringLiteral("统一音量"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window

    target_ = named(new QDoubleSpinBox(this), QStringLiteral("Text_target"), 900);
    target_->setRange(-40.0, -5.0);
    target_->setDecimals(1);
    target_->setSingleStep(1.0);
    target_->setSuffix(QStringLiteral(" LUFS"));
    target_->setValue(targetLoudness(context.installation.settings));
    set_volume_ = named(new QCheckBox(QStringLiteral("按测量结果设置相对音量"), this), QStringLiteral("Check_set_volume"));
    set_volume_->setChecked(true);
    start_ = makeButton(this, QStringLiteral("Command_start"), QStringLiteral("开始测量"), 1215);
    cancel_ = makeButton(this, QStringLiteral("Command_cancel"), QStringLiteral("取消"), 1215);
    apply_ = makeButton(this, QStringLiteral("Command_apply"), QStringLiteral("按目标重设音量"), 1815);
    cancel_->setEnabled(false);
    progress_ = named(new QProgressBar(this), QStringLiteral("Progress_measure"));
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = makeLabel(this, QStringLiteral("Label_status"),
                        QStringLiteral("测量每首尚未测量的歌曲的响度, 使所有歌曲以同一响度播放"));

    failures_ = named(new QTableWidget(0, kColumns, this), QStringLiteral("Grid_failures"));
    failures_->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("歌曲名"), QStringLiteral("歌曲文件"), QStringLiteral("无法读取的原因")});
    failures_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    failures_->setSelectionBehavior(QAbstractItemView::SelectRows);
    failures_->verticalHeader()->hide();
    failures_->horizontalHeader()->setStretchLastSection(true);
    setColumnWidthsTwips(*failures_, {900, 2400, 3000});

    auto *layout = new QGridLayout(this);
    layout->addWidget(makeLabel(this, QStringLiteral("Label_target"), QStringLiteral("目标响度")), 0, 0);
    layout->addWidget(target_, 0, 1);
    layout->addWidget(set_volume_, 0, 2);
    layout->addWidget(apply_, 0, 3);
    layout->addWidget(start_, 1, 0);
    layout->addWidget(cancel_, 1, 1);
    layout->addWidget(progress_, 1, 2, 1, 2);
    layout->addWidget(status_, 2, 0, 1, 4);
    layout->addWidget(failures_, 3, 0, 1, 4);
    layout->setColumnStretch(2, 1);
    resize(twips(11000), twips(6000));

    connect(start_, &QPushButton::clicked, this, &LoudnessWindow::Command_start_Click);
    connect(cancel_, &QPushButton::clicked, this, &LoudnessWindow::Command_cancel_Click);
    connect(apply_, &QPushButton::clicked, this, &LoudnessWindow::Command_apply_Click);
    connect(&run_, &LoudnessRun::progress, this, &LoudnessWindow::showProgress);
    connect(&run_, &LoudnessRun::measured, this, [this] { ++measured_; });
    connect(&run_, &LoudnessRun::failed, this, &LoudnessWindow::addFailure);
    connect(&run_, &LoudnessRun::storeFailed, this, [this](const QString &message) {
        ctx_.notifier.message(QStringLiteral("无法保存测量结果: %1").arg(message));
    });
    connect(&run_, &LoudnessRun::finished, this, &LoudnessWindow::showFinished);
}

void LoudnessWindow::Command_start_Click() {
    if (run_.running())
        return;
    failures_->setRowCount(0);
    measured_ = 0;
    LoudnessRun::Options options;
    options.target_lufs = target_->value();
    options.set_volume = set_volume_->isChecked();
    if (!ctx_.guarded([&] { run_.start(options); }))
        return;
    start_->setEnabled(false);
    apply_->setEnabled(false);
    cancel_->setEnabled(true);
}

void LoudnessWindow::Command_cancel_Click() { run_.cancel(); }

void LoudnessWindow::Command_apply_Click() {
    if (run_.running())
        return;
    int count = 0;
    if (!ctx_.guarded([&] { count = LoudnessRun::applyTarget(ctx_.catalogue.database(), target_->value()); }))
        return;
    status_->setText(QStringLiteral("已按目标响度 %1 LUFS 重设 %2 首歌曲的相对音量").arg(target_->value()).arg(count));
    emit volumesChanged();
}

void LoudnessWindow::addFailure(const LoudnessFailure &failure) {
    const int row = failures_->rowCount();
    failures_->insertRow(row);
    auto *id = new QTableWidgetItem;
    id->setData(Qt::DisplayRole, failure.song_id);
    failures_->setItem(row, kId, id);
    failures_->setItem(row, kTitle, new QTableWidgetItem(failure.title));
    failures_->setItem(row, kFile, new QTableWidgetItem(failure.file));
    failures_->setItem(row, kReason, new QTableWidgetItem(failure.reason));
}

void LoudnessWindow::showProgress(int done, int total) {
    progress_->setRange(0, std::max(1, total));
    progress_->setValue(done);
    const double left = run_.remainingSeconds();
    status_->setText(QStringLiteral("已测量 %1 / %2 首, 无法读取 %3 首%4")
                         .arg(done)
                         .arg(total)
                         .arg(failures_->rowCount())
                         .arg(left < 0 ? QString() : QStringLiteral(", 剩余约 %1").arg(duration(left))));
}

void LoudnessWindow::showFinished(bool cancelled) {
    start_->setEnabled(true);
    apply_->setEnabled(true);
    cancel_->setEnabled(false);
    const QString counts = QStringLiteral("已测量 %1 / %2 首, 无法读取 %3 首, %4 首比目标轻 (相对音量保持 100)")
                               .arg(run_.done())
                               .arg(run_.total())
                               .arg(failures_->rowCount())
                               .arg(run_.quieterThanTarget());
    status_->setText((cancelled ? QStringLiteral("测量已取消: ") : QStringLiteral("测量完毕: ")) + counts);
    if (measured_ > 0 && set_volume_->isChecked())
        emit volumesChanged();
}

void LoudnessWindow::closeEvent(QCloseEvent *event) {
    run_.cancel(); // the measuring stops with the window
    QWidget::closeEvent(event);
}

} // namespace admin
