/*
 * Builds a small sample catalogue file. createCatalogue makes the tables at `file`, then the file
 * is opened again as a Database and filled with three singers and nine songs through plain
 * inserts.
 */
#include "sample_catalogue.h"
#include "database.h"
#include "startup.h"

#include <QStringList>

namespace catalogue {

void createSampleCatalogue(const QString &file) {
    createCatalogue(file);
    const auto db = Database::open(file);
    // Singer i gets sg_kind i + 1, so the three singers have kinds 1, 2 and 3. The short name and
    // picture file are left "".
    const QStringList singers{QStringLiteral("张学友"), QStringLiteral("王菲"), QStringLiteral("五月天")};
    for (int i = 0; i < singers.size(); ++i)
        db->insert(QStringLiteral("insert into singer(sg_name, sg_name_short, sg_kind, sg_picfile) values(?, '', ?, '')"),
                   {singers[i], i + 1});
    const QStringList titles{QStringLiteral("吻别"), QStringLiteral("红豆"), QStringLiteral("倔强"), QStringLiteral("一路上有你"),
                             QStringLiteral("因为爱情"), QStringLiteral("Yesterday Once More"), QStringLiteral("我愿意"),
                             QStringLiteral("突然好想你"), QStringLiteral("十年")};
    // Song i names singer id (i % 3) + 1 as text and has 100 - i plays. For example, song 0 is "1"
    // with 100 plays and song 4 is "2" with 96 plays.
    for (int i = 0; i < titles.size(); ++i)
        db->insert(QStringLiteral("insert into song(s_name, s_name_short, s_singer, s_language, s_type, s_sing_channel, "
                                  "s_music_channel, s_songfile, s_hit) values(?, '', ?, 1, 0, 0, 1, 'none.dat', ?)"),
                   {titles[i], QString::number(i % 3 + 1), 100 - i});
}

} // namespace catalogue
