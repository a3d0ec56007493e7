#pragma once
// The window "导入歌曲目录": fills the catalogue from a folder of song files inside the data
// folder, with a progress dialog whose Cancel undoes the import, and shows what was done.

#include "admin_context.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace admin {

class ImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImportWindow(AdminContext &context, QWidget *parent = nullptr);

    // The folder dialog; tests give a fixed answer.
    std::function<std::optional<QString>(QWidget *parent, const QString &start)> chooseFolder;

    void Command_browse_Click();
    void Command_import_Click();

signals:
    // Songs or singers were added: the grids reload.
    void imported();

private:
    // The import's refusal of a folder, for a message; empty when the folder can be imported.
    QString refusal(const QString &folder) const;

    AdminContext &ctx_;
    QLineEdit *folder_ = nullptr;
    QPlainTextEdit *summary_ = nullptr;
    QPushButton *import_ = nullptr;
};

} // namespace admin
