#pragma once
// The two places where the staff program waits for a person: message boxes and the
// open-file dialog. The program uses the dialog classes; tests use the recorder and the
// fixed answer.

#include "ui/notifier.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace admin {

// Messages to the staff: the shared notifier (titled boxes in the program, a recorder in tests).
using ui::MessageBoxNotifier;
using ui::Notifier;
using ui::RecordingNotifier;

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file's full path, or nothing when the person cancels. `filter` is in Qt's
    // form ("Name (*.a *.b);;Other (*.c)"); the first filter is selected.
    virtual std::optional<QString> chooseFile(QWidget *parent, const QString &folder, const QString &filter) = 0;
};

class DialogFileChooser : public FileChooser {
public:
    std::optional<QString> chooseFile(QWidget *parent, const QString &folder, const QString &filter) override;
};

class FixedFileChooser : public FileChooser {
public:
    std::optional<QString> chooseFile(QWidget *, const QString &folder, const QString &filter) override {
        asked_folder = folder;
        asked_filter = filter;
        return answer;
    }
    std::optional<QString> answer;
    QString asked_folder;
    QString asked_filter;
};

} // namespace admin
