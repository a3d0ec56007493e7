/*
 * Builds the controls a SongRun window shows and ties them to the run. The Cancel button calls
 * SongRun::cancel. Each progress signal resizes the bar and rewrites the status through the
 * window's progressText, and each failed signal appends one row to the table. The window calls
 * started() before a run and ended() after it to swap which button is live, and calls placeIn() to
 * lay the controls out.
 */
#include "song_run_panel.h"

#include "form_controls.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>

#include <cmath>

namespace admin {

namespace {

enum Column { kId, kTitle, kFile, kReason, kColumns };

// Rounds to whole seconds, then prints minutes and zero-padded seconds: 125.6 becomes 126, shown
// as 2:06.
QString duration(double seconds) {
    const int whole = int(std::lround(seconds));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

SongRunPanel::SongRunPanel(QWidget *window, SongRun &run, const QString &startCaption, const QString &progressName,
                           const QString &reasonHeading, std::function<QString(int, int, int)> progressText)
    : run_(run), progress_text_(std::move(progressText)) {
    start = makeButton(window, QStringLiteral("Command_start"), startCaption, 1215);
    cancel = makeButton(window, QStringLiteral("Command_cancel"), QStringLiteral("取消"), 1215);
    cancel->setEnabled(false);
    progress = named(new QProgressBar(window), progressName);
    // A range of 0..1 at value 0 shows an empty bar rather than the busy indicator Qt draws for a
    // 0..0 range.
    progress->setRange(0, 1);
    progress->setValue(0);
    status = makeLabel(window, QStringLiteral("Label_status"), QString());
    songs = named(new QTableWidget(0, kColumns, window), QStringLiteral("Grid_failures"));
    songs->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("歌曲名"), QStringLiteral("歌曲文件"), reasonHeading});
    songs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    songs->setSelectionBehavior(QAbstractItemView::SelectRows);
    songs->verticalHeader()->hide();
    songs->horizontalHeader()->setStretchLastSection(true);
    setColumnWidthsTwips(*songs, {900, 2400, 3000});
    QObject::connect(cancel, &QPushButton::clicked, &run_, &SongRun::cancel);
    // The table is the context object, so these handlers are dropped once the table is destroyed.
    QObject::connect(&run_, &SongRun::progress, songs, [this](int done, int total) { showProgress(done, total); });
    QObject::connect(&run_, &SongRun::failed, songs, [this](const SongRunFailure &failure) { list(failure); });
}

void SongRunPanel::placeIn(QGridLayout &layout, int row, int column, int columns) {
    layout.addWidget(start, row, 0);
    layout.addWidget(cancel, row, 1);
    // Start and Cancel always take columns 0 and 1, and the bar spans from `column` to the last
    // column: with columns 4 and column 2 it takes columns 2 and 3.
    layout.addWidget(progress, row, column, 1, columns - column);
    layout.addWidget(status, row + 1, 0, 1, columns);
    layout.addWidget(songs, row + 2, 0, 1, columns);
}

void SongRunPanel::started() {
    songs->setRowCount(0);
    start->setEnabled(false);
    cancel->setEnabled(true);
}

void SongRunPanel::ended() {
    start->setEnabled(true);
    cancel->setEnabled(false);
}

int SongRunPanel::listed() const { return songs->rowCount(); }

void SongRunPanel::list(const SongRunFailure &song) {
    const int row = songs->rowCount();
    songs->insertRow(row);
    auto *id = new QTableWidgetItem;
    // The id goes in through setData so the cell holds the value itself rather than its text.
    id->setData(Qt::DisplayRole, song.song_id);
    songs->setItem(row, kId, id);
    songs->setItem(row, kTitle, new QTableWidgetItem(song.title));
    songs->setItem(row, kFile, new QTableWidgetItem(song.file));
    songs->setItem(row, kReason, new QTableWidgetItem(song.reason));
}

void SongRunPanel::showProgress(int done, int total) {
    // At least 1, so a total of 0 keeps a determinate bar instead of the busy indicator.
    progress->setRange(0, std::max(1, total));
    progress->setValue(done);
    const double left = run_.remainingSeconds();
    // A negative remainingSeconds means there is no estimate, and the time-left part is left off.
    status->setText(progress_text_(done, total, listed())
                    + (left < 0 ? QString() : QStringLiteral(", 剩余约 %1").arg(duration(left))));
}

} // namespace admin
