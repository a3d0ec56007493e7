/*
 * Fills an empty catalogue with random but repeatable singers, songs and queue rows shaped like a
 * room's, and builds the song selections the benchmark lists. It also copies a filled catalogue
 * onto a server database and picks the phone search texts. A Generator seeded from the shape draws
 * every value, so the same seed gives the same catalogue. fillCatalogue writes all rows in one
 * transaction and times only the pinyin key work.
 */
#include "synthetic_catalogue.h"

#include "catalogue/pinyin.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cmath>

using catalogue::Database;
using catalogue::Row;
using catalogue::Rows;

namespace {

const QStringList kEnglishWords = {
    "love", "heart", "night", "dream", "blue", "sky", "rain", "fire", "moon", "star", "forever", "baby", "dance",
    "time", "world", "home", "road", "light", "summer", "tears", "angel", "my", "you", "the", "of", "again",
    "kiss", "crazy", "sweet", "wild", "river", "ocean", "city", "girl", "boy", "yesterday", "tonight", "music"};

class Generator {
public:
    explicit Generator(quint32 seed) : random_(seed) {
        // Common characters: the basic CJK block, as titles mostly use.
        for (char32_t c = 0x4E00; c < 0x4E00 + 3500; ++c)
            characters_ << QString::fromUcs4(&c, 1);
    }

    // A value in 0..n-1 from the seeded generator.
    int below(int n) { return int(random_.bounded(quint32(n))); }
    bool chance(double p) { return random_.generateDouble() < p; }

    QString chineseText(int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += characters_.at(below(int(characters_.size())));
        return text;
    }
    QString englishTitle() {
        QStringList words;
        const int count = 1 + below(5);
        for (int i = 0; i < count; ++i)
            words << kEnglishWords.at(below(int(kEnglishWords.size())));
        words.first()[0] = words.first()[0].toUpper();
        return words.join(QLatin1Char(' '));
    }
    // Title lengths 1..10, most often 3 to 6 characters.
    int titleLength() { return weighted({2, 8, 16, 20, 16, 12, 9, 7, 5, 5}); }
    // A few singers sing most songs (Zipf-like popularity).
    int singerIndex(int singers) { return int(std::pow(random_.generateDouble(), 2.5) * singers); }
    // Play counts: most songs rarely played, a few very often.
    qint64 hits() { return qint64(std::floor(2000.0 * std::pow(random_.generateDouble(), 8.0))); }
    // Languages 1..6, Mandarin most often.
    int language() { return weighted({55, 15, 8, 12, 5, 5}); }

private:
    // 1..n, value i with weight weights[i-1] out of 100.
    int weighted(std::initializer_list<int> weights) {
        // Walks the weights, subtracting each from a draw in 0..99. With titleLength's weights a
        // draw of 27 passes 2, 8 and 16 (27→25→17→1) and stops at 20, giving 4. If the weights sum
        // below 100, a draw past them gives 1.
        int pick = below(100);
        int value = 1;
        for (const int w : weights) {
            if (pick < w)
                return value;
            pick -= w;
            ++value;
        }
        return 1;
    }

    QRandomGenerator random_;
    QStringList characters_;
};

} // namespace

double fillCatalogue(Database &db, const SyntheticShape &shape) {
    Generator gen(shape.seed);
    catalogue::PinyinAbbreviator abbreviator(db);
    QElapsedTimer keyTime;
    qint64 keyNanos = 0;
    db.transaction([&] {
        std::vector<QVariantList> rows;
        for (int i = 0; i < shape.singers; ++i) {
            // Kinds are 1..3. Only kind 3 may get an English name (30% of them); the rest get two
            // or three characters.
            const int kind = 1 + gen.below(3);
            const QString name = kind == 3 && gen.chance(0.3) ? gen.englishTitle() : gen.chineseText(2 + gen.below(2));
            keyTime.start();
            const QString key = abbreviator.singerKey(name);
            keyNanos += keyTime.nsecsElapsed();
            // Each picture file is named after the singer's position counting from 1, and about 5%
            // of singers are hidden.
            rows.push_back({name, key, kind, QStringLiteral("%1.jpg").arg(i + 1), gen.chance(0.05) ? 1 : 0});
        }
        db.executeMany(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide) "
                                      "values(?, ?, ?, ?, ?)"),
                       rows);
        const QString insertSong = QStringLiteral(
            "insert into song(s_name, s_name_short, s_singer, s_language, s_type, s_sing_channel, s_music_channel, "
            "s_volume, s_songfile, s_hit) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        rows.clear();
        for (int i = 0; i < shape.songs; ++i) {
            const bool english = gen.chance(0.25);
            const QString title = english ? gen.englishTitle() : gen.chineseText(gen.titleLength());
            keyTime.start();
            const QString key = abbreviator.songKey(title);
            keyNanos += keyTime.nsecsElapsed();
            const int type = gen.chance(0.6) ? 0 : 1 + gen.below(5);
            // Singer numbers follow the power curve in singerIndex, 1..shape.singers, so low
            // numbers get most songs: a draw of 0.5 with 1000 singers gives index 176, singer 177.
            QString singer = QString::number(1 + gen.singerIndex(shape.singers));
            // Only type 1 songs may list a second singer, joined by a comma; it may repeat the
            // first.
            if (type == 1 && gen.chance(0.7))
                singer += QLatin1Char(',') + QString::number(1 + gen.singerIndex(shape.singers));
            // English titles always get language 4, and the others draw from the weighted
            // languages.
            const int language = english ? 4 : gen.language();
            const bool vcd = gen.chance(0.5);
            // The two channel columns swap with vcd, and files go in folders of 1000: i = 12345
            // becomes 12/12346.vob, or .dat when vcd.
            rows.push_back({title, key, singer, language, type, vcd ? 0 : 1, vcd ? 1 : 0, 80 + gen.below(21),
                            QStringLiteral("%1/%2.%3").arg(i / 1000).arg(i + 1).arg(vcd ? "dat" : "vob"), gen.hits()});
            // Inserts every 50,000 rows and at the last song, so the vector never holds the whole
            // table and is empty again for the queue rows.
            if (rows.size() == 50000 || i + 1 == shape.songs) {
                db.executeMany(insertSong, rows);
                rows.clear();
            }
        }
        // A room in use: a few started songs and a short waiting queue, two of them moved.
        for (int i = 0; i < 40; ++i)
            rows.push_back({1 + gen.below(shape.songs), i < 25 ? 1 : 0});
        // Of the 40 queue rows, the first 25 are marked completed and the other 15 wait.
        db.executeMany(QStringLiteral("insert into vod(v_song, v_iscompleted) values(?, ?)"), rows);
        db.execute(QStringLiteral("update vod set v_firsttime = ? where v_id in (30, 35)"),
                   {QStringLiteral("2026-12-13 21:00:00.000")});
    });
    // Only the seconds spent making pinyin keys, not the whole fill.
    return double(keyNanos) / 1e9;
}

catalogue::SongSelection selectionFor(int mode, const QVariant &value) {
    catalogue::SongSelection s;
    // Every field is set from the one value, and the list mode decides which of them a list reads.
    s.list_mode = mode;
    s.title_length = value.toInt();
    s.song_initials = s.singer_initials = value.toString();
    s.chosen_singer_id = value.toLongLong();
    s.chosen_language = s.chosen_type = value.toInt();
    return s;
}

// Copies the catalogue file's singers and songs onto the server, many rows a statement (the
// server's triggers make the derived singer rows), and lets the server gather its statistics
// and settle as its own autovacuum would have it.
void copyToServer(Database &file, Database &server) {
    const auto copy = [&](const QString &table, const QString &key, const QStringList &columns) {
        // Keyset paging: each batch reads 1000 rows in key order after the last key copied, so no
        // offset scan grows with the table.
        const QString select = QStringLiteral("select %1 from %2 where %3 > ? order by %3 limit 1000")
                                   .arg(columns.join(QStringLiteral(", ")), table, key);
        qint64 last = 0;
        for (;;) {
            const Rows rows = file.query(select, {last});
            if (rows.empty())
                break;
            QStringList tuples;
            QVariantList params;
            // One placeholder tuple per row, so a batch of 1000 songs binds 11,000 parameters in a
            // single insert.
            const QString tuple = QStringLiteral("(") + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
            for (const Row &row : rows) {
                tuples << tuple;
                for (int i = 0; i < columns.size(); ++i)
                    params << row.value(i);
            }
            server.execute(QStringLiteral("insert into %1(%2) values %3").arg(table, columns.join(QStringLiteral(", ")), tuples.join(QLatin1Char(','))),
                           params);
            last = rows.back().integer(key);
        }
        // The copied rows keep their own ids, so the server's sequence is moved to the largest
        // one; otherwise the server's next generated id could clash with a copied row.
        server.scalar(QStringLiteral("select setval(pg_get_serial_sequence('%1', '%2'), (select max(%2) from %1))").arg(table, key));
    };
    copy(QStringLiteral("singer"), QStringLiteral("sg_id"),
         {QStringLiteral("sg_id"), QStringLiteral("sg_name"), QStringLiteral("sg_name_short"), QStringLiteral("sg_kind"),
          QStringLiteral("sg_picfile"), QStringLiteral("sg_hide")});
    copy(QStringLiteral("song"), QStringLiteral("s_id"),
         {QStringLiteral("s_id"), QStringLiteral("s_name"), QStringLiteral("s_name_short"), QStringLiteral("s_singer"),
          QStringLiteral("s_language"), QStringLiteral("s_type"), QStringLiteral("s_sing_channel"),
          QStringLiteral("s_music_channel"), QStringLiteral("s_volume"), QStringLiteral("s_songfile"), QStringLiteral("s_hit")});
    // What the server's autovacuum does after a large load: statistics, and the visibility map
    // that lets index-only scans skip the table.
    server.executeScript(QStringLiteral("vacuum analyze;"));
}

QStringList phoneSearchTexts(Database &db) {
    // Two characters from the second position of the first five-character language 1 title, used
    // as the rare-title search.
    const QString rareTitle = db.scalar(QStringLiteral("select substr(s_name, 2, 2) from song where length(s_name) = 5 "
                                                       "and s_language = 1 order by s_id limit 1")).toString();
    return {QString(), QStringLiteral("z"), QStringLiteral("zg"), QStringLiteral("爱"), rareTitle, QStringLiteral("qqqq")};
}
