/*
 * Turns any exception that escapes a staff action or an event handler into one logged warning and
 * one critical message on a notifier. failureMessage rethrows a captured exception to choose its
 * text by type. runGuarded wraps a single piece of work. GuardedApplication::notify wraps every
 * event delivery and keeps one message from stacking on another.
 */
#include "action_guard.h"

#include "catalogue/database.h"
#include "playback/engine.h"

#include <QScopedValueRollback>

namespace admin {

// The catch clauses are tried in order, so the catalogue and playback errors are matched before
// the generic std::exception clause.
QString failureMessage(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const catalogue::DbError &e) {
        return QStringLiteral("数据库错误: %1").arg(e.message());
    } catch (const playback::EngineError &e) {
        return QStringLiteral("播放错误: %1").arg(e.message());
    } catch (const std::exception &e) {
        return QStringLiteral("程序内部错误,操作没有完成: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("程序内部错误,操作没有完成(未知的错误)");
    }
}

bool runGuarded(Notifier &notifier, const std::function<void()> &work) {
    std::exception_ptr failure;
    try {
        work();
        return true;
    } catch (...) {
        // Only the exception is kept here; its text is built once the catch block has ended.
        failure = std::current_exception();
    }
    // The message is shown outside the handler: a message box runs events of its own.
    const QString text = failureMessage(failure);
    qCWarning(lcForms).noquote() << text;
    notifier.message(text, Notifier::Severity::Critical);
    return false;
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    std::exception_ptr failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString text = failureMessage(failure);
    qCWarning(lcForms).noquote() << "an event handler failed:" << text;
    if (reporting_)
        return true;
    // reporting_ is true only while this message is open, and it is reset on every way out,
    // including a throw from message.
    const QScopedValueRollback busy(reporting_, true);
    try {
        notifier_->message(text, Notifier::Severity::Critical);
    } catch (...) {
        qCWarning(lcForms) << "the failure could not be shown";
    }
    return true; // the event reached its handler; it is not offered to anyone else
}

} // namespace admin
