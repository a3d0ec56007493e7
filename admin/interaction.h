#pragma once
// The two places where the staff program waits for a person: message boxes and the
// open-file dialog. The program uses the dialog classes; tests use the recorder and the
// fixed answer.

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace admin {

class Notifier {
public:
    enum class Severity { Information, Critical };
    virtual ~Notifier() = default;
    // An OK-only message.
    virtual void message(const QString &text, Severity severity = Severity::Information) = 0;
};

class MessageBoxNotifier : public Notifier {
public:
    void message(const QString &text, Severity severity) override;
};

class RecordingNotifier : public Notifier {
public:
    void message(const QString &text, Severity) override { messages.append(text); }
    QStringList messages;
};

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
