#pragma once
// The song window "f_song": the current singer's songs in a grid, the chosen song's fields,
// the duet partner, add / correct / delete / search of song records, and the preview player.

#include "admin_context.h"

#include <QWidget>

#include <optional>
#include <utility>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTableView;
class QVBoxLayout;

namespace admin {

class LoudnessRun;
class PreviewPlayer;
struct PreviewControls;

class SongForm : public QWidget {
    Q_OBJECT
public:
    explicit SongForm(AdminContext &context, QWidget *parent = nullptr);
    ~SongForm() override;

    void load_songs();
    void show_song();
    void load_duet_singers();
    void Option3_Click();
    void Text_file_LostFocus();

    void Command_add_Click();
    void Command_cor_Click();
    void Command_del_Click();
    void Command_search_Click();
    void Command_convert_Click();
    // Measures the loudness of the file in the fields, on the version the room starts songs
    // on, and fills the volume field with the volume for the target loudness (saved by
    // 确认修改). Runs off the UI thread; the button waits meanwhile.
    void Command_measure_Click();
    LoudnessRun &loudness() const { return *loudness_; }

    PreviewPlayer &preview() const { return *preview_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QGridLayout *buildSongFields();
    QButtonGroup *optionFrame(QGridLayout *fields, int row, const QString &frameName, const QString &optionName,
                              const std::pair<QString, QString> &label, const QStringList &captions);
    void buildChannelRow(QGridLayout *fields, PreviewControls &pc);
    void buildFileRows(QGridLayout *fields, PreviewControls &pc);
    QVBoxLayout *buildPreviewArea(PreviewControls &pc);
    void buildLoudnessRun();
    void placeWindow();
    void selectRowThenShow(int row);
    int currentRow() const;
    std::optional<qint64> currentSongId() const;
    // The fields as a record; nothing (after a message) when a number field holds no number.
    // With no language or type option chosen (a row whose code has no option), a correction
    // keeps the row's stored code; an addition takes the code last chosen.
    std::optional<catalogue::SongRecord> fieldsAsRecord(bool keepStoredCodes);
    QString singerListFor(qint64 singerId, int type);
    void deleteSongFile(const QString &path);

    AdminContext &ctx_;
    catalogue::Grid *model_ = nullptr;
    QTableView *grid_ = nullptr;
    QLabel *count_ = nullptr;
    QLineEdit *search_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *name_short_ = nullptr;
    QButtonGroup *language_ = nullptr;
    QButtonGroup *type_ = nullptr;
    QComboBox *partner_ = nullptr;
    QLineEdit *sing_ = nullptr;
    QLineEdit *music_ = nullptr;
    QLineEdit *volume_ = nullptr;
    QScrollBar *volume_bar_ = nullptr;
    QLineEdit *file_ = nullptr;
    QCheckBox *delete_file_ = nullptr;
    PreviewPlayer *preview_ = nullptr;
    LoudnessRun *loudness_ = nullptr;
    QPushButton *measure_ = nullptr;
    int song_language_ = 1;
    int song_type_ = 0;
};

} // namespace admin
