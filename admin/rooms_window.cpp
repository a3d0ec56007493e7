/*
 * Shows every room's queue in a table refreshed every kRefreshMs, and empties the selected room's
 * queue after a confirmation. Each row keeps the catalogue's room name in the room cell's UserRole
 * data, while the cell shows "(本机)" for the unnamed room. refresh rebuilds all rows from the desk
 * and restores the selection by room name. A database error turns the status line red with its
 * message instead of escaping the timer.
 */
#include "rooms_window.h"

#include "form_controls.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

// ColumnCount stays last, so it equals the number of columns the table is built with.
enum Column { RoomColumn, CurrentColumn, WaitingColumn, ColumnCount };

// The room as the desk calls it; a one-room catalogue's queue has no room name.
QString shownRoom(const QString &room) { return room.isEmpty() ? QStringLiteral("(本机)") : room; }

// Numbers the waiting songs from 1 and separates them with two spaces, for example "1.A  2.B".
QString waitingText(const std::vector<catalogue::QueueEntry> &waiting) {
    QStringList parts;
    for (size_t i = 0; i < waiting.size(); ++i)
        parts << QStringLiteral("%1.%2").arg(i + 1).arg(waiting[i].song.name);
    return parts.join(QStringLiteral("  "));
}

} // namespace

bool RoomsWindow::askWithMessageBox(QWidget *parent, const QString &question) {
    // No is the default button, so pressing Enter answers no.
    return QMessageBox::question(parent, QStringLiteral("songadmin"), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

RoomsWindow::RoomsWindow(AdminContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window), ctx_(context), desk_(*context.installation.db) {
    setObjectName(QStringLiteral("f_rooms"));
    setWindowTitle(QStringLiteral("房间点歌"));

    table_ = named(new QTableWidget(0, ColumnCount, this), QStringLiteral("Grid_rooms"));
    table_->setHorizontalHeaderLabels({QStringLiteral("房间"), QStringLiteral("正在播放"), QStringLiteral("等候的歌曲")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(RoomColumn, twips(1200));
    table_->setColumnWidth(CurrentColumn, twips(3000));

    status_ = makeLabel(this, QStringLiteral("Label_status"), QString());
    empty_ = makeButton(this, QStringLiteral("Command_empty"), QStringLiteral("清空该房间的点歌"), 2055);
    connect(empty_, &QPushButton::clicked, this, &RoomsWindow::Command_empty_Click);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(empty_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);
    resize(twips(9000), twips(6000));

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer_refresh"));
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, &RoomsWindow::refresh);
    timer_->start();
    // Filled at once rather than only after the first interval.
    refresh();
}

QString RoomsWindow::roomOfRow(int row) const {
    const QTableWidgetItem *item = table_->item(row, RoomColumn);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QString RoomsWindow::selectedRoom() const {
    const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
    if (ranges.isEmpty())
        return QString();
    return roomOfRow(ranges.first().topRow());
}

void RoomsWindow::refresh() {
    // Only a DbError is caught here. The status line is reset to its normal colour on the next
    // good refresh.
    try {
        fill(desk_.rooms());
        status_->setStyleSheet(QString());
        status_->setText(QStringLiteral("%1 个房间有点歌").arg(table_->rowCount()));
    } catch (const catalogue::DbError &error) {
        qCWarning(lcForms).noquote() << "rooms:" << error.message();
        status_->setStyleSheet(QStringLiteral("color: red;"));
        status_->setText(error.message());
    }
}

void RoomsWindow::fill(const std::vector<catalogue::RoomQueue> &rooms) {
    // The selection follows its room, wherever the room's row is now.
    const QString selected = table_->selectedRanges().isEmpty() ? QString() : selectedRoom();
    // The selection is tested separately, because an empty room name is a real room (the unnamed
    // one) and cannot mean "no selection".
    const bool hadSelection = !table_->selectedRanges().isEmpty();
    // Cleared before the rows are rebuilt, so no stale row stays selected when rooms move or
    // disappear.
    table_->clearSelection();
    table_->setRowCount(int(rooms.size()));
    for (int row = 0; row < int(rooms.size()); ++row) {
        const catalogue::RoomQueue &queue = rooms[size_t(row)];
        auto *room = new QTableWidgetItem(shownRoom(queue.room));
        room->setData(Qt::UserRole, queue.room);
        table_->setItem(row, RoomColumn, room);
        table_->setItem(row, CurrentColumn, new QTableWidgetItem(queue.current ? queue.current->song.name : QString()));
        table_->setItem(row, WaitingColumn, new QTableWidgetItem(waitingText(queue.waiting)));
        // Room names match case-insensitively when the selection is restored.
        if (hadSelection && queue.room.compare(selected, Qt::CaseInsensitive) == 0)
            table_->selectRow(row);
    }
    // The empty button is disabled while no room has a queue.
    empty_->setEnabled(!rooms.empty());
}

void RoomsWindow::Command_empty_Click() {
    // The selection is checked rather than the name, because the unnamed room's name is empty.
    if (table_->selectedRanges().isEmpty()) {
        ctx_.notifier.message(QStringLiteral("请先选择一个房间"));
        return;
    }
    const QString room = selectedRoom();
    // confirm_ asks the question, and any answer but yes leaves the queue untouched.
    if (!confirm_(this, QStringLiteral("清空房间 %1 的全部点歌(正在播放和等候的歌曲)吗?").arg(shownRoom(room))))
        return;
    ctx_.guarded([&] { desk_.emptyRoom(room); });
    // Refreshed whether or not the guarded emptying succeeded, so the table shows what the
    // catalogue now holds.
    refresh();
}

} // namespace admin
