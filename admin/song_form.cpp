/*
 * Builds the song window and keeps its fields in step with a grid of the current singer's songs.
 * The constructor lays out the controls, loads the grid and the singer names for the duet box,
 * then shows row 0. After that, every change of the grid's current row refills the fields through
 * show_song. The preview's buttons, picture and position bar are gathered in a PreviewControls
 * that PreviewPlayer receives, and the 测量音量 button drives a LoudnessRun whose signals fill the
 * volume field or show messages. Closing unloads the preview; destruction unloads it only while
 * the engine still shows this window's video view.
 */
#include "song_form.h"

#include "form_controls.h"
#include "loudness_run.h"
#include "preview_player.h"

#include "catalogue/settings.h"
#include "ui/artwork.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace admin {

namespace col = catalogue::song_grid;

namespace {

// Button ids are the caption indices, so checkedId() is the 0-based position, and the first option
// starts checked. captions must not be empty, since button(0) is dereferenced. For example, name
// "Option3" and index 4 give the object name "Option3_4".
QButtonGroup *optionRow(QWidget *parent, QLayout *row, const QString &name, const QStringList &captions) {
    auto *group = new QButtonGroup(parent);
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = named(new QRadioButton(captions[i], parent), QStringLiteral("%1_%2").arg(name).arg(i));
        group->addButton(option, i);
        row->addWidget(option);
    }
    group->button(0)->setChecked(true);
    return group;
}

} // namespace

// The order matters: the controls, model_, grid_ and preview_ must exist before load_songs and
// show_song use them. Option3_Click runs last, so the partner box ends enabled only when the shown
// song's type option is 1.
SongForm::SongForm(AdminContext &context, QWidget *parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("f_song"));
    setWindowTitle(QStringLiteral("歌曲管理"));
    buildControls();
    placeWindow();
    ctx_.guarded([&] {
        load_songs();
        load_duet_singers();
        selectRowThenShow(0);
    });
    Option3_Click();
}

SongForm::~SongForm() {
    // Destroyed without being closed (its singer window went first): the preview still stops,
    // unless a newer song window has taken the engine meanwhile.
    if (ctx_.engine.video_view() == preview_->videoView())
        preview_->unload();
}

// The form: the fields and the preview's buttons on the left, the preview picture on the
// right, the grid of the singer's songs below.
void SongForm::buildControls() {
    // pc collects the preview's widgets while the rows are built. It is handed to PreviewPlayer
    // only at the end, once every pointer in it is set.
    PreviewControls pc;
    QGridLayout *fields = buildSongFields();
    buildChannelRow(fields, pc);
    buildFileRows(fields, pc);

    auto *top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(buildPreviewArea(pc));
    top->addStretch();

    model_ = new catalogue::Grid(this);
    grid_ = makeGrid(this, model_);
    // This connection is how selectRowThenShow and the user's clicks refill the fields.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { show_song(); });
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addWidget(grid_, 1);

    // Created after the field rows and the preview area, so the PreviewControls it receives is
    // complete.
    preview_ = new PreviewPlayer(ctx_, pc, this);
    buildLoudnessRun();
}

// Rows 0-5: the count, the search, the names, the language and type options, the duet partner.
QGridLayout *SongForm::buildSongFields() {
    auto *fields = new QGridLayout;
    count_ = makeLabel(this, QStringLiteral("Label5"), QString());
    fields->addWidget(count_, 0, 0, 1, 6);

    search_ = makeText(this, QStringLiteral("Text_search"), 2115);
    auto *searchButton = makeButton(this, QStringLiteral("Command_search"), QStringLiteral("搜索"), 735);
    fields->addWidget(makeLabel(this, QStringLiteral("Label11"), QStringLiteral("歌名搜索")), 1, 0);
    fields->addWidget(search_, 1, 1, 1, 2);
    fields->addWidget(searchButton, 1, 3);
    connect(searchButton, &QPushButton::clicked, this, &SongForm::Command_search_Click);

    name_ = makeText(this, QStringLiteral("Text_name"), 2115);
    name_short_ = makeText(this, QStringLiteral("Text_name_short"), 1575);
    auto *convert = makeButton(this, QStringLiteral("Command_convert"), QStringLiteral("转换"), 735);
    fields->addWidget(makeLabel(this, QStringLiteral("Label1"), QStringLiteral("歌曲名称")), 2, 0);
    fields->addWidget(name_, 2, 1, 1, 2);
    fields->addWidget(makeLabel(this, QStringLiteral("Label10"), QStringLiteral("歌名简称")), 2, 3);
    fields->addWidget(convert, 2, 4);
    fields->addWidget(name_short_, 2, 5, 1, 2);
    connect(convert, &QPushButton::clicked, this, &SongForm::Command_convert_Click);

    language_ = optionFrame(fields, 3, QStringLiteral("Frame2"), QStringLiteral("Option2"),
                            {QStringLiteral("Label3"), QStringLiteral("歌曲语言")},
                            {QStringLiteral("1.国语"), QStringLiteral("2.粤语"), QStringLiteral("3.台语"),
                             QStringLiteral("4.英语"), QStringLiteral("5.日语"), QStringLiteral("6.韩语")});
    type_ = optionFrame(fields, 4, QStringLiteral("Frame3"), QStringLiteral("Option3"),
                        {QStringLiteral("Label6"), QStringLiteral("歌曲类型")},
                        {QStringLiteral("0.普通"), QStringLiteral("1.情歌对唱"), QStringLiteral("2.喜庆歌曲"),
                         QStringLiteral("3.革命歌曲"), QStringLiteral("4.疯狂DISCO"), QStringLiteral("5.OSCAR金曲")});
    // Every change of the type option enables or disables the partner box.
    connect(type_, &QButtonGroup::idToggled, this, [this] { Option3_Click(); });

    partner_ = named(new QComboBox(this), QStringLiteral("DataCombo1"), 1455);
    // Editable so that a partner name can be typed. NoInsert keeps typed names out of the list,
    // which only load_duet_singers fills. The text is matched to a singer id only in
    // singerListFor.
    partner_->setEditable(true);
    partner_->setInsertPolicy(QComboBox::NoInsert);
    fields->addWidget(makeLabel(this, QStringLiteral("Label_co"), QStringLiteral("对唱歌手")), 5, 0);
    fields->addWidget(partner_, 5, 1, 1, 2);
    return fields;
}

// One row of option buttons in a frame, with its label before it.
QButtonGroup *SongForm::optionFrame(QGridLayout *fields, int row, const QString &frameName, const QString &optionName,
                                    const std::pair<QString, QString> &label, const QStringList &captions) {
    auto *frame = named(new QFrame(this), frameName);
    frame->setFrameShape(QFrame::StyledPanel);
    QButtonGroup *group = optionRow(this, new QHBoxLayout(frame), optionName, captions);
    fields->addWidget(makeLabel(this, label.first, label.second), row, 0);
    fields->addWidget(frame, row, 1, 1, 7);
    return group;
}

// Row 6: the channels of the two versions and the relative volume.
void SongForm::buildChannelRow(QGridLayout *fields, PreviewControls &pc) {
    sing_ = makeText(this, QStringLiteral("Text_sing"), 495, QStringLiteral("0"));
    music_ = makeText(this, QStringLiteral("Text_music"), 495, QStringLiteral("1"));
    volume_ = makeText(this, QStringLiteral("Text_volume"), 675, QStringLiteral("100"));
    // The bar and the volume text field are both passed to PreviewPlayer through pc; nothing in
    // this window ties them together.
    volume_bar_ = named(new QScrollBar(Qt::Horizontal, this), QStringLiteral("hs_volume"), 2415);
    volume_bar_->setRange(0, 100);
    volume_bar_->setValue(100);
    auto *swap = makeButton(this, QStringLiteral("Command_change_channel"), QStringLiteral("交换"), 735);
    fields->addWidget(makeLabel(this, QStringLiteral("Label8"), QStringLiteral("原唱声道")), 6, 0);
    fields->addWidget(sing_, 6, 1);
    fields->addWidget(makeLabel(this, QStringLiteral("Label9"), QStringLiteral("伴唱声道")), 6, 2);
    fields->addWidget(music_, 6, 3);
    fields->addWidget(swap, 6, 4);
    fields->addWidget(makeLabel(this, QStringLiteral("Label2"), QStringLiteral("相对音量")), 6, 5);
    fields->addWidget(volume_bar_, 6, 6);
    fields->addWidget(volume_, 6, 7);
    pc.Text_sing = sing_;
    pc.Text_music = music_;
    pc.Text_volume = volume_;
    pc.hs_volume = volume_bar_;
    pc.Command_change_channel = swap;
}

// Rows 7-8: the song file with the preview's buttons, and the record buttons.
void SongForm::buildFileRows(QGridLayout *fields, PreviewControls &pc) {
    file_ = makeText(this, QStringLiteral("Text_file"), 2955);
    // The filter catches the field's focus-out for the file check in Text_file_LostFocus.
    file_->installEventFilter(this);
    pc.Text_file = file_;
    pc.Command_browse = makeButton(this, QStringLiteral("Command_browse"), QStringLiteral("浏览"), 1215);
    pc.Command_pause = makeButton(this, QStringLiteral("Command_pause"), QStringLiteral("暂停"), 1215);
    pc.Command_fullscreen = makeButton(this, QStringLiteral("Command_fullscreen"), QStringLiteral("全屏"), 1215);
    fields->addWidget(makeLabel(this, QStringLiteral("Label4"), QStringLiteral("歌曲文件")), 7, 0);
    fields->addWidget(file_, 7, 1, 1, 3);
    fields->addWidget(pc.Command_browse, 7, 4);
    fields->addWidget(pc.Command_pause, 7, 5);
    fields->addWidget(pc.Command_fullscreen, 7, 6);
    measure_ = makeButton(this, QStringLiteral("Command_measure"), QStringLiteral("测量音量"), 1215);
    fields->addWidget(measure_, 7, 7);

    auto *add = makeButton(this, QStringLiteral("Command_add"), QStringLiteral("增加歌曲"), 1215);
    auto *cor = makeButton(this, QStringLiteral("Command_cor"), QStringLiteral("确认修改"), 1215);
    auto *del = makeButton(this, QStringLiteral("Command_del"), QStringLiteral("删除歌曲"), 1215);
    pc.Command_open = makeButton(this, QStringLiteral("Command_open"), QStringLiteral("打开歌曲"), 1215);
    pc.Command_sing = makeButton(this, QStringLiteral("Command_sing"), QStringLiteral("原唱"), 1215);
    pc.Command_music = makeButton(this, QStringLiteral("Command_music"), QStringLiteral("伴唱"), 1215);
    auto *records = new QHBoxLayout;
    // The casts give the initializer list a single element type.
    for (QWidget *b : {static_cast<QWidget *>(add), static_cast<QWidget *>(cor), static_cast<QWidget *>(del)})
        records->addWidget(b);
    fields->addLayout(records, 8, 0, 1, 4);
    fields->addWidget(pc.Command_open, 8, 4);
    fields->addWidget(pc.Command_sing, 8, 5);
    fields->addWidget(pc.Command_music, 8, 6);
    connect(add, &QPushButton::clicked, this, &SongForm::Command_add_Click);
    connect(cor, &QPushButton::clicked, this, &SongForm::Command_cor_Click);
    connect(del, &QPushButton::clicked, this, &SongForm::Command_del_Click);
}

// The right column: the delete-file check box, the preview picture over its decoration, the
// position bar.
QVBoxLayout *SongForm::buildPreviewArea(PreviewControls &pc) {
    // Read only by Command_del_Click: when it is checked, deleting a record also removes its song
    // file.
    delete_file_ = named(new QCheckBox(QStringLiteral("删除歌曲时同时从硬盘删除歌曲文件"), this), QStringLiteral("Check1"));
    auto *area = new QWidget(this);
    area->setFixedSize(twips(3000), twips(2250));
    auto *decoration = named(new QLabel(area), QStringLiteral("Picture1"));
    decoration->setGeometry(0, 0, twips(780), twips(630));
    if (const QImage art = ui::renderArtwork(QStringLiteral("admin_decor"), decoration->size()); !art.isNull()) {
        decoration->setPixmap(QPixmap::fromImage(art));
    } else {
        decoration->setText(QStringLiteral("♪"));
    }
    // pictv is created after the decoration and has the full area's size, so as the later sibling
    // it is drawn over the decoration.
    pc.pictv = named(new QWidget(area), QStringLiteral("pictv"));
    pc.pictv->setGeometry(0, 0, twips(3000), twips(2250));
    pc.pictv->setAutoFillBackground(true);
    // Auto-fill with a black Window colour gives the video area a black background.
    QPalette black = pc.pictv->palette();
    black.setColor(QPalette::Window, Qt::black);
    pc.pictv->setPalette(black);
    pc.HS_position = named(new QScrollBar(Qt::Horizontal, this), QStringLiteral("HS_position"), 3015);
    pc.Timer_position = new QTimer(this);
    pc.Timer_position->setObjectName(QStringLiteral("Timer_position"));
    auto *right = new QVBoxLayout;
    right->addWidget(delete_file_);
    right->addWidget(area);
    right->addWidget(pc.HS_position);
    right->addStretch();
    return right;
}

// The loudness measurement behind 测量音量 and what its outcomes show.
void SongForm::buildLoudnessRun() {
    loudness_ = new LoudnessRun(ctx_.catalogue.database(), ctx_.state.data_folder,
                                ctx_.installation.settings.channel_mode, this);
    connect(measure_, &QPushButton::clicked, this, &SongForm::Command_measure_Click);
    // Command_measure_Click sets set_volume to false, so the measured volume reaches only the
    // field. The id and loudness arguments are ignored here.
    connect(loudness_, &LoudnessRun::measured, this,
            [this](qint64, double, int volume) { volume_->setText(QString::number(volume)); });
    connect(loudness_, &LoudnessRun::silent, this, [this] {
        ctx_.notifier.message(QStringLiteral("这首歌曲的声音太轻, 无法测量, 相对音量不变"));
    });
    connect(loudness_, &LoudnessRun::failed, this, [this](const LoudnessFailure &failure) {
        ctx_.notifier.message(QStringLiteral("无法测量音量: %1").arg(failure.reason));
    });
    connect(loudness_, &LoudnessRun::storeFailed, this, [this](const QString &message) {
        ctx_.notifier.message(QStringLiteral("无法保存测量结果: %1").arg(message));
    });
    // Re-enables the button that Command_measure_Click disabled, whatever the outcome.
    connect(loudness_, &LoudnessRun::finished, this, [this] { measure_->setEnabled(true); });
}

void SongForm::placeWindow() { placeAtTopCentre(this, 12000, 4750 + 1500); }

int SongForm::currentRow() const { return currentRowOf(*grid_); }

// Command_cor_Click and Command_del_Click take the empty result to mean that no song is chosen.
std::optional<qint64> SongForm::currentSongId() const {
    const int row = currentRow();
    if (row < 0)
        return std::nullopt;
    return model_->cell(row, col::kId).toLongLong();
}

// Without a current singer, the grid is cleared and the label shows an empty name with 0 songs.
// Column widths are set again after every load. For example, singer A with 3 songs in a catalogue
// of 120 gives "A共有歌曲3首    歌库中共有歌曲120首".
void SongForm::load_songs() {
    const auto singer = ctx_.state.current_singer();
    if (singer)
        ctx_.catalogue.loadSongGrid(*model_, singer->id);
    else
        model_->clear();
    setColumnWidthsTwips(*grid_, {600, 1900, 1800, 900, 900, 900, 900, 900, 2180});
    count_->setText((singer ? singer->name : QString()) + QStringLiteral("共有歌曲") +
                    QString::number(model_->rowCount()) + QStringLiteral("首    歌库中共有歌曲") +
                    QString::number(ctx_.catalogue.songTotal()) + QStringLiteral("首"));
}

void SongForm::show_song() {
    // Cleared first, so that a row without a partner never shows the previous song's partner.
    partner_->setEditText(QString());
    const int row = currentRow();
    if (row < 0)
        return;
    auto cell = [&](const QString &column) { return model_->cell(row, column); };
    name_->setText(cell(col::kName).toString());
    name_short_->setText(cell(col::kNameShort).toString());
    bool ok = false;
    const int language = cell(col::kLanguage).toInt(&ok);
    // A language code maps to option code-1, so code 3 checks option 2, "3.台语". A type code maps
    // to its own option, and a cell that does not convert to a number gives -1.
    checkOption(language_, ok ? language - 1 : -1); // codes without an option: none chosen
    const int type = cell(col::kType).toInt(&ok);
    checkOption(type_, ok ? type : -1);
    sing_->setText(cell(col::kSingChannel).toString());
    music_->setText(cell(col::kMusicChannel).toString());
    volume_->setText(cell(col::kVolume).toString());
    file_->setText(cell(col::kFile).toString());
    // Only a song whose type option is 1 has a partner to look up.
    if (type_->checkedId() != 1)
        return;
    ctx_.guarded([&] {
        // The stored list must hold exactly two ids, and the partner is the one that is not the
        // current singer. "12,40" with current singer 40 shows singer 12. With no current singer,
        // the first id is taken.
        const QStringList ids = ctx_.catalogue.songSingerList(cell(col::kId).toLongLong()).split(QLatin1Char(','));
        if (ids.size() != 2)
            return;
        const auto current = ctx_.state.current_singer_id();
        const QString partner = current && ids[0].trimmed().toLongLong() == *current ? ids[1] : ids[0];
        const auto name = ctx_.catalogue.singerName(partner.trimmed().toLongLong());
        partner_->setEnabled(true);
        partner_->setEditText(name.value_or(QString()));
    });
}

// The shown text is kept across the refill, since clear() would drop it.
void SongForm::load_duet_singers() {
    const QString shown = partner_->currentText();
    partner_->clear();
    partner_->addItems(ctx_.catalogue.singerNames());
    partner_->setEditText(shown);
}

void SongForm::Option3_Click() { partner_->setEnabled(type_->checkedId() == 1); }

bool SongForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == file_ && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of the program, not switching programs.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            QMetaObject::invokeMethod(this, &SongForm::Text_file_LostFocus, Qt::QueuedConnection);
    }
    // The event is never consumed, so the field still loses focus normally.
    return QWidget::eventFilter(watched, event);
}

void SongForm::Text_file_LostFocus() {
    // Passes only when the name resolves to a regular, non-hidden file. Otherwise it shows the
    // message and runs the preview's open action.
    const QFileInfo file(catalogue::dataPath(ctx_.state.data_folder, file_->text()));
    if (file.isFile() && !file.isHidden())
        return;
    ctx_.notifier.message(QStringLiteral("文件错误，该文件不存在，请重新输入"));
    preview_->Command_open_Click();
}

void SongForm::Command_measure_Click() {
    // A second click while a measurement is running is ignored.
    if (loudness_->running())
        return;
    catalogue::SongToMeasure song;
    // Kept in the catalogue only when it is the chosen song's stored file that is measured.
    const int row = currentRow();
    if (row >= 0 && model_->cell(row, col::kFile).toString() == file_->text())
        song.id = currentSongId().value_or(0);
    song.title = name_->text();
    song.songfile = file_->text();
    song.sing_channel = sing_->text();
    song.music_channel = music_->text();
    LoudnessRun::Options options;
    options.target_lufs = targetLoudness(ctx_.installation.settings);
    options.set_volume = false; // the field is filled; 确认修改 saves it
    // The button is disabled only when the guarded start succeeds; finished enables it again.
    if (!ctx_.guarded([&] { loudness_->start({song}, options); }))
        return;
    measure_->setEnabled(false);
}

void SongForm::closeEvent(QCloseEvent *event) {
    // Closing always unloads the preview; the destructor covers the case of destruction without a
    // close.
    preview_->unload();
    QWidget::closeEvent(event);
}

} // namespace admin
