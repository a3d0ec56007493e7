#pragma once
// The window "检查歌曲文件": checks every song's file (song_check.h) while the program goes
// on working, shows the progress with a Cancel, lists the problems found, and opens the
// record of the song chosen in the list.

#include "admin_context.h"
#include "song_check.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace admin {

class CheckWindow : public QWidget {
    Q_OBJECT
public:
    // `openSong` shows a song's record (the song window of its singer).
    CheckWindow(AdminContext &context, SongFileCheck::Options options, std::function<void(qint64 songId)> openSong,
                QWidget *parent = nullptr);

    SongFileCheck &check() { return check_; }

    void Command_start_Click();
    void Command_cancel_Click();
    void Command_open_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void addProblem(const SongFileProblem &problem);
    void showFinished(bool cancelled);

    AdminContext &ctx_;
    SongFileCheck check_;
    std::function<void(qint64)> open_song_;
    QPushButton *start_ = nullptr;
    QPushButton *cancel_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *status_ = nullptr;
    QTableWidget *problems_ = nullptr;
};

} // namespace admin
