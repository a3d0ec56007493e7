/*
 * Blocks in a modal, untitled box over parent_ until dismissed.
 */
#include "notifier.h"

#include <QMessageBox>

namespace room {

void MessageBoxNotifier::message(const QString &text) {
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent_);
    box.exec();
}

} // namespace room
