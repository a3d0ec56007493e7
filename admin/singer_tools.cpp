// The singer window's catalogue-wide tools: importing a folder of songs, checking the song
// files, opening a song's record from the check's list, one loudness for all songs, and the
// songs' melodies.
#include "singer_form.h"

#include "check_window.h"
#include "grid_rows.h"
#include "import_window.h"
#include "loudness_window.h"
#include "melody_window.h"
#include "song_form.h"

#include <QTableView>

namespace admin {

namespace {

// The row of a grid whose column `idColumn` holds `id`, or -1.
int rowOfId(const QAbstractItemModel &model, const QString &idColumn, qint64 id) {
    // The id column is found by its header text, not by its position, so the lookup keeps working
    // if the grid's columns are reordered. A header that matches nothing gives -1.
    int column = -1;
    for (int c = 0; c < model.columnCount() && column < 0; ++c)
        if (model.headerData(c, Qt::Horizontal).toString() == idColumn)
            column = c;
    if (column < 0)
        return -1;
    // The first matching row is returned. Each cell is read with toLongLong, so a cell that does
    // not hold a number reads as 0.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.index(row, column).data().toLongLong() == id)
            return row;
    return -1;
}

void bringToFront(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// The window and its connection are made only once, so one import never triggers the reload twice.
void SingerForm::Command_import_songs_Click() {
    if (!import_window_) {
        import_window_ = new ImportWindow(ctx_, this);
        connect(import_window_, &ImportWindow::imported, this, [this] {
            ctx_.guarded([&] {
                load_singers();
                selectRowThenShow(0);
                // An open song window is reloaded too, because the import can add songs to the
                // singer it shows.
                if (song_form_) {
                    song_form_->load_songs();
                    song_form_->show_song();
                }
            });
        });
    }
    bringToFront(import_window_);
}

void SingerForm::Command_check_files_Click() {
    if (!check_window_) {
        SongFileCheck::Options options;
        options.probe = SongFileCheck::thisProgramAsHelper();
        // The check probes its files through this same program, started as a helper. A song picked
        // from the check's list opens through openSong.
        check_window_ = new CheckWindow(ctx_, options, [this](qint64 songId) { openSong(songId); }, this);
    }
    bringToFront(check_window_);
}

void SingerForm::Command_loudness_Click() {
    if (!loudness_window_) {
        loudness_window_ = new LoudnessWindow(ctx_, this);
        connect(loudness_window_, &LoudnessWindow::volumesChanged, this, [this] {
            if (!song_form_)
                return;
            ctx_.guarded([&] {
                // The song grid is found by its object name. Its row index is saved before the
                // reload and restored afterwards only if that row still exists; otherwise
                // show_song shows whatever row load_songs left current.
                auto *grid = song_form_->findChild<QTableView *>(QStringLiteral("DataGrid1"));
                const int row = grid ? currentRowOf(*grid) : -1;
                song_form_->load_songs();
                if (grid && row >= 0 && row < grid->model()->rowCount())
                    setCurrentRow(*grid, row);
                song_form_->show_song();
            });
        });
    }
    bringToFront(loudness_window_);
}

void SingerForm::Command_melody_Click() {
    if (!melody_window_)
        melody_window_ = new MelodyWindow(ctx_, this);
    bringToFront(melody_window_);
}

// The song opens under its first listed singer. The singer grid is reloaded first, so that singer
// is looked up in the current catalogue and not in a stale grid.
void SingerForm::openSong(qint64 songId) {
    ctx_.guarded([&] {
        const QList<qint64> singers = catalogue::singerIdsIn(ctx_.catalogue.songSingerList(songId));
        if (singers.isEmpty()) {
            ctx_.notifier.message(QStringLiteral("歌曲 %1 没有歌星, 无法在歌曲管理中打开").arg(songId));
            return;
        }
        load_singers();
        const int row = rowOfId(*grid_->model(), catalogue::singer_grid::kId, singers.first());
        if (row < 0) {
            ctx_.notifier.message(
                QStringLiteral("歌曲 %1 的歌星 %2 不在歌星列表中, 无法在歌曲管理中打开").arg(songId).arg(singers.first()));
            return;
        }
        selectRowThenShow(row);
        // This closes any song window and opens a new one for the singer just selected. The song's
        // row is then looked up by id in that new window's grid.
        Command_song_Click();
        if (!song_form_)
            return;
        if (auto *grid = song_form_->findChild<QTableView *>(QStringLiteral("DataGrid1")))
            if (const int songRow = rowOfId(*grid->model(), catalogue::song_grid::kId, songId); songRow >= 0)
                setCurrentRow(*grid, songRow);
        bringToFront(song_form_);
    });
}

} // namespace admin
