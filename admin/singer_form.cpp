/*
 * The singer window's construction and its record work. buildControls lays out the fields, buttons
 * and picture above a grid backed by a catalogue::Grid model, and every change of the grid's
 * current row refills the fields through show_singer. Catalogue calls run inside ctx_.guarded, and
 * after each add, correction or deletion the grid is reloaded with load_singers and a row is
 * chosen with selectRowThenShow. The constructor hands ctx_.state a source that reads this
 * window's selected row, and the destructor withdraws it. The song window is held in a QPointer,
 * which reads null once the window has deleted itself on close.
 */
#include "singer_form.h"

#include "form_controls.h"
#include "picture_scan.h"
#include "rooms_window.h"
#include "song_form.h"

#include "catalogue/settings.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressDialog>
#include <QScreen>
#include <QTableView>

namespace admin {

namespace col = catalogue::singer_grid;

// buildControls must run before anything else, because load_singers fills model_ and writes
// count_, and show_singer reads every field it creates.
SingerForm::SingerForm(AdminContext &context, QWidget *parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("f_singer"));
    setWindowTitle(QStringLiteral("歌星管理"));
    buildControls();
    placeWindow();
    // The lambda captures this, so the destructor resets the source to empty before the window
    // goes away; otherwise the state could call into a destroyed window.
    ctx_.state.set_current_singer_source([this] { return currentSinger(); });
    // The hide box starts from the catalogue's current state, not from a saved setting, so it
    // shows whether any singer is hidden right now.
    ctx_.guarded([&] {
        load_singers();
        selectRowThenShow(0);
        hide_->setChecked(ctx_.catalogue.anySingerHidden());
    });
}

// Null when no song window is open: the window deletes itself on close, and the QPointer then
// reads null.
SongForm *SingerForm::songForm() const { return song_form_.data(); }

RoomsWindow *SingerForm::roomsWindow() const { return rooms_window_.data(); }

// The rooms window is created once, as a child of this window, and is kept between clicks; each
// later click only shows it again, raises it and activates it.
void SingerForm::Command_rooms_Click() {
    if (!rooms_window_)
        rooms_window_ = new RoomsWindow(ctx_, this);
    rooms_window_->show();
    rooms_window_->raise();
    rooms_window_->activateWindow();
}

// The song window is created without a parent, so Qt's parent ownership does not delete it; it is
// deleted here if it is still open. Deleting a null pointer does nothing.
SingerForm::~SingerForm() {
    ctx_.state.set_current_singer_source({});
    delete song_form_.data();
}

void SingerForm::buildControls() {
    auto *layout = new QGridLayout;
    count_ = makeLabel(this, QStringLiteral("Label5"), QString());
    hide_ = named(new QCheckBox(QStringLiteral("点播时隐藏无歌曲之歌星"), this), QStringLiteral("Check_hide"));
    auto *hideButton = makeButton(this, QStringLiteral("Command_hide"), QStringLiteral("确定"), 735);
    layout->addWidget(count_, 0, 0, 1, 2);
    layout->addWidget(hide_, 0, 2, 1, 2);
    layout->addWidget(hideButton, 0, 4, Qt::AlignLeft);

    search_ = makeText(this, QStringLiteral("Text_search"), 1935);
    auto *searchButton = makeButton(this, QStringLiteral("Command_search"), QStringLiteral("搜索"), 735);
    autoadd_ = makeButton(this, QStringLiteral("Command_autoadd"), QStringLiteral("目录查找自动添加"), 2055);
    layout->addWidget(makeLabel(this, QStringLiteral("Label6"), QStringLiteral("姓名搜索")), 1, 0);
    layout->addWidget(search_, 1, 1);
    layout->addWidget(searchButton, 1, 2);
    layout->addWidget(autoadd_, 1, 3, 1, 2, Qt::AlignLeft);

    name_ = makeText(this, QStringLiteral("Text_name"), 1935);
    name_short_ = makeText(this, QStringLiteral("Text_name_short"), 2000);
    auto *convert = makeButton(this, QStringLiteral("Command_convert"), QStringLiteral("转换"), 735);
    layout->addWidget(makeLabel(this, QStringLiteral("Label1"), QStringLiteral("歌星姓名")), 2, 0);
    layout->addWidget(name_, 2, 1);
    layout->addWidget(makeLabel(this, QStringLiteral("Label2"), QStringLiteral("姓名简称")), 2, 2);
    layout->addWidget(convert, 2, 3);
    layout->addWidget(name_short_, 2, 4);

    // Button ids 0..2 stand for the stored kinds 1..3. show_singer subtracts one and
    // fieldsAsRecord adds one, so both must keep this offset.
    kind_ = new QButtonGroup(this);
    auto *kinds = new QHBoxLayout;
    const QStringList captions{QStringLiteral("1.男歌星"), QStringLiteral("2.女歌星"), QStringLiteral("3.乐队组合")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = named(new QRadioButton(captions[i], this), QStringLiteral("Option1_%1").arg(i));
        kind_->addButton(option, i);
        kinds->addWidget(option);
    }
    // The first option matches singer_kind_'s starting value of 1, so a new window adds kind 1
    // until another option is chosen.
    kind_->button(0)->setChecked(true);
    kinds->addStretch();
    layout->addWidget(makeLabel(this, QStringLiteral("Label3"), QStringLiteral("歌星类型")), 3, 0);
    layout->addLayout(kinds, 3, 1, 1, 4);

    picfile_ = makeText(this, QStringLiteral("Text_picfile"), 2955);
    auto *open = makeButton(this, QStringLiteral("Command_open"), QStringLiteral("浏览"), 1215);
    auto *song = makeButton(this, QStringLiteral("Command_song"), QStringLiteral("歌曲管理"), 1215, 855);
    layout->addWidget(makeLabel(this, QStringLiteral("Label4"), QStringLiteral("歌星图片")), 4, 0);
    layout->addWidget(picfile_, 4, 1, 1, 2);
    layout->addWidget(open, 4, 3);
    layout->addWidget(song, 4, 4, 2, 1, Qt::AlignLeft);

    auto *records = new QHBoxLayout;
    auto *add = makeButton(this, QStringLiteral("Command_add"), QStringLiteral("增加歌星"), 1215);
    auto *cor = makeButton(this, QStringLiteral("Command_cor"), QStringLiteral("确认修改"), 1215);
    auto *del = makeButton(this, QStringLiteral("Command_del"), QStringLiteral("删除歌星"), 1215);
    records->addWidget(add);
    records->addWidget(cor);
    records->addWidget(del);
    auto *importSongs = makeButton(this, QStringLiteral("Command_import_songs"), QStringLiteral("导入歌曲目录"), 1215);
    auto *checkFiles = makeButton(this, QStringLiteral("Command_check_files"), QStringLiteral("检查歌曲文件"), 1215);
    auto *loudness = makeButton(this, QStringLiteral("Command_loudness"), QStringLiteral("统一音量"), 1215);
    auto *melody = makeButton(this, QStringLiteral("Command_melody"), QStringLiteral("准备旋律"), 1215);
    records->addWidget(importSongs);
    records->addWidget(checkFiles);
    auto *rooms = makeButton(this, QStringLiteral("Command_rooms"), QStringLiteral("房间点歌"), 1215);
    records->addWidget(rooms);
    records->addWidget(loudness);
    records->addWidget(melody);
    records->addStretch();
    layout->addLayout(records, 5, 0, 1, 4);

    picture_ = named(new QLabel(this), QStringLiteral("Image1"));
    picture_->setFixedSize(twips(1500), twips(2040));
    picture_->setScaledContents(true);
    picture_->setFrameShape(QFrame::Box);
    layout->addWidget(picture_, 0, 5, 6, 1, Qt::AlignTop);
    layout->setColumnStretch(6, 1);

    model_ = new catalogue::Grid(this);
    grid_ = makeGrid(this, model_);
    // Every change of the current row, whether by click, by keyboard or by setCurrentRow, refills
    // the fields through this connection.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { show_singer(); });

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(layout);
    outer->addWidget(grid_, 1);

    connect(hideButton, &QPushButton::clicked, this, &SingerForm::Command_hide_Click);
    connect(searchButton, &QPushButton::clicked, this, &SingerForm::Command_search_Click);
    connect(autoadd_, &QPushButton::clicked, this, &SingerForm::Command_autoadd_Click);
    connect(convert, &QPushButton::clicked, this, &SingerForm::Command_convert_Click);
    connect(open, &QPushButton::clicked, this, &SingerForm::Command_open_Click);
    connect(song, &QPushButton::clicked, this, &SingerForm::Command_song_Click);
    connect(add, &QPushButton::clicked, this, &SingerForm::Command_add_Click);
    connect(cor, &QPushButton::clicked, this, &SingerForm::Command_cor_Click);
    connect(del, &QPushButton::clicked, this, &SingerForm::Command_del_Click);
    connect(importSongs, &QPushButton::clicked, this, &SingerForm::Command_import_songs_Click);
    connect(checkFiles, &QPushButton::clicked, this, &SingerForm::Command_check_files_Click);
    connect(rooms, &QPushButton::clicked, this, &SingerForm::Command_rooms_Click);
    connect(loudness, &QPushButton::clicked, this, &SingerForm::Command_loudness_Click);
    connect(melody, &QPushButton::clicked, this, &SingerForm::Command_melody_Click);
}

void SingerForm::placeWindow() { placeAtTopCentre(this, 9500, 3250 + 1500); }

void SingerForm::closeEvent(QCloseEvent *event) {
    // The song window works for this window's current singer: it closes with it.
    if (song_form_)
        song_form_->close();
    QWidget::closeEvent(event);
}

// Returns nullopt when the grid has no current row, so callers can tell "nothing selected" apart
// from a real singer.
std::optional<CurrentSinger> SingerForm::currentSinger() const {
    const int row = currentRowOf(*grid_);
    if (row < 0)
        return std::nullopt;
    return CurrentSinger{model_->cell(row, col::kId).toLongLong(), model_->cell(row, col::kName).toString()};
}

void SingerForm::load_singers() {
    ctx_.catalogue.loadSingerGrid(*model_);
    // The count is taken after the load, so it always matches the rows now in the grid.
    count_->setText(QStringLiteral("共有歌星%1个").arg(model_->rowCount()));
}

void SingerForm::show_singer() {
    const int row = currentRowOf(*grid_);
    if (row < 0)
        return;
    name_->setText(model_->cell(row, col::kName).toString());
    name_short_->setText(model_->cell(row, col::kNameShort).toString());
    const QString picfile = model_->cell(row, col::kPicture).toString();
    picfile_->setText(picfile);
    bool ok = false;
    const int kind = model_->cell(row, col::kKind).toInt(&ok);
    // For example, a stored kind of 2 checks option 1. A kind that is not a number makes ok false
    // and checks nothing.
    checkOption(kind_, ok ? kind - 1 : -1); // a kind outside 1..3 shows no option chosen
    // The old picture is cleared first, so a missing or unreadable file leaves an empty frame
    // rather than the previous singer's picture.
    picture_->clear();
    if (!picfile.isEmpty())
        showPicture(catalogue::picturePath(ctx_.state.data_folder, picfile));
}

void SingerForm::showPicture(const QString &path) {
    QPixmap pixmap;
    // When the load fails, the label stays as it was, which after show_singer means empty.
    if (pixmap.load(path))
        picture_->setPixmap(pixmap);
}

catalogue::SingerRecord SingerForm::fieldsAsRecord(std::optional<int> storedKind) {
    // A checked option is remembered in singer_kind_, so a later form with no option checked falls
    // back to the kind chosen last.
    if (kind_->checkedId() >= 0)
        singer_kind_ = kind_->checkedId() + 1;
    // Worked example: a row stored with kind 7 shows no option. A correction passes storedKind 7
    // and keeps it, while an addition from the same fields takes singer_kind_, for example 2.
    const int kind = kind_->checkedId() < 0 && storedKind ? *storedKind : singer_kind_;
    return {name_->text(), name_short_->text(), kind, picfile_->text()};
}

void SingerForm::selectRowThenShow(int row) {
    // Moving the grid's current row shows the singer through the row-change signal.
    if (row >= 0 && row < model_->rowCount() && row != currentRowOf(*grid_))
        setCurrentRow(*grid_, row);
    else
        show_singer();
}

// After the reload, row 0 is selected, not the singer just added.
void SingerForm::Command_add_Click() {
    ctx_.guarded([&] {
        ctx_.catalogue.addSinger(fieldsAsRecord());
        load_singers();
        selectRowThenShow(0);
    });
}

void SingerForm::Command_cor_Click() {
    // The singer is taken before the guarded call, so the stored kind and the id both come from
    // the row that was selected when the click came.
    const auto current = currentSinger();
    ctx_.guarded([&] {
        std::optional<int> storedKind;
        // With no current singer nothing is corrected, but the grid is still reloaded and row 0 is
        // selected.
        if (current)
            storedKind = model_->cell(currentRowOf(*grid_), col::kKind).toInt();
        const catalogue::SingerRecord record = fieldsAsRecord(storedKind);
        if (current)
            ctx_.catalogue.correctSinger(current->id, record);
        load_singers();
        // The corrected singer is found again by id, because its row can move after the reload.
        // When rowWithId returns -1, std::max turns it into row 0.
        selectRowThenShow(current ? std::max(0, model_->rowWithId(col::kId, current->id)) : 0);
    });
}

void SingerForm::Command_del_Click() {
    const auto current = currentSinger();
    ctx_.guarded([&] {
        // With no singer selected, the click only reloads the grid.
        if (current)
            ctx_.catalogue.deleteSinger(current->id);
        load_singers();
        selectRowThenShow(0);
    });
}

// The rule is applied only when the button is pressed; ticking the box alone changes nothing. The
// grid is not reloaded here.
void SingerForm::Command_hide_Click() {
    ctx_.guarded([&] {
        if (hide_->isChecked())
            ctx_.catalogue.hideSingersWithoutSongs();
        else
            ctx_.catalogue.showAllSingers();
    });
}

void SingerForm::Command_search_Click() {
    // The current row (-1 when there is none) is passed as the start. A negative result means no
    // match, and the selection stays where it was.
    const int row = model_->searchFromNext(currentRowOf(*grid_), col::kName, search_->text());
    if (row >= 0)
        selectRowThenShow(row);
}

void SingerForm::Command_convert_Click() {
    // Only the short-name field is filled; nothing is stored until add or correct is pressed.
    ctx_.guarded([&] { name_short_->setText(ctx_.pinyin.singerKey(name_->text())); });
}

void SingerForm::Command_song_Click() {
    // Any open song window is closed first, even when no singer is selected, so a song window
    // never stays open for a singer other than the current one.
    if (song_form_)
        song_form_->close();
    if (!currentSinger()) {
        ctx_.notifier.message(QStringLiteral("请先在列表中选择一位歌星"));
        return;
    }
    // The window has no parent and deletes itself on close; song_form_ then reads null.
    song_form_ = new SongForm(ctx_);
    song_form_->setAttribute(Qt::WA_DeleteOnClose);
    song_form_->show();
}

} // namespace admin
