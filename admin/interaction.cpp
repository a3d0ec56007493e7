#include "interaction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace admin {

void MessageBoxNotifier::message(const QString &text, Severity severity) {
    QWidget *parent = QApplication::activeWindow();
    const QString title = QApplication::applicationName();
    if (severity == Severity::Critical)
        QMessageBox::critical(parent, title, text, QMessageBox::Ok);
    else
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

std::optional<QString> DialogFileChooser::chooseFile(QWidget *parent, const QString &folder, const QString &filter) {
    const QString firstFilter = filter.section(QStringLiteral(";;"), 0, 0);
    QString selected = firstFilter;
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, filter, &selected);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace admin
