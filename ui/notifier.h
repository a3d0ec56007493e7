#pragma once
// Messages to the person in front of the screen: a box with an OK button in the programs;
// tests record them instead.

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

class Notifier {
public:
    enum class Severity { Information, Critical };
    virtual ~Notifier() = default;
    // Shows `text` and returns when it has been confirmed.
    void message(const QString &text, Severity severity = Severity::Information) { show(text, severity); }

protected:
    virtual void show(const QString &text, Severity severity) = 0;
};

class MessageBoxNotifier : public Notifier {
public:
    // Plain: the room's boxes, no icon and no title, over `parent`. Titled: the staff program's,
    // with the program's name as title and an icon for the severity, over the active window.
    enum class Look { Plain, Titled };
    explicit MessageBoxNotifier(Look look = Look::Titled, QWidget *parent = nullptr) : look_(look), parent_(parent) {}

protected:
    void show(const QString &text, Severity severity) override;

private:
    Look look_;
    QWidget *parent_;
};

// Keeps every message; confirms at once.
class RecordingNotifier : public Notifier {
public:
    QStringList messages;

protected:
    void show(const QString &text, Severity) override { messages.append(text); }
};

} // namespace ui
