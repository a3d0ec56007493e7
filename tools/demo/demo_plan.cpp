/*
 * Turns the constant tables below into the demo's DemoPlan, and gives the same plan on every run.
 * Singers are copied in table order. Each gets a portrait seed, and all but one get a numbered
 * picture name. Songs are then built in table order: a love duet takes the next fixed male and
 * female pair, and any other song takes the next visible singer in turn. A song's 1-based position
 * sets its file name, media kind, vocal channel, volume, lyric lines and melody seed. Play counts
 * come from a rank given by a shuffle with a fixed seed, so they repeat as well.
 */
#include "demo_plan.h"

#include <cmath>
#include <random>

namespace demo {
namespace {

// One row of kSingers; its kind and hidden flag are copied unchanged into DemoSinger.
struct SingerRow {
    const char *name;
    int kind;
    bool hidden;
};

// Invented names; two hidden singers have no songs, as the staff program would leave them.
constexpr SingerRow kSingers[] = {
    {"周远航", 1, false}, {"李思雨", 2, false}, {"星河乐队", 3, false},
    {"林子轩", 1, false}, {"王晓楠", 2, false}, {"晨光组合", 3, false},
    {"陈浩然", 1, false}, {"陈静怡", 2, false}, {"Blue Harbor", 3, false},
    {"王建峰", 1, false}, {"赵雪晴", 2, false}, {"夜行者", 3, false},
    {"刘一鸣", 1, false}, {"林若溪", 2, false}, {"The Lanterns", 3, false},
    {"张家豪", 1, false}, {"孙婉清", 2, false}, {"南风组合", 3, false},
    {"黄志明", 1, false}, {"何美玲", 2, false}, {"马俊杰", 1, true},
    {"吴天宇", 1, false}, {"许嘉欣", 2, false}, {"方晓雯", 2, true},
    {"郑凯文", 1, false}, {"邓紫琳", 2, false},
};

// The singer left without a picture, to show how the room fills an empty slot.
constexpr int kSingerWithoutPicture = 11;

// One row of kSongs; language and type become the song's language and type unchanged.
struct SongRow {
    const char *title;
    int language;
    int type;
};

// Titles of 1 to 10 characters; languages 1 Mandarin, 2 Cantonese, 3 Taiwanese, 4 English,
// 5 Japanese, 6 Korean; categories 0 ordinary, 1 love duet, 2 festive, 3 revolutionary,
// 4 disco, 5 award-winning hits.
constexpr SongRow kSongs[] = {
    {"雨", 1, 0}, {"月光", 1, 0}, {"向日葵", 1, 0}, {"明天会好", 1, 0}, {"我们的故事", 1, 5},
    {"风", 2, 0}, {"晚风", 2, 0}, {"旧时光", 2, 5}, {"城市之光", 2, 0}, {"最美的时光", 1, 5},
    {"家", 3, 0}, {"童年", 1, 0}, {"蒲公英", 1, 0}, {"爱在心头", 1, 1}, {"温柔的晚风", 5, 0},
    {"梦", 5, 0}, {"远方", 1, 0}, {"鹊桥会", 1, 1}, {"北方的雪", 1, 0}, {"听海的声音", 6, 0},
    {"桥", 6, 0}, {"归途", 3, 0}, {"放风筝", 1, 0}, {"今夜无眠", 2, 0}, {"月亮在身边", 1, 0},
    {"花开", 1, 0}, {"青石巷", 1, 0}, {"一路同行", 1, 0}, {"彩虹的约定", 1, 1}, {"初雪", 5, 0},
    {"北极星", 2, 0}, {"花好月圆", 1, 2}, {"让我们相爱", 1, 1}, {"渡口", 1, 0}, {"大草原", 1, 0},
    {"恭喜恭喜", 1, 2}, {"歌唱新时代", 1, 3}, {"星空", 6, 0}, {"山歌好", 3, 0}, {"步步高升", 1, 2},
    {"走向新征程", 1, 3}, {"故乡", 1, 0}, {"彩云间", 1, 0}, {"欢聚一堂", 1, 2}, {"灯火里的家", 1, 0},
    {"晨曦", 2, 0}, {"红灯笼", 1, 2}, {"红旗飘飘", 1, 3}, {"午夜的派对", 2, 4}, {"灯塔", 1, 0},
    {"好日子", 1, 2}, {"长征路上", 1, 3}, {"一起来跳舞", 1, 4}, {"约定", 1, 1}, {"新年好", 3, 2},
    {"军民鱼水", 1, 3}, {"金色的回忆", 2, 5}, {"情书", 2, 1}, {"过大年", 1, 2}, {"星火燎原", 1, 3},
    {"永远的经典", 1, 5}, {"心跳", 1, 4}, {"春天里", 1, 0}, {"跳起舞来", 1, 4}, {"你是我的歌", 1, 0},
    {"海岸", 5, 0}, {"小情歌", 1, 0}, {"舞动青春", 6, 4}, {"花儿为你开", 3, 0}, {"年华", 1, 5},
    {"你和我", 1, 1}, {"午夜霓虹", 2, 4}, {"我和你的夏天", 1, 1}, {"回声", 1, 0}, {"雨中人", 2, 0},
    {"节奏之夜", 1, 4}, {"一起看流星雨", 1, 1}, {"海之声", 5, 0}, {"金色年代", 2, 5}, {"想念你的笑容", 1, 0},
    {"咖啡馆", 1, 0}, {"岁月如歌", 2, 5}, {"明天会更美好", 1, 0}, {"黄昏后", 3, 0}, {"春风十里", 1, 0},
    {"祝福你新年好", 1, 2}, {"半糖心", 6, 0}, {"万里晴空", 1, 0}, {"爱情来的时候", 1, 0}, {"心中的歌", 3, 0},
    {"城市的另一边", 2, 0}, {"风雨同路", 2, 0}, {"夜空中的星光", 5, 0}, {"等你回来", 1, 1}, {"遥远的地平线", 1, 0},
    {"相约黄昏", 1, 1}, {"红星闪闪", 1, 3}, {"让我们荡起双桨", 1, 0}, {"我在春天等你来", 1, 0}, {"夜色温柔的城市", 2, 0},
    {"我们都是追梦人", 1, 5}, {"风吹过你的窗前", 1, 0}, {"今夜我们一起唱", 1, 2}, {"大家一起来欢唱", 3, 2}, {"星光照亮回家路", 1, 0},
    {"在那遥远的小山村", 1, 0}, {"月亮照在回家的路", 1, 0}, {"今夜星光多么灿烂", 2, 0}, {"欢乐的节奏响起来", 1, 4},
    {"我们的明天更辉煌", 1, 3}, {"每一个明天都会更好", 1, 0}, {"我们一起走过的岁月", 1, 5}, {"春风吹过山岗和田野", 1, 0},
    {"那些年我们一起唱的歌", 1, 5}, {"我想和你一起去看日出", 1, 1},
    {"Blue Sky", 4, 0}, {"Moonlight", 4, 5}, {"Hello Rain", 4, 0}, {"Forever", 4, 1}, {"Star Road", 4, 0},
    {"Sweet Home", 4, 2}, {"Lucky Day", 4, 0}, {"Open Road", 4, 0}, {"Slow Dance", 4, 4}, {"Rain", 4, 0},
    {"Go Go Go", 4, 4}, {"Shine", 4, 5},
};

// Caption lines for songs that are not in English; each such song picks two of these sixteen by
// its index.
constexpr const char *kChineseLyrics[] = {
    "轻轻地唱 一首心里的歌", "月光洒在回家的路上", "风吹过窗前 想起你的脸", "我们走过 春夏和秋冬",
    "星星陪着我 一直到天亮", "把昨天的梦 写成明天的诗", "远方的灯火 照亮我的心", "这一刻 让我们一起唱",
    "雨停了 天边挂着彩虹", "每一个笑容 都是好时光", "牵着你的手 走过小路", "花开的季节 你在身边",
    "城市的夜晚 灯光闪烁", "唱吧 跳吧 快乐每一天", "青春的脚步 从不停留", "把祝福 送给每一个人",
};

// Caption lines for songs in language 4.
constexpr const char *kEnglishLyrics[] = {
    "Sing along under the open sky", "Every night I hear your song", "Walking slowly down the road",
    "Hold my hand and dance with me", "Here comes the morning light", "We will shine like the stars",
};

// The pairs of a love duet: a male and a female voice (indexes into kSingers).
constexpr int kDuetPairs[][2] = {{0, 1}, {3, 4}, {6, 7}, {9, 10}, {12, 13}, {15, 16}, {18, 19}, {21, 22}, {24, 25}};

// The number is zero-padded to four digits and given the extension of its media kind: 7 as a video
// CD gives "0007.dat", 8 as a DVD gives "0008.vob".
QString fileName(int number, MediaKind media)
{
    return QStringLiteral("%1.%2").arg(number, 4, 10, QLatin1Char('0'))
        .arg(media == MediaKind::VideoCd ? QStringLiteral("dat") : QStringLiteral("vob"));
}

} // namespace

DemoPlan fullPlan()
{
    DemoPlan plan;
    int singerIndex = 0;
    for (const SingerRow &row : kSingers) {
        DemoSinger singer;
        singer.name = QString::fromUtf8(row.name);
        singer.kind = row.kind;
        singer.hidden = row.hidden;
        // Spreads the index into far-apart portrait seeds, so neighbouring singers do not get
        // neighbouring seeds; index 0 gives 17 and index 1 gives 2654435778.
        singer.look = quint32(singerIndex) * 2654435761u + 17u;
        // Index 11 keeps an empty picfile. The rest are numbered from 1, so no singer12.jpg name
        // exists.
        if (singerIndex != kSingerWithoutPicture)
            singer.picfile = QStringLiteral("singer%1.jpg").arg(singerIndex + 1, 2, 10, QLatin1Char('0'));
        plan.singers.push_back(singer);
        ++singerIndex;
    }

    // Hidden singers (indexes 20 and 23) are left out here, and kDuetPairs does not name them
    // either, so they get no songs.
    std::vector<int> soloSingers; // every visible singer, in turn
    for (int i = 0; i < int(plan.singers.size()); ++i) {
        if (!plan.singers[i].hidden)
            soloSingers.push_back(i);
    }

    const int songCount = int(std::size(kSongs));
    // Play counts follow a Zipf-like curve over a fixed shuffle of the songs, so a few songs
    // are clearly the most played and many have never been sung.
    std::vector<int> rank(songCount);
    // Ranks 1 to songCount, one per song, before shuffling.
    for (int i = 0; i < songCount; ++i)
        rank[i] = i + 1;
    // The standard fixes std::mt19937's output sequence, so this fixed seed gives the same order
    // on every platform and every run.
    std::mt19937 shuffle(20260101u);
    // Fisher–Yates from the end: each position swaps with one at or before it, which yields a
    // permutation of the ranks.
    for (int i = songCount - 1; i > 0; --i)
        std::swap(rank[i], rank[int(shuffle() % quint32(i + 1))]);

    int soloTurn = 0;
    int duetTurn = 0;
    for (int i = 0; i < songCount; ++i) {
        const SongRow &row = kSongs[i];
        DemoSong song;
        song.title = QString::fromUtf8(row.title);
        song.language = row.language;
        song.type = row.type;
        // Love duets take the pairs in kDuetPairs in order and start again at the first pair after
        // the ninth; the solo turn does not advance for them.
        if (row.type == 1) {
            const auto &pair = kDuetPairs[duetTurn++ % std::size(kDuetPairs)];
            song.singers = {pair[0], pair[1]};
        } else {
            // Each song that is not a duet goes to the next visible singer, wrapping round the
            // list.
            song.singers = {soloSingers[soloTurn++ % soloSingers.size()]};
        }
        const int number = i + 1;
        // Odd numbers are video CDs and even numbers are DVDs.
        song.media = number % 2 == 1 ? MediaKind::VideoCd : MediaKind::Dvd;
        // Discs differ in where they put the vocal: a few carry it on the second side or stream.
        const bool swapped = song.media == MediaKind::VideoCd ? number % 7 == 0 : number % 11 == 0;
        // Only the swapped discs carry the vocal on channel 1: numbers 7, 21 and 35 among video
        // CDs (odd multiples of 7), and 22, 44 and 66 among DVDs (even multiples of 11).
        song.sing_channel = swapped ? 1 : 0;
        song.music_channel = swapped ? 0 : 1;
        // Every tenth song is quieter, cycling through 85, 90 and 80: number 10 gives 80 + 1·5 =
        // 85, number 20 gives 90 and number 30 gives 80.
        song.volume = number % 10 == 0 ? 80 + (number / 10 % 3) * 5 : 100;
        // Rank 1 gets round(900) − 3 = 897 and rank 2 gets round(391.8) − 3 = 389. From rank 102
        // on, the rounded value is 3 or less, so those songs stay at 0.
        song.hit = std::max<qint64>(0, qint64(std::lround(900.0 / std::pow(rank[i], 1.2))) - 3);
        song.songfile = fileName(number, song.media);
        if (row.language == 4) {
            const int n = int(std::size(kEnglishLyrics));
            // The two English lines are three apart in a list of six, so they always differ.
            song.lyrics = {QString::fromUtf8(kEnglishLyrics[i % n]), QString::fromUtf8(kEnglishLyrics[(i + 3) % n])};
        } else {
            const int n = int(std::size(kChineseLyrics));
            // 7i + 5 and i never meet modulo 16, because 6i is even and 11 is odd, so each song
            // shows two different lines.
            song.lyrics = {QString::fromUtf8(kChineseLyrics[i % n]), QString::fromUtf8(kChineseLyrics[(i * 7 + 5) % n])};
        }
        // The melody seed is spread from the number in the same way as the singers' look; number 1
        // gives 40510.
        song.tune = quint32(number) * 40503u + 7u;
        plan.songs.push_back(song);
    }
    return plan;
}

} // namespace demo
