#pragma once
// The front desk's rooms window: every room of the house that has a queue, the song it started
// last and the songs waiting in the order the room will play them, refreshed every few
// seconds; and one action, emptying the selected room's queue when its group leaves.

#include "admin_context.h"

#include "catalogue/front_desk.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace admin {

class RoomsWindow : public QWidget {
    Q_OBJECT
public:
    // Asks the person a yes-or-no question; the program asks with a message box.
    using Confirm = std::function<bool(QWidget *parent, const QString &question)>;
    static bool askWithMessageBox(QWidget *parent, const QString &question);

    static constexpr int kRefreshMs = 3000;

    explicit RoomsWindow(AdminContext &context, QWidget *parent = nullptr);
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    // Reads every room's queue again. A catalogue that cannot be read is shown in the
    // window's status line (no message box every few seconds); the list stays as it was.
    void refresh();
    // Empties the selected room's queue after the person confirms.
    void Command_empty_Click();

    // The room of each row, as stored ("" for a one-room catalogue).
    QString roomOfRow(int row) const;

private:
    void fill(const std::vector<catalogue::RoomQueue> &rooms);
    QString selectedRoom() const;

    AdminContext &ctx_;
    catalogue::FrontDesk desk_;
    Confirm confirm_ = askWithMessageBox;
    QTableWidget *table_ = nullptr;
    QLabel *status_ = nullptr;
    QPushButton *empty_ = nullptr;
    QTimer *timer_ = nullptr;
};

} // namespace admin
