/*
 * A window that runs a SongFileCheck over the catalogue, shows its progress and lists each problem
 * in a table kept in song-id order. Start clears the table and starts the check under the
 * context's guard. The check's progress, problemFound and finished signals then drive the bar, the
 * rows and the final status. Closing the window cancels the check. Choosing a row hands its song
 * id to the openSong callback.
 */
#include "check_window.h"

#include "form_controls.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QTableWidget>

namespace admin {

namespace {

// kColumns gives the column count used to size the table; the other values are the column indexes
// that addProblem and Command_open_Click use.
enum Column { kId, kTitle, kFile, kProblem, kDetail, kColumns };

} // namespace

CheckWindow::CheckWindow(AdminContext &context, SongFileCheck::Options options, std::function<void(qint64)> openSong,
                         QWidget *parent)
    : QWidget(parent, Qt::Window), ctx_(context),
      check_(context.catalogue.database(), context.state.data_folder, std::move(options)),
      open_song_(std::move(openSong)) {
    setObjectName(QStringLiteral("f_check_files"));
    setWindowTitle(QStringLiteral("检查歌曲文件"));
    setAttribute(Qt::WA_QuitOnClose, false); // the program ends with its main window

    start_ = makeButton(this, QStringLiteral("Command_start"), QStringLiteral("开始检查"), 1215);
    cancel_ = makeButton(this, QStringLiteral("Command_cancel"), QStringLiteral("取消"), 1215);
    auto *open = makeButton(this, QStringLiteral("Command_open"), QStringLiteral("打开歌曲"), 1215);
    cancel_->setEnabled(false);
    progress_ = named(new QProgressBar(this), QStringLiteral("Progress_check"));
    // A range of 0 to 1 at value 0 shows an empty bar until the first progress arrives.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = makeLabel(this, QStringLiteral("Label_status"), QStringLiteral("检查每首歌曲的文件能否播放"));

    problems_ = named(new QTableWidget(0, kColumns, this), QStringLiteral("Grid_problems"));
    problems_->setHorizontalHeaderLabels(
        {QStringLiteral("编号"), QStringLiteral("歌曲名"), QStringLiteral("歌曲文件"), QStringLiteral("问题"),
         QStringLiteral("说明")});
    problems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    problems_->setSelectionBehavior(QAbstractItemView::SelectRows);
    problems_->setSelectionMode(QAbstractItemView::SingleSelection);
    problems_->verticalHeader()->hide();
    problems_->horizontalHeader()->setStretchLastSection(true);
    // Only four widths are given; the fifth column stretches to the window's edge.
    setColumnWidthsTwips(*problems_, {900, 2400, 3000, 1500});

    auto *layout = new QGridLayout(this);
    layout->addWidget(start_, 0, 0);
    layout->addWidget(cancel_, 0, 1);
    layout->addWidget(progress_, 0, 2);
    layout->addWidget(open, 0, 3);
    layout->addWidget(status_, 1, 0, 1, 4);
    layout->addWidget(problems_, 2, 0, 1, 4);
    layout->setColumnStretch(2, 1);
    resize(twips(12000), twips(7000));

    connect(start_, &QPushButton::clicked, this, &CheckWindow::Command_start_Click);
    connect(cancel_, &QPushButton::clicked, this, &CheckWindow::Command_cancel_Click);
    connect(open, &QPushButton::clicked, this, &CheckWindow::Command_open_Click);
    // A double-click opens the current row, the same as the open button.
    connect(problems_, &QTableWidget::cellDoubleClicked, this, [this] { Command_open_Click(); });
    connect(&check_, &SongFileCheck::progress, this, [this](int done, int total) {
        // max keeps the range from being 0 to 0, which a QProgressBar shows as busy; for example,
        // 0 of 0 songs shows as 0 of 1.
        progress_->setRange(0, std::max(1, total));
        progress_->setValue(done);
        // The problem count is the table's row count, so it includes every problem added so far.
        status_->setText(QStringLiteral("已检查 %1 / %2 首, 发现问题 %3 个").arg(done).arg(total).arg(problems_->rowCount()));
    });
    connect(&check_, &SongFileCheck::problemFound, this, &CheckWindow::addProblem);
    connect(&check_, &SongFileCheck::finished, this, &CheckWindow::showFinished);
}

void CheckWindow::Command_start_Click() {
    // A second Start while the check runs is ignored, so the table is never cleared under a live
    // check.
    if (check_.running())
        return;
    problems_->setRowCount(0);
    // If start throws, one message is shown and the buttons keep their state.
    const bool started = ctx_.guarded([&] { check_.start(); });
    if (!started)
        return;
    // The buttons follow running() after start: if the check is not running, Start stays enabled
    // and Cancel disabled.
    start_->setEnabled(!check_.running());
    cancel_->setEnabled(check_.running());
}

void CheckWindow::Command_cancel_Click() { check_.cancel(); }

void CheckWindow::Command_open_Click() {
    const int row = problems_->currentRow();
    // Nothing happens when no row is current or the row has no id item.
    if (row < 0 || !problems_->item(row, kId))
        return;
    if (open_song_)
        open_song_(problems_->item(row, kId)->data(Qt::DisplayRole).toLongLong());
}

void CheckWindow::addProblem(const SongFileProblem &problem) {
    // Rows stay in song-id order as results arrive in any order.
    int row = problems_->rowCount();
    // Walks up from the end past rows with larger ids. For ids 3, 7, 9 and a new id 5, it stops at
    // row 1, giving 3, 5, 7, 9. An equal id goes after the existing ones.
    while (row > 0 && problems_->item(row - 1, kId)->data(Qt::DisplayRole).toLongLong() > problem.song_id)
        --row;
    problems_->insertRow(row);
    auto *id = new QTableWidgetItem;
    // The id is stored as a number in DisplayRole, so the comparison above is numeric and
    // Command_open_Click reads it back with toLongLong.
    id->setData(Qt::DisplayRole, problem.song_id);
    problems_->setItem(row, kId, id);
    problems_->setItem(row, kTitle, new QTableWidgetItem(problem.title));
    problems_->setItem(row, kFile, new QTableWidgetItem(problem.file));
    problems_->setItem(row, kProblem, new QTableWidgetItem(problemCaption(problem.problem)));
    problems_->setItem(row, kDetail, new QTableWidgetItem(problem.detail));
}

void CheckWindow::showFinished(bool cancelled) {
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    const int count = problems_->rowCount();
    // On cancel, the counts come from the check's own done and total, not from the last progress
    // signal.
    if (cancelled)
        status_->setText(QStringLiteral("检查已取消: 已检查 %1 / %2 首, 发现问题 %3 个")
                             .arg(check_.done())
                             .arg(check_.total())
                             .arg(count));
    else if (count == 0)
        status_->setText(QStringLiteral("检查完毕: %1 首歌曲的文件都没有问题").arg(check_.total()));
    else
        status_->setText(QStringLiteral("检查完毕: %1 首歌曲, 发现问题 %2 个").arg(check_.total()).arg(count));
}

void CheckWindow::closeEvent(QCloseEvent *event) {
    // Cancelling here keeps the check from going on once the window is closed.
    check_.cancel(); // the helpers stop with the window
    QWidget::closeEvent(event);
}

} // namespace admin
