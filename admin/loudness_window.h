#pragma once
// The window "统一音量" (one loudness for all songs): measures every song not measured yet
// (loudness_run.h) while the program goes on working, with progress, the time left and a
// Cancel; sets each song's relative volume for the target loudness; lists the files it could
// not read. "按目标重设音量" sets every measured song's volume again for a changed target.

#include "admin_context.h"
#include "loudness_run.h"
#include "song_run_panel.h"

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;

namespace admin {

class LoudnessWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoudnessWindow(AdminContext &context, QWidget *parent = nullptr);

    LoudnessRun &run() { return run_; }

    void Command_start_Click();
    void Command_cancel_Click();
    void Command_apply_Click();

signals:
    // Relative volumes changed: the song grids reload.
    void volumesChanged();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showFinished(bool cancelled);

    AdminContext &ctx_;
    LoudnessRun run_;
    QDoubleSpinBox *target_ = nullptr;
    QCheckBox *set_volume_ = nullptr;
    QPushButton *apply_ = nullptr;
    SongRunPanel panel_;
    int measured_ = 0;
};

} // namespace admin
