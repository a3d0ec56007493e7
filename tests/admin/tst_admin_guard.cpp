// Whatever an action of the staff program throws ends as one message, and the program goes
// on: inside a form's guarded work, in a button's action and in a call the event loop makes.
// Runs under the program's own application object.
#include "admin_fixture.h"

#include "admin/action_guard.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <vector>

namespace {

admin::GuardedApplication *application() { return static_cast<admin::GuardedApplication *>(qApp); }

// Sends the application's messages to `notifier` while it lives.
struct MessagesTo {
    explicit MessagesTo(admin::Notifier &notifier) { application()->setNotifier(&notifier); }
    ~MessagesTo() { application()->setNotifier(nullptr); }
};

struct NoneOfOurs {};

void failAs(const QString &kind) {
    if (kind == QLatin1String("catalogue"))
        throw catalogue::DbError("disk I/O error");
    if (kind == QLatin1String("playback"))
        throw playback::EngineError("no decoder");
    if (kind == QLatin1String("standard library"))
        (void)std::vector<int>().at(3);
    if (kind == QLatin1String("bad allocation"))
        throw std::bad_alloc();
    throw NoneOfOurs{};
}

} // namespace

class GuardTest : public QObject {
    Q_OBJECT
private slots:
    void anyFailureOfAnActionBecomesOneMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("catalogue") << "catalogue" << "数据库错误: disk I/O error";
        QTest::newRow("playback") << "playback" << "播放错误: no decoder";
        QTest::newRow("standard library") << "standard library" << "程序内部错误,操作没有完成: vector::_M_range_check";
        QTest::newRow("out of memory") << "bad allocation" << "程序内部错误,操作没有完成: std::bad_alloc";
        QTest::newRow("a type of no library") << "none of ours" << "程序内部错误,操作没有完成(未知的错误)";
    }
    void anyFailureOfAnActionBecomesOneMessage() {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        ADMIN_FIXTURE(fx);
        const MessagesTo recorded(fx.notifier_);
        QStringList &messages = fx.messages();
        const auto fail = [kind] { failAs(kind); };

        QVERIFY(!fx.context().guarded(fail));
        QCOMPARE(messages.size(), 1);

        QPushButton button(QStringLiteral("action"));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        auto failing = connect(&button, &QPushButton::clicked, fail);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(messages.size(), 2);

        QTimer::singleShot(0, &button, fail);
        QTRY_COMPARE(messages.size(), 3);
        for (const QString &message : messages)
            QVERIFY2(message.startsWith(shown), qPrintable(message));

        // The program goes on: the button's next action runs.
        disconnect(failing);
        bool ran = false;
        connect(&button, &QPushButton::clicked, [&] { ran = true; });
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(ran);
        QCOMPARE(messages.size(), 3);
    }
};

// This test throws through Qt's event delivery on purpose, to show that the last-resort guard
// turns any failure into one message. Qt's own frames are built without clean-ups for
// exceptions, so the event copies and accessibility entries they held are lost on that path (a
// few hundred bytes; the program's own handlers catch their failures before Qt sees them). In a
// sanitizer build (tools/run-tests --asan) that loss is not reported as a leak of ours.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

int main(int argc, char *argv[]) {
    admin::GuardedApplication app(argc, argv);
    GuardTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_admin_guard.moc"
