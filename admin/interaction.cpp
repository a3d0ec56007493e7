/*
 * Opens Qt's open-file dialog with the first ";;"-separated filter preselected, and turns the
 * empty path of a cancel into no result.
 */
#include "interaction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace admin {

std::optional<QString> DialogFileChooser::chooseFile(QWidget *parent, const QString &folder, const QString &filter) {
    const QString firstFilter = filter.section(QStringLiteral(";;"), 0, 0);
    QString selected = firstFilter;
    const QString path = QFileDialog::getOpenFileName(parent, QString(), folder, filter, &selected);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace admin
