#pragma once
// What becomes of a failure in the staff program: every exception that an action lets out,
// of whatever type, ends as one message on the screen and the program goes on. Actions run
// their work through `runGuarded`; the application object catches what an event handler
// lets out anyway, so nothing reaches the event loop.

#include "interaction.h"

#include <QApplication>
#include <QLoggingCategory>

#include <exception>
#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcForms)

namespace admin {

// The message for `failure`: a catalogue or playback failure says which of the two failed;
// any other exception is an internal error, described by its text when it has one.
QString failureMessage(const std::exception_ptr &failure);

// Runs `work`; whatever it throws becomes one critical message on `notifier` (and a warning
// in the log). Returns false when `work` failed.
bool runGuarded(Notifier &notifier, const std::function<void()> &work);

// The staff program's application object. An exception that an event handler lets out (a
// button's action, a timer, a queued call) becomes one message and the event is dropped;
// the event loop goes on.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // Where those messages go: message boxes unless set otherwise (tests give a recorder).
    void setNotifier(Notifier *notifier) { notifier_ = notifier ? notifier : &boxes_; }

private:
    MessageBoxNotifier boxes_;
    Notifier *notifier_ = &boxes_;
    // A failure while the previous one's message is open (say, each repaint behind the box
    // failing again) is only logged, so that the boxes do not pile up without end.
    bool reporting_ = false;
};

} // namespace admin
