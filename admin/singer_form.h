#pragma once
// The singer window "f_singer", the staff program's main window: the singer grid, the
// singer's fields and picture, add / correct / delete, the name search, the hide rule, the
// picture-folder scan, the way into the song window and the catalogue-wide tools.

#include "admin_context.h"

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace admin {

class CheckWindow;
class ImportWindow;
class RoomsWindow;
class LoudnessWindow;
class MelodyWindow;
class SongForm;

class SingerForm : public QWidget {
    Q_OBJECT
public:
    explicit SingerForm(AdminContext &context, QWidget *parent = nullptr);
    ~SingerForm() override;

    void load_singers();
    void show_singer();
    SongForm *songForm() const;
    RoomsWindow *roomsWindow() const;

    void Command_add_Click();
    void Command_cor_Click();
    void Command_del_Click();
    void Command_hide_Click();
    void Command_open_Click();
    void Command_search_Click();
    void Command_song_Click();
    void Command_autoadd_Click();
    void Command_convert_Click();
    void Command_import_songs_Click();
    void Command_check_files_Click();
    void Command_loudness_Click();
    void Command_melody_Click();
    // Shows a song's record: its first singer becomes current and the song window opens on it.
    void openSong(qint64 songId);
    // The front desk's window of the house's rooms and their queues.
    void Command_rooms_Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void placeWindow();
    std::optional<CurrentSinger> currentSinger() const;
    // The fields as a record. With no kind option chosen (a row whose kind has no option),
    // a correction keeps the row's stored kind; an addition takes the kind last chosen.
    catalogue::SingerRecord fieldsAsRecord(std::optional<int> storedKind = std::nullopt);
    void showPicture(const QString &path);
    void selectRowThenShow(int row);

    AdminContext &ctx_;
    catalogue::Grid *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QLabel *count_ = nullptr;
    QLabel *picture_ = nullptr;
    QCheckBox *hide_ = nullptr;
    QLineEdit *search_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *name_short_ = nullptr;
    QLineEdit *picfile_ = nullptr;
    QButtonGroup *kind_ = nullptr;
    QPushButton *autoadd_ = nullptr;
    int singer_kind_ = 1;
    QPointer<SongForm> song_form_;
    QPointer<ImportWindow> import_window_;
    QPointer<CheckWindow> check_window_;
    QPointer<RoomsWindow> rooms_window_;
    QPointer<LoudnessWindow> loudness_window_;
    QPointer<MelodyWindow> melody_window_;
};

} // namespace admin
