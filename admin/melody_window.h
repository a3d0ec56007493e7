#pragma once
// The window "准备旋律" (prepare the melodies): finds the melody of every song not prepared
// yet (melody_run.h) while the program goes on working, with progress, the time left and a
// Cancel; lists the songs that are not scored, with the reason, and the files it could not read.

#include "admin_context.h"
#include "melody_run.h"
#include "song_run_panel.h"

#include <QWidget>

namespace admin {

class MelodyWindow : public QWidget {
    Q_OBJECT
public:
    explicit MelodyWindow(AdminContext &context, QWidget *parent = nullptr);

    MelodyRun &run() { return run_; }

    void Command_start_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showFinished(bool cancelled);

    AdminContext &ctx_;
    MelodyRun run_;
    SongRunPanel panel_;
};

} // namespace admin
