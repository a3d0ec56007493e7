/*
 * Judges every stored song's file and channels and reports the problems one at a time. start reads
 * all songs and reports at once the songs whose stored name is empty or leads out of the data
 * folder; every other path goes to a playback::ProbeBatch. Each probe result is mapped back to its
 * song through probed_songs_ and judged by fileProblems plus channelProblems. Each judged song
 * advances done_ and emits progress, while problems are stored in the order found and emitted as
 * problemFound. running_ lets only the first finished of a run through.
 */
#include "song_check.h"

#include "catalogue/settings.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace admin {

namespace {

// Copies the song's id, title and stored file name into the problem, so the problem list is
// complete without going back to the catalogue.
SongFileProblem problem(const catalogue::StoredSongFile &song, FileProblem kind, const QString &detail) {
    return SongFileProblem{song.id, song.title, song.songfile, kind, detail};
}

// A stored channel the engine can follow: the number 0 or 1.
bool isChannel(const QVariant &value) {
    bool ok = false;
    // For example, " 1 " trims to 1 and passes. "2" fails, and so does a null value, which reads
    // as an empty string and makes ok false.
    const int n = value.toString().trimmed().toInt(&ok);
    return ok && (n == 0 || n == 1);
}

QString shown(const QVariant &value) {
    // A null value shows as (空), and anything else is shown in quotes, so an empty string and a
    // missing value look different in the report.
    return value.isNull() ? QStringLiteral("(空)") : QStringLiteral("'%1'").arg(value.toString());
}

} // namespace

QString problemKey(FileProblem p) {
    switch (p) {
    case FileProblem::Missing:
        return QStringLiteral("missing");
    case FileProblem::Unreadable:
        return QStringLiteral("unreadable");
    case FileProblem::NotSongFile:
        return QStringLiteral("not-a-song-file");
    case FileProblem::NoPicture:
        return QStringLiteral("no-picture");
    case FileProblem::NoSound:
        return QStringLiteral("no-sound");
    case FileProblem::OneVersionOnly:
        return QStringLiteral("one-version-only");
    case FileProblem::TooShort:
        return QStringLiteral("too-short");
    case FileProblem::ChannelsPointNowhere:
        // ChannelsPointNowhere falls through to the return after the switch. The same return also
        // answers a value outside the enum, so the function always returns a word.
        break;
    }
    return QStringLiteral("channels-point-nowhere");
}

QString problemCaption(FileProblem p) {
    switch (p) {
    case FileProblem::Missing:
        return QStringLiteral("文件不存在");
    case FileProblem::Unreadable:
        return QStringLiteral("文件无法读取");
    case FileProblem::NotSongFile:
        return QStringLiteral("不是歌曲文件");
    case FileProblem::NoPicture:
        return QStringLiteral("没有画面");
    case FileProblem::NoSound:
        return QStringLiteral("没有声音");
    case FileProblem::OneVersionOnly:
        return QStringLiteral("只有一个版本");
    case FileProblem::TooShort:
        return QStringLiteral("歌曲太短");
    case FileProblem::ChannelsPointNowhere:
        break;
    }
    return QStringLiteral("声道无效");
}

QList<SongFileProblem> channelProblems(const catalogue::StoredSongFile &song) {
    QList<SongFileProblem> found;
    // The two channels give at most one problem between them, and its detail names both stored
    // values.
    if (!isChannel(song.sing_channel) || !isChannel(song.music_channel))
        found.append(problem(song, FileProblem::ChannelsPointNowhere,
                             QStringLiteral("原唱声道 %1, 伴唱声道 %2: 只能是 0 或 1")
                                 .arg(shown(song.sing_channel), shown(song.music_channel))));
    return found;
}

QList<SongFileProblem> fileProblems(const catalogue::StoredSongFile &song, const playback::FileFacts &facts,
                                    const QString &dataRoot, const CheckRules &rules) {
    using Access = playback::FileFacts::Access;
    // The checks that stop further judging come first and return a single problem. The order
    // matters: a file outside the data root is reported as Missing even when it could be read.
    if (facts.access == Access::Missing)
        return {problem(song, FileProblem::Missing, facts.error)};
    // A slash is added to the root before comparing. With a root of "/d", the file "/dx/a.mpg" is
    // outside, while "/d/a.mpg" is inside. An empty root, which happens when the data folder
    // cannot be resolved, skips this check.
    if (!facts.canonical_path.isEmpty() && !dataRoot.isEmpty() && !facts.canonical_path.startsWith(dataRoot + QLatin1Char('/')))
        return {problem(song, FileProblem::Missing,
                        QStringLiteral("文件在数据目录之外: %1").arg(facts.canonical_path))};
    if (facts.access == Access::Unreadable)
        return {problem(song, FileProblem::Unreadable, facts.error)};
    if (!facts.stream)
        return {problem(song, FileProblem::NotSongFile, facts.error)};
    // Going by the messages, kind 0 is neither VCD nor an MPEG-2 program stream, kind 1 is MPEG-2
    // and kind 2 is VCD.
    if (facts.kind == 0)
        return {problem(song, FileProblem::NotSongFile,
                        QStringLiteral("%1, 不是 VCD 或 MPEG-2 节目流").arg(facts.type))};
    const int audioStreams = int(facts.audio_channels.size());
    if (facts.video_streams == 0 && audioStreams == 0)
        return {problem(song, FileProblem::NotSongFile,
                        facts.decode_error.isEmpty() ? QStringLiteral("没有可读的音视频流") : facts.decode_error)};
    if (!facts.decoded)
        return {problem(song, FileProblem::Unreadable, QStringLiteral("开头无法解码: %1").arg(facts.decode_error))};

    // From here on, problems add up, so one file can be reported as having no picture and also as
    // too short.
    QList<SongFileProblem> found;
    if (facts.video_streams == 0)
        found.append(problem(song, FileProblem::NoPicture, QStringLiteral("没有视频流")));
    if (audioStreams == 0)
        found.append(problem(song, FileProblem::NoSound, QStringLiteral("没有音频流")));
    else if (facts.kind == 1 && audioStreams < 2)
        found.append(problem(song, FileProblem::OneVersionOnly,
                             QStringLiteral("MPEG-2 文件只有 1 个音轨, 原唱和伴唱需要两个")));
    else if (facts.kind == 2 && audioStreams == 1 && facts.audio_channels.first() < 2)
        found.append(problem(song, FileProblem::OneVersionOnly,
                             QStringLiteral("VCD 文件的声音是 %1 声道, 原唱和伴唱需要左右两个声道")
                                 .arg(facts.audio_channels.first())));
    // A negative duration means it is unknown and skips the length check. For example, with a
    // minimum of 30 seconds the limit is 30000 ms, and 29500 ms reports "长 29.5 秒, 不足 30 秒".
    if (facts.duration_ms >= 0 && facts.duration_ms < qint64(rules.minimum_seconds * 1000))
        found.append(problem(song, FileProblem::TooShort,
                             QStringLiteral("长 %1 秒, 不足 %2 秒")
                                 .arg(facts.duration_ms / 1000.0, 0, 'f', 1)
                                 .arg(rules.minimum_seconds)));
    return found;
}

playback::ProbeBatch::Options SongFileCheck::thisProgramAsHelper() {
    playback::ProbeBatch::Options options;
    options.program = QCoreApplication::applicationFilePath();
    options.arguments = {QStringLiteral("--probe-files")};
    return options;
}

// options_ is declared before batch_, so it is already filled when batch_ is built from
// options_.probe.
SongFileCheck::SongFileCheck(catalogue::Database &db, const QString &dataFolder, Options options, QObject *parent)
    : QObject(parent), db_(db), data_folder_(dataFolder), options_(std::move(options)), batch_(options_.probe) {
    connect(&batch_, &playback::ProbeBatch::probed, this, [this](int index, const playback::FileFacts &facts) {
        // The batch's index counts probed paths only, and probed_songs_ turns it into a song
        // index. An index it does not hold gives -1, which judge ignores.
        judge(probed_songs_.value(index, -1), facts);
    });
    connect(&batch_, &playback::ProbeBatch::finished, this, [this](bool cancelled) {
        // A finished signal that arrives while no run is active is dropped, so each run reports
        // finished at most once.
        if (!running_)
            return;
        running_ = false;
        emit finished(cancelled);
    });
}

void SongFileCheck::start() {
    // A run still in progress is cancelled first. All state is then rebuilt from a fresh read of
    // the catalogue.
    cancel();
    songs_ = catalogue::storedSongFiles(db_);
    // The root is resolved once per run; canonicalPath gives an empty string when the folder does
    // not exist, and fileProblems then skips its outside-the-folder check.
    data_root_ = QDir(data_folder_).canonicalPath();
    problems_.clear();
    probed_songs_.clear();
    done_ = 0;
    running_ = true;
    QStringList paths;
    QList<int> unnamed; // songs whose stored name leads out of the data folder
    for (int i = 0; i < int(songs_.size()); ++i) {
        const QString path = catalogue::dataPath(data_folder_, songs_[i].songfile);
        // Such songs are never probed. The i-th entry of paths and the i-th entry of probed_songs_
        // always stay paired.
        if (path.isEmpty() || songs_[i].songfile.trimmed().isEmpty()) {
            unnamed.append(i);
            continue;
        }
        probed_songs_.append(i);
        paths.append(QDir(path).absolutePath());
    }
    emit progress(0, total());
    // These songs are judged before the batch starts, so their progress and problems come first.
    // Each one is reported as Missing, followed by any channel problem it has.
    for (int i : std::as_const(unnamed)) {
        const catalogue::StoredSongFile &song = songs_[i];
        QList<SongFileProblem> found = channelProblems(song);
        found.prepend(problem(song, FileProblem::Missing,
                              song.songfile.trimmed().isEmpty() ? QStringLiteral("没有填写歌曲文件")
                                                                : QStringLiteral("文件名指向数据目录之外")));
        record(found);
        songDone();
    }
    batch_.start(paths);
}

void SongFileCheck::cancel() {
    // Only a running check forwards the cancel to the batch.
    if (running_)
        batch_.cancel();
}

void SongFileCheck::judge(int songIndex, const playback::FileFacts &facts) {
    // An out-of-range index, such as the -1 for an unknown probe, is dropped without counting
    // toward done_.
    if (songIndex < 0 || songIndex >= int(songs_.size()))
        return;
    const catalogue::StoredSongFile &song = songs_[songIndex];
    record(fileProblems(song, facts, data_root_, options_.rules) + channelProblems(song));
    songDone();
}

void SongFileCheck::record(const QList<SongFileProblem> &found) {
    for (const SongFileProblem &p : found) {
        problems_.append(p);
        emit problemFound(p);
    }
}

// Every judged song, probed or not, adds one to done_, so done_ reaches total() once all songs
// have been judged.
void SongFileCheck::songDone() {
    ++done_;
    emit progress(done_, total());
}

QList<SongFileProblem> SongFileCheck::problems() const {
    QList<SongFileProblem> sorted = problems_;
    // The stable sort keeps one song's problems in the order they were found; only songs with
    // different ids change places.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SongFileProblem &a, const SongFileProblem &b) { return a.song_id < b.song_id; });
    return sorted;
}

} // namespace admin
