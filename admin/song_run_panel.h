#pragma once
// The part of a run window that every SongRun shows: 开始 and 取消, the progress bar, a status
// line with the time left, and the list of songs with a reason (files that could not be read,
// and whatever else the window adds). The window words the status and lays the panel out.

#include "song_run.h"

#include <functional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QWidget;

namespace admin {

class SongRunPanel {
public:
    // `progressText(done, total, listed)` words the status while the run goes; the time left
    // is added to it. The controls are children of `window`.
    SongRunPanel(QWidget *window, SongRun &run, const QString &startCaption, const QString &progressName,
                 const QString &reasonHeading, std::function<QString(int, int, int)> progressText);

    // Start and Cancel on `row`, the progress bar beside them from `column`; the status and
    // the list below, across `columns`.
    void placeIn(QGridLayout &layout, int row, int column, int columns);
    // Before a start: empties the list, turns Start off and Cancel on.
    void started();
    // After the run: Start on, Cancel off.
    void ended();
    void list(const SongRunFailure &song);
    int listed() const;

    QPushButton *start = nullptr;
    QPushButton *cancel = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *status = nullptr;
    QTableWidget *songs = nullptr;

private:
    void showProgress(int done, int total);

    SongRun &run_;
    std::function<QString(int, int, int)> progress_text_;
};

} // namespace admin
