// The room's queue as phones and keys share it: its bound, refused alike by the keys and the
// page, and the page's cheap poll of a queue that has not changed.

#include "phone_client.h"

#include "catalogue/room_catalogue.h"

#include <QJsonArray>

#include <functional>

namespace {

struct Poll {
    int status = 0;
    QByteArray tag;
    QByteArray body;
};

Poll pollQueue(PhoneRoom &p, const QByteArray &tag = {}) {
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!tag.isEmpty())
        headers.append({"If-None-Match", tag});
    QNetworkReply *reply = p.send(QStringLiteral("api/queue"), headers);
    if (!reply->isFinished())
        QSignalSpy(reply, &QNetworkReply::finished).wait(20000);
    Poll poll;
    poll.tag = reply->rawHeader("ETag");
    const PhoneAnswer answer = PhoneRoom::wait(reply);
    poll.status = answer.status;
    poll.body = answer.body;
    return poll;
}

} // namespace

class PhoneQueueTest : public QObject {
    Q_OBJECT

private slots:
    void fullQueueRefusesKeysAndPhonesAlike() {
        PhoneRoom p;
        p.fx.settings.queue_limit = 3;
        QList<qint64> songs;
        for (const char *name : {"A", "B", "C", "D"})
            songs << p.fx.addSong(QString::fromLatin1(name));
        p.start();
        // Three wait (ordered while nothing may play yet): the queue is full.
        QList<qint64> entries;
        for (int i = 0; i < 3; ++i)
            entries << p.fx.room->catalogue().orderSong(songs[i]);

        const PhoneAnswer refused = p.order(songs[3]);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json().value(QStringLiteral("error")).toString(), QStringLiteral("queue full"));
        QCOMPARE(refused.json().value(QStringLiteral("message")).toString(), p.fx.room->queueFullText());
        QVERIFY(p.fx.room->queueFullText().contains(QStringLiteral("3")));
        QCOMPARE(p.fx.queueRows(), 3);

        // The keys: the most played songs, digit 4 orders D; the screen says why not.
        p.fx.press(Qt::Key_Return);
        p.fx.pressDigits(QStringLiteral("6"));
        QCOMPARE(p.fx.focusedName(), QStringLiteral("f_song_list"));
        p.fx.notifier.messages.clear();
        p.fx.pressDigits(QStringLiteral("4"));
        QCOMPARE(p.fx.queueRows(), 3);
        QCOMPARE(p.fx.notifier.messages, QStringList{p.fx.room->queueFullText()});

        // A song leaves the queue: there is room for one more, by either way.
        QCOMPARE(p.post(QStringLiteral("api/remove"), QStringLiteral(R"({"entry":%1})").arg(entries[0]).toUtf8()).status, 200);
        QCOMPARE(p.order(songs[3]).status, 200);
    }

    void unchangedQueueIsAnsweredWithoutItsList() {
        PhoneRoom p;
        QList<qint64> songs;
        for (const char *name : {"A", "B", "C"})
            songs << p.fx.addSong(QString::fromLatin1(name));
        p.start();
        catalogue::RoomCatalogue &queue = p.fx.room->catalogue();
        qint64 first = queue.orderSong(songs[0]);
        queue.orderSong(songs[1]);

        Poll poll = pollQueue(p);
        QCOMPARE(poll.status, 200);
        QVERIFY(!poll.tag.isEmpty());
        Poll again = pollQueue(p, poll.tag);
        QCOMPARE(again.status, 304);
        QVERIFY(again.body.isEmpty());

        // Every change of the queue, whoever makes it, gives a new list and a new tag.
        catalogue::RoomCatalogue desk(*p.fx.db); // another program on the same catalogue
        const std::vector<std::pair<const char *, std::function<void()>>> changes{
            {"ordered", [&] { queue.orderSong(songs[2]); }},
            {"moved to the front", [&] { p.fx.room->moveToFront(first); }},
            {"removed", [&] { queue.removeFromQueue(first); }},
            {"ordered by another program", [&] { first = desk.orderSong(songs[0]); }},
            {"started", [&] { queue.markStarted(first); }},
            {"song deleted from the catalogue",
             [&] { p.fx.db->execute(QStringLiteral("delete from song where s_id = ?"), {songs[1]}); }},
            {"emptied by the front desk", [&] { desk.clearQueue(); }},
        };
        for (const auto &[what, change] : changes) {
            change();
            const Poll changed = pollQueue(p, poll.tag);
            QVERIFY2(changed.status == 200, what);
            QVERIFY2(changed.tag != poll.tag, what);
            QCOMPARE(pollQueue(p, changed.tag).status, 304);
            poll = changed;
        }
        QCOMPARE(QJsonDocument::fromJson(poll.body).object().value(QStringLiteral("queue")).toArray().size(), 0);
    }
};

QTEST_MAIN(PhoneQueueTest)
#include "tst_phone_queue.moc"
