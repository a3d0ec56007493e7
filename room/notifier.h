#pragma once
// Messages to the guests: a box with an OK button in the program; tests record them.

#include <QString>
#include <QStringList>

class QWidget;

namespace room {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows `text` and returns when it has been confirmed.
    virtual void message(const QString &text) = 0;
};

class MessageBoxNotifier : public Notifier {
public:
    explicit MessageBoxNotifier(QWidget *parent = nullptr) : parent_(parent) {}
    void message(const QString &text) override;

private:
    QWidget *parent_;
};

// Keeps every message; confirms at once.
class RecordingNotifier : public Notifier {
public:
    void message(const QString &text) override { messages.append(text); }
    QStringList messages;
};

} // namespace room
