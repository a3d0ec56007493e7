// The song window's record work: add, correct, delete (with the song file when asked) and
// the title search.
#include "song_form.h"

#include "grid_rows.h"
#include "picture_store.h"
#include "preview_player.h"
#include "preview_rules.h"

#include "base/rounding.h"

#include "catalogue/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableView>

namespace admin {

namespace col = catalogue::song_grid;

// When the row is out of range (such as 0 in an empty grid) or is already current, no row-change
// signal would fire, so show_song is called directly and the fields are still refreshed.
void SongForm::selectRowThenShow(int row) {
    // Moving the grid's current row shows the song through the row-change signal.
    if (row >= 0 && row < model_->rowCount() && row != currentRow())
        setCurrentRow(*grid_, row);
    else
        show_song();
}

// Builds the stored singer list. A type-1 song whose partner name the catalogue resolves gets
// "singer,partner" (12 and 40 give "12,40"). Any other case gets the singer's id alone, including
// a type-1 song whose partner name matches no singer.
QString SongForm::singerListFor(qint64 singerId, int type) {
    const auto partner = ctx_.catalogue.singerIdByName(partner_->currentText());
    if (partner && type == 1)
        return QStringLiteral("%1,%2").arg(singerId).arg(*partner);
    return QString::number(singerId);
}

std::optional<catalogue::SongRecord> SongForm::fieldsAsRecord(bool keepStoredCodes) {
    // The checked ids update song_language_ and song_type_ first, so these members keep the last
    // chosen codes. Language ids are 0-based and stored 1-based (option 2 stores 3); type ids are
    // stored as they are.
    if (language_->checkedId() >= 0)
        song_language_ = language_->checkedId() + 1;
    if (type_->checkedId() >= 0)
        song_type_ = type_->checkedId();
    // All three number fields are parsed before anything is built, and a single failure makes the
    // caller stop before any catalogue call.
    const auto sing = numberIn(sing_->text());
    const auto music = numberIn(music_->text());
    const auto volume = numberIn(volume_->text());
    if (!sing || !music || !volume) {
        ctx_.notifier.message(QStringLiteral("错误,原唱声道、伴唱声道和相对音量必须是数字!"));
        return std::nullopt;
    }
    catalogue::SongRecord record;
    record.name = name_->text();
    record.name_short = name_short_->text();
    record.language = song_language_;
    record.type = song_type_;
    // This applies only to a correction with no option checked: the current row's stored cell
    // replaces the member value.
    if (keepStoredCodes && language_->checkedId() < 0)
        record.language = model_->cell(currentRow(), col::kLanguage).toInt();
    if (keepStoredCodes && type_->checkedId() < 0)
        record.type = model_->cell(currentRow(), col::kType).toInt();
    record.sing_channel = int(base::roundHalfEven(*sing));
    record.music_channel = int(base::roundHalfEven(*music));
    record.volume = int(base::roundHalfEven(*volume));
    record.songfile = file_->text();
    return record;
}

// Needs a current singer. The record is built outside the guarded block, so a bad number stops the
// work before the catalogue is touched. After the add and reload, row 0 is shown; this is not
// necessarily the new song.
void SongForm::Command_add_Click() {
    const auto singer = ctx_.state.current_singer_id();
    if (!singer)
        return ctx_.notifier.message(QStringLiteral("请先在歌星管理中选择一位歌星"));
    auto record = fieldsAsRecord(false);
    if (!record)
        return;
    ctx_.guarded([&] {
        record->singer = singerListFor(*singer, record->type);
        ctx_.catalogue.addSong(*record);
        load_songs();
        selectRowThenShow(0);
    });
}

// With no current song, the singer and field checks and the correction are all skipped; only the
// grid is reloaded and row 0 shown.
void SongForm::Command_cor_Click() {
    const auto song = currentSongId();
    const auto singer = ctx_.state.current_singer_id();
    std::optional<catalogue::SongRecord> record;
    if (song) {
        if (!singer)
            return ctx_.notifier.message(QStringLiteral("请先在歌星管理中选择一位歌星"));
        record = fieldsAsRecord(true);
        if (!record)
            return;
    }
    ctx_.guarded([&] {
        if (song && record) {
            record->singer = singerListFor(*singer, record->type);
            ctx_.catalogue.correctSong(*song, *record);
        }
        load_songs();
        // After the reload, the song is found again by its id. rowWithId's -1 for a missing id
        // becomes row 0 through std::max.
        selectRowThenShow(song ? std::max(0, model_->rowWithId(col::kId, *song)) : 0);
    });
}

// A file that is not on disk is not an error, and a dangling symlink still counts as present. A
// directory, or a file that existingFileInside does not place inside the data folder, is refused
// with a message. A failed remove only shows the error; the caller deletes the record regardless.
void SongForm::deleteSongFile(const QString &path) {
    if (path.isEmpty()) { // the stored name climbs out of the data folder
        ctx_.notifier.message(QStringLiteral("错误,文件'") + file_->text() + QStringLiteral("'不在数据目录'") +
                              ctx_.state.data_folder + QStringLiteral("'之内,没有删除该文件"));
        return;
    }
    const QFileInfo named(path);
    if (!named.exists() && !named.isSymLink())
        return; // nothing on disk: the record goes all the same
    if (named.isDir()) {
        ctx_.notifier.message(QStringLiteral("错误,'") + path + QStringLiteral("'是目录而不是歌曲文件,没有删除"));
        return;
    }
    const auto inside = existingFileInside(ctx_.state.data_folder, path);
    if (!inside) {
        ctx_.notifier.message(QStringLiteral("错误,文件'") + path + QStringLiteral("'不在数据目录'") +
                              ctx_.state.data_folder + QStringLiteral("'之内,没有删除该文件"));
        return;
    }
    QFile file(*inside);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.remove())
        ctx_.notifier.message(QStringLiteral("错误,无法删除文件'") + *inside + QStringLiteral("': ") +
                              file.errorString());
}

// The file is handled before the record, and the record is deleted whether or not the file went.
// Before removal, the preview is unloaded if it has this same file loaded.
void SongForm::Command_del_Click() {
    if (delete_file_->isChecked() && !file_->text().isEmpty()) {
        const QString path = catalogue::dataPath(ctx_.state.data_folder, file_->text());
        const QString resolved = QFileInfo(path).canonicalFilePath();
        const QString previewed = QFileInfo(ctx_.state.preview_file).canonicalFilePath();
        // Paths are compared both as given and after canonicalFilePath. canonicalFilePath is empty
        // for a missing file, so the isEmpty guards keep two missing files from matching as equal
        // empty strings.
        if ((!path.isEmpty() && path == ctx_.state.preview_file) || (!resolved.isEmpty() && resolved == previewed))
            preview_->unload();
        deleteSongFile(path);
    }
    const auto song = currentSongId();
    ctx_.guarded([&] {
        if (song)
            ctx_.catalogue.deleteSong(*song);
        load_songs();
        selectRowThenShow(0);
    });
}

void SongForm::Command_search_Click() {
    // A negative result, meaning no match, leaves the selection and the fields as they are.
    const int row = model_->searchFromNext(currentRow(), col::kName, search_->text());
    if (row >= 0)
        selectRowThenShow(row);
}

void SongForm::Command_convert_Click() {
    // Only the short-name field changes; nothing is saved until 增加歌曲 or 确认修改.
    ctx_.guarded([&] { name_short_->setText(ctx_.pinyin.songKey(name_->text())); });
}

} // namespace admin
