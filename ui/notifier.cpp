/*
 * Shows messages as modal Qt message boxes. The plain look runs an untitled, iconless box over the
 * given parent. The titled look picks critical or information style and falls back to the active
 * window.
 */
#include "notifier.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

void MessageBoxNotifier::show(const QString &text, Severity severity) {
    // Severity has no effect on the plain look.
    if (look_ == Look::Plain) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok, parent_);
        box.exec();
        return;
    }
    QWidget *parent = parent_ ? parent_ : QApplication::activeWindow();
    const QString title = QApplication::applicationName();
    if (severity == Severity::Critical)
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

} // namespace ui
