/*
 * Lays out the target, the volume check box and the run panel, and drives a LoudnessRun through
 * them. Start reads the target and check box into the run's options and starts it under
 * ctx_.guarded; the panel shows progress while the apply button stays off. When the run finishes,
 * the counts are shown and volumesChanged is emitted if songs were measured with the box still
 * checked.
 */
#include "loudness_window.h"

#include "form_controls.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

namespace admin {

// run_ is declared before panel_ in the class, so it is fully built when the panel is given it
// here.
LoudnessWindow::LoudnessWindow(AdminContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), ctx_(context),
      run_(context.catalogue.database(), context.state.data_folder, context.installation.settings.channel_mode),
      panel_(this, run_, QStringLiteral("开始测量"), QStringLiteral("Progress_measure"), QStringLiteral("无法读取的原因"),
             [](int done, int total, int listed) {
                 // Formats the panel's running line from done, total and the number of listed
                 // failures.
                 return QStringLiteral("已测量 %1 / %2 首, 无法读取 %3 首").arg(done).arg(total).arg(listed);
             }) {
    setObjectName(QStringLiteral("f_loudness"));
    setWindowTitle(QStringLiteral("统一音量"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window

    target_ = named(new QDoubleSpinBox(this), QStringLiteral("Text_target"), 900);
    // setValue clamps to this range, so a setup.ini target such as -60 shows as -40.
    target_->setRange(-40.0, -5.0);
    target_->setDecimals(1);
    target_->setSingleStep(1.0);
    target_->setSuffix(QStringLiteral(" LUFS"));
    target_->setValue(targetLoudness(context.installation.settings));
    set_volume_ = named(new QCheckBox(QStringLiteral("按测量结果设置相对音量"), this), QStringLiteral("Check_set_volume"));
    set_volume_->setChecked(true);
    apply_ = makeButton(this, QStringLiteral("Command_apply"), QStringLiteral("按目标重设音量"), 1815);
    panel_.status->setText(QStringLiteral("测量每首尚未测量的歌曲的响度, 使所有歌曲以同一响度播放"));

    auto *layout = new QGridLayout(this);
    layout->addWidget(makeLabel(this, QStringLiteral("Label_target"), QStringLiteral("目标响度")), 0, 0);
    layout->addWidget(target_, 0, 1);
    layout->addWidget(set_volume_, 0, 2);
    layout->addWidget(apply_, 0, 3);
    panel_.placeIn(*layout, 1, 2, 4);
    layout->setColumnStretch(2, 1);
    resize(twips(11000), twips(6000));

    connect(panel_.start, &QPushButton::clicked, this, &LoudnessWindow::Command_start_Click);
    connect(apply_, &QPushButton::clicked, this, &LoudnessWindow::Command_apply_Click);
    // Counts this run's measured songs; reset at each start and read when the run finishes.
    connect(&run_, &LoudnessRun::measured, this, [this] { ++measured_; });
    connect(&run_, &LoudnessRun::storeFailed, this, [this](const QString &message) {
        ctx_.notifier.message(QStringLiteral("无法保存测量结果: %1").arg(message));
    });
    connect(&run_, &LoudnessRun::finished, this, &LoudnessWindow::showFinished);
}

void LoudnessWindow::Command_start_Click() {
    // A second click while measuring is ignored rather than restarting the run.
    if (run_.running())
        return;
    measured_ = 0;
    LoudnessRun::Options options;
    options.target_lufs = target_->value();
    options.set_volume = set_volume_->isChecked();
    // If reading the unmeasured songs fails, the panel and apply button stay as they were.
    if (!ctx_.guarded([&] { run_.start(options); }))
        return;
    panel_.started();
    // Stays off so the volumes are not reset while the run is writing them; showFinished turns it
    // on again.
    apply_->setEnabled(false);
}

void LoudnessWindow::Command_cancel_Click() { run_.cancel(); }

void LoudnessWindow::Command_apply_Click() {
    if (run_.running())
        return;
    int count = 0;
    // The target is read at click time, so it may differ from the one the last run used.
    if (!ctx_.guarded([&] { count = LoudnessRun::applyTarget(ctx_.catalogue.database(), target_->value()); }))
        return;
    panel_.status->setText(QStringLiteral("已按目标响度 %1 LUFS 重设 %2 首歌曲的相对音量").arg(target_->value()).arg(count));
    emit volumesChanged();
}

void LoudnessWindow::showFinished(bool cancelled) {
    panel_.ended();
    apply_->setEnabled(true);
    const QString counts = QStringLiteral("已测量 %1 / %2 首, 无法读取 %3 首, %4 首比目标轻 (相对音量保持 100)")
                               .arg(run_.done())
                               .arg(run_.total())
                               .arg(panel_.listed())
                               .arg(run_.quieterThanTarget());
    panel_.status->setText((cancelled ? QStringLiteral("测量已取消: ") : QStringLiteral("测量完毕: ")) + counts);
    // The check box is read now, not at start, and a run with no measured song reloads nothing.
    if (measured_ > 0 && set_volume_->isChecked())
        emit volumesChanged();
}

void LoudnessWindow::closeEvent(QCloseEvent *event) {
    // Cancelling before the base close stops the worker when the window closes.
    run_.cancel(); // the measuring stops with the window
    QWidget::closeEvent(event);
}

} // namespace admin
