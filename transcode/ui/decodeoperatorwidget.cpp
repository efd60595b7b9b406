/*
 * Drives the transcoding page: it fills the option lists, restores every option from the shared
 * QSettings and stores it on each change, and starts a batch. Each file-list row carries a source
 * path and the sub-folder chain it was found under. The state column shows whether the output path
 * computed for the current options already exists, so it is recomputed whenever an option changes,
 * files are added or a batch ends. Starting builds a DecodeBatchData from the files with no output
 * yet, drops output collisions, hands the batch to DecodeOperator and adds to the usage counters.
 */
#include "transcode/ui/decodeoperatorwidget.h"
#include "ui_decodeoperatorwidget.h"

#include "account/core/advertisingthread.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "app/state/version.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"

#include <QCursor>
#include <QDir>
#include <QDoubleValidator>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegExpValidator>
#include <QSettings>
#include <QTime>
#include <QTreeWidgetItem>

namespace {

// Item data role under the path column holding the chain of folder names from the chosen or
// dropped folder down to the file's folder. For example, Shots/Day1/a.mp4 found by adding Shots
// gets "Shots/Day1"; files added singly get an empty chain.
const int kSubDirRole = Qt::UserRole + 1;

// Column indices, in the order of the header labels set in the constructor.
enum Column { ColumnPath = 0, ColumnCodec, ColumnResolution, ColumnLength, ColumnState };

QSettings *settings()
{
    return DecodeOperator::instance()->settings;
}

// Only these types become rows; folders are walked, and anything else is skipped.
bool isListable(int type)
{
    return type == DecodeFileVideo || type == DecodeFileImage || type == DecodeFileAudio;
}

// A stored value that is absent reads as 0.
int storedInt(const char *key)
{
    return settings()->value(QLatin1String(key)).toInt();
}

} // namespace

DecodeOperatorWidget::DecodeOperatorWidget(QWidget *parent)
    : QFrame(parent)
    , ui(new Ui::DecodeOperatorWidget)
{
    // The form.
    ui->setupUi(this);

    // The option lists.
    setupLists();

    // The file list's columns.
    LATreeWidget *list = ui->listWidget_fileList;
    list->setColumnCount(5);
    list->setHeaderLabels({tr("路径"), tr("编码格式"), tr("分辨率"), tr("时长"), tr("状态")});
    list->setColumnWidth(ColumnPath, 320);
    list->setColumnWidth(ColumnCodec, 140);
    list->setColumnWidth(ColumnResolution, 90);
    list->setColumnWidth(ColumnLength, 70);
    list->setColumnWidth(ColumnState, 60);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // The size entries.
    const QRegExp digits(QStringLiteral("[0-9]+$"));
    // The validators accept digit strings only, so decodeMaxSize sees digits or an empty text, and
    // an empty text reads as 0.
    ui->lineEdit_decodeMaxWidth->setValidator(new QRegExpValidator(digits, ui->lineEdit_decodeMaxWidth));
    ui->lineEdit_decodeMaxHeight->setValidator(new QRegExpValidator(digits, ui->lineEdit_decodeMaxHeight));
    // These defaults last only until restoreSettings below replaces them with the stored size, or
    // with 0 and 0 when none is stored. The entries stay disabled until the limit box is checked.
    ui->lineEdit_decodeMaxWidth->setText(QStringLiteral("1920"));
    ui->lineEdit_decodeMaxHeight->setText(QStringLiteral("1080"));
    ui->lineEdit_decodeMaxWidth->setEnabled(false);
    ui->lineEdit_decodeMaxHeight->setEnabled(false);

    // Drops, the end of a batch, keys and drops through the event filter.
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->setIndentation(0);
    // When the pool reports the end of a batch, the state column is refreshed so finished files
    // read as done.
    connect(DecodeOperator::instance()->pool, &DecdeThreadPool::decodeEndSignal, this,
            &DecodeOperatorWidget::onEndDecode);
    // The filter goes on both the list and its viewport: drag and drop events reach the viewport,
    // while key events reach the list.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);

    // The advertisements shown by the progress panel.
    startAdvertising();

    // The quality list for the selected video mode.
    updateVideoDecodeQualityText(videoMode());

    // The stored options.
    restoreSettings();

    // The state column and the list's background.
    updateFileStates();
    updateListBackground();

    // From here on, changes are stored.
    connectOptionSlots();

    ui->label_version->setText(QStringLiteral(LUMARET_VERSION));
    // The custom bitrate entry takes 0 to 100 with two decimals; videoBitrateMbps reads it.
    ui->lineEdit_videoDecodeQuality->setValidator(new QDoubleValidator(0, 100, 2, ui->lineEdit_videoDecodeQuality));
}

DecodeOperatorWidget::~DecodeOperatorWidget()
{
    delete ui;
}

// ------------------------------------------------------------------ options

void DecodeOperatorWidget::setupLists()
{
    QComboBox *video = ui->comboBox_videoDecodeMode;
    // Video entries carry their mode code as item data, so the rows (0 to 4) and the codes differ
    // from the no-video entry (code 5) on. No entry has code 4, which videoMode returns only when
    // nothing is selected.
    video->addItem(tr("H.264 (推荐)"), 0);
    video->addItem(QStringLiteral("MPEG2"), 1);
    video->addItem(tr("HAP (播放延迟极小，但视频尺寸极大)"), 2);
    video->addItem(tr("复制"), 3);
    video->addItem(tr("无视频 (只导出音频)"), 5);
    video->setCurrentIndex(0);

    QComboBox *audio = ui->comboBox_audioDecodeMode;
    // Audio entries carry no data: the audio mode is the row position, 0 to 4, matching the keys
    // in countUsage.
    audio->addItem(tr("AAC(推荐)"));
    audio->addItem(tr("MP3(采样率、码率和声道受限)"));
    audio->addItem(QStringLiteral("PCM"));
    audio->addItem(tr("复制"));
    audio->addItem(tr("无音频"));
    audio->setCurrentIndex(0);

    // Fills the rate and bitrate lists for AAC, the entry selected above; no combo signals are
    // connected yet, so nothing is stored.
    updateAudioOptions(0);
}

void DecodeOperatorWidget::updateVideoDecodeQualityText(int mode)
{
    QComboBox *quality = ui->comboBox_videoDecodeQuality;
    // Once the slots are connected, the clear, the first added item and the selection below each
    // fire the quality slot. The stored quality therefore ends as the list's default, or as -1 for
    // the no-video mode, whose list stays empty.
    quality->clear();
    switch (mode) {
    case 0:
    case 1:
        quality->addItems({tr("质量优先"), tr("流畅优先(推荐)"), tr("自定义")});
        quality->setCurrentIndex(1);
        break;
    case 2:
        quality->addItems({tr("透明通道HAP"), tr("普通HAP(推荐)"), QStringLiteral("HAP-Q")});
        quality->setCurrentIndex(1);
        break;
    case 3:
        quality->addItem(tr("默认"));
        quality->setCurrentIndex(0);
        break;
    default:
        break;
    }
}

void DecodeOperatorWidget::updateAudioOptions(int mode)
{
    QComboBox *rate = ui->comboBox_audioSamplingRate;
    QComboBox *bits = ui->comboBox_audioCodeRate;
    rate->clear();
    bits->clear();
    // The lists differ per mode, so list positions are translated into codes by
    // audioSamplingRateCode and audioCodeRateCode. Modes 3 and 4 leave both lists empty.
    switch (mode) {
    case 0:
    case 2:
        rate->addItems({tr("不改变(推荐)"), QStringLiteral("96KHz"), QStringLiteral("48KHz"),
                        QStringLiteral("44.1KHz")});
        rate->setCurrentIndex(0);
        bits->addItems({QStringLiteral("1024Kpbs"), tr("320Kpbs(推荐)"), QStringLiteral("256Kpbs")});
        bits->setCurrentIndex(1);
        break;
    case 1:
        rate->addItems({tr("不改变(推荐)"), QStringLiteral("48KHz"), QStringLiteral("44.1KHz")});
        rate->setCurrentIndex(0);
        bits->addItems({tr("320Kpbs(推荐)"), QStringLiteral("256Kpbs")});
        bits->setCurrentIndex(0);
        break;
    default:
        break;
    }
}

int DecodeOperatorWidget::videoMode() const
{
    const QVariant mode = ui->comboBox_videoDecodeMode->currentData();
    return mode.isValid() ? mode.toInt() : 4;
}

int DecodeOperatorWidget::videoQuality() const
{
    return ui->comboBox_videoDecodeQuality->currentIndex();
}

int DecodeOperatorWidget::audioMode() const
{
    return ui->comboBox_audioDecodeMode->currentIndex();
}

int DecodeOperatorWidget::audioSamplingRateCode() const
{
    // MP3's rate list lacks the 96 kHz entry, so its positions are mapped onto the codes those
    // rates have by position in the AAC and PCM list. MP3 position 1 becomes code 2, position 2
    // becomes code 3, and anything else becomes 0.
    const int position = ui->comboBox_audioSamplingRate->currentIndex();
    if (audioMode() == 1) {
        if (position == 1)
            return 2;   // 48000 Hz
        if (position == 2)
            return 3;   // 44100 Hz
        return 0;
    }
    return position;
}

int DecodeOperatorWidget::audioCodeRateCode() const
{
    // MP3's list starts at 320 kbps, so position 0 maps to code 1 and position 1 to code 2, the
    // positions of those rates in the AAC and PCM list. An empty list (-1) also gives 1.
    const int position = ui->comboBox_audioCodeRate->currentIndex();
    if (audioMode() == 1)
        return position == 1 ? 2 : 1;   // 256000 : 320000
    return position;
}

QSize DecodeOperatorWidget::decodeMaxSize() const
{
    return QSize(ui->lineEdit_decodeMaxWidth->text().toInt(), ui->lineEdit_decodeMaxHeight->text().toInt());
}

bool DecodeOperatorWidget::useDecodeMaxSize() const
{
    return ui->checkBox_useDecodeMaxSize->isChecked();
}

double DecodeOperatorWidget::videoBitrateMbps() const
{
    bool ok = false;
    // Empty or non-numeric text gives 0.
    const double value = ui->lineEdit_videoDecodeQuality->text().toDouble(&ok);
    return ok ? value : 0.0;
}

QString DecodeOperatorWidget::desDirPath() const
{
    return ui->lineEdit_desDirPath->text();
}

void DecodeOperatorWidget::updateCustomBitrateVisibility()
{
    // Both are hidden first, then shown again only for mode 0 or 1 with quality index 2 selected.
    ui->label_videoDecodeQuality->hide();
    ui->lineEdit_videoDecodeQuality->hide();
    const int mode = videoMode();
    if ((mode == 0 || mode == 1) && videoQuality() == 2) {
        ui->label_videoDecodeQuality->show();
        ui->lineEdit_videoDecodeQuality->show();
    }
}

QString DecodeOperatorWidget::decodeTempDirPath()
{
    // The folder is created on each call so that callers can write into it at once; a failed
    // mkpath is not reported.
    const QString path = QDir::homePath() + QStringLiteral("/LumaretTemp");
    QDir().mkpath(path);
    return path;
}

void DecodeOperatorWidget::startAdvertising()
{
    // The language, server address and cache folder are set on every call, even when the rotation
    // is already running.
    DecodeOperator *state = DecodeOperator::instance();
    AdvertisingThread *thread = state->advertisingThread();
    const QString cache = decodeTempDirPath() + QStringLiteral("/Advertisingtmp");
    QDir().mkpath(cache);
    thread->setEnglish(!state->isChinese());
    thread->setBaseUrl(state->contentServerUrl() + QStringLiteral("/ad/"));
    thread->setCacheDir(cache);
    // The rotation is started once; a second page must not reload the
    // configuration under a running rotation.
    if (thread->isRunning())
        return;
    thread->loadConfiguration();
    thread->startRotation();
}

void DecodeOperatorWidget::restoreSettings()
{
    QSettings *store = settings();
    ui->lineEdit_desDirPath->setText(store->value(QStringLiteral("transcoderPath")).toString());

    // findData maps the stored mode code back to its row; an absent key reads as 0.
    int index = ui->comboBox_videoDecodeMode->findData(storedInt("videoTranscoderMode"));
    // A mode without an entry falls back to the first one (H.264).
    if (index < 0)
        index = 0;
    ui->comboBox_videoDecodeMode->setCurrentIndex(index);
    // The quality list is refilled for the restored mode before the stored index is applied,
    // because its entries depend on the mode.
    updateVideoDecodeQualityText(videoMode());
    ui->comboBox_videoDecodeQuality->setCurrentIndex(storedInt("videoTranscoderQuality"));
    updateCustomBitrateVisibility();

    ui->comboBox_audioDecodeMode->setCurrentIndex(storedInt("audioTranscoderMode"));
    // Same order for audio: both lists are rebuilt for the restored mode before their stored
    // positions are set.
    updateAudioOptions(audioMode());
    ui->comboBox_audioSamplingRate->setCurrentIndex(storedInt("audioTranscoderSamplingRate"));
    ui->comboBox_audioCodeRate->setCurrentIndex(storedInt("audioTranscoderCodeRate"));

    // The check-box slot writes this key with the same spelling, so the two must change together.
    const bool limit = store->value(QStringLiteral("useDecoeMaxSize")).toBool();
    ui->checkBox_useDecodeMaxSize->setChecked(limit);
    ui->lineEdit_decodeMaxWidth->setEnabled(limit);
    ui->lineEdit_decodeMaxHeight->setEnabled(limit);

    const QVariant storedSize = store->value(QStringLiteral("decodeMaxSize"));
    const QSize size = storedSize.isNull() ? QSize(0, 0) : storedSize.toSize();
    ui->lineEdit_decodeMaxWidth->setText(QString::number(size.width()));
    ui->lineEdit_decodeMaxHeight->setText(QString::number(size.height()));
}

void DecodeOperatorWidget::connectOptionSlots()
{
    LATreeWidget *list = ui->listWidget_fileList;
    connect(list, &LATreeWidget::MouseDClickedSignal, this, &DecodeOperatorWidget::onListWidgetDoubleClicked);
    connect(list, &LATreeWidget::MousePressSignal, this, &DecodeOperatorWidget::onListWidgetPress);

    connect(ui->lineEdit_desDirPath, &QLineEdit::textChanged, this,
            &DecodeOperatorWidget::onlineEdit_desDirPath_textChanged);
    connect(ui->lineEdit_decodeMaxWidth, &QLineEdit::textChanged, this,
            &DecodeOperatorWidget::onlineEdit_decodeMaxWidth_textChanged);
    connect(ui->lineEdit_decodeMaxHeight, &QLineEdit::textChanged, this,
            &DecodeOperatorWidget::onlineEdit_decodeMaxHeight_textChanged);

    // QComboBox declares more than one currentIndexChanged signal, so QOverload selects the int
    // one.
    const auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(ui->comboBox_videoDecodeMode, changed, this,
            &DecodeOperatorWidget::oncomboBox_videoDecodeMode_currentIndexChanged);
    connect(ui->comboBox_videoDecodeQuality, changed, this,
            &DecodeOperatorWidget::oncomboBox_videoDecodeQuality_currentIndexChanged);
    connect(ui->comboBox_audioDecodeMode, changed, this,
            &DecodeOperatorWidget::oncomboBox_audioDecodeMode_currentIndexChanged);
    connect(ui->comboBox_audioSamplingRate, changed, this,
            &DecodeOperatorWidget::oncomboBox_audioSamplingRate_currentIndexChanged);
    connect(ui->comboBox_audioCodeRate, changed, this,
            &DecodeOperatorWidget::oncomboBox_audioCodeRate_currentIndexChanged);
    connect(ui->checkBox_useDecodeMaxSize, &QCheckBox::stateChanged, this,
            &DecodeOperatorWidget::oncheckBox_useDecodeMaxSize_stateChanged);
}

void DecodeOperatorWidget::oncomboBox_videoDecodeMode_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    updateVideoDecodeQualityText(videoMode());
    updateFileStates();
    settings()->setValue(QStringLiteral("videoTranscoderMode"), videoMode());
}

void DecodeOperatorWidget::oncomboBox_videoDecodeQuality_currentIndexChanged(int index)
{
    updateFileStates();
    settings()->setValue(QStringLiteral("videoTranscoderQuality"), index);
    updateCustomBitrateVisibility();
}

void DecodeOperatorWidget::oncomboBox_audioDecodeMode_currentIndexChanged(int index)
{
    updateFileStates();
    // Rebuilding the audio lists fires the rate and bitrate slots, which store their new default
    // positions and refresh the states again.
    updateAudioOptions(index);
    settings()->setValue(QStringLiteral("audioTranscoderMode"), index);
}

void DecodeOperatorWidget::oncomboBox_audioSamplingRate_currentIndexChanged(int index)
{
    updateFileStates();
    settings()->setValue(QStringLiteral("audioTranscoderSamplingRate"), index);
}

void DecodeOperatorWidget::oncomboBox_audioCodeRate_currentIndexChanged(int index)
{
    updateFileStates();
    settings()->setValue(QStringLiteral("audioTranscoderCodeRate"), index);
}

void DecodeOperatorWidget::onlineEdit_desDirPath_textChanged(const QString &text)
{
    settings()->setValue(QStringLiteral("transcoderPath"), text);
}

void DecodeOperatorWidget::onlineEdit_decodeMaxWidth_textChanged(const QString &text)
{
    // Width and height share one stored QSize, so each entry reads it and changes only its own
    // part. An absent size reads as QSize(), so its other part is stored as -1 until that entry is
    // typed in.
    QSize size = settings()->value(QStringLiteral("decodeMaxSize")).toSize();
    size.setWidth(text.toInt());
    settings()->setValue(QStringLiteral("decodeMaxSize"), size);
}

void DecodeOperatorWidget::onlineEdit_decodeMaxHeight_textChanged(const QString &text)
{
    QSize size = settings()->value(QStringLiteral("decodeMaxSize")).toSize();
    size.setHeight(text.toInt());
    settings()->setValue(QStringLiteral("decodeMaxSize"), size);
}

void DecodeOperatorWidget::oncheckBox_useDecodeMaxSize_stateChanged()
{
    const bool limit = ui->checkBox_useDecodeMaxSize->isChecked();
    ui->lineEdit_decodeMaxWidth->setEnabled(limit);
    ui->lineEdit_decodeMaxHeight->setEnabled(limit);
    settings()->setValue(QStringLiteral("useDecoeMaxSize"), limit);
}

void DecodeOperatorWidget::on_pushButton_selectDesDirPath_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    // setText stores the folder through the connected text slot only when the text changes; the
    // line below stores it in either case.
    ui->lineEdit_desDirPath->setText(QDir::toNativeSeparators(folder));
    settings()->setValue(QStringLiteral("transcoderPath"), ui->lineEdit_desDirPath->text());
}

// --------------------------------------------------------------- file list

QString DecodeOperatorWidget::durationText(qint64 ms)
{
    if (ms < 0)
        return QString();
    // Example: 3725042 ms gives 1 h, then 125042 ms left gives 2 min, then 5042 ms gives 5 s and
    // 42 ms, shown as 01:02:05. Negative values, and values of 24 h or more, which QTime cannot
    // hold, give an empty cell.
    const qint64 h = ms / 3600000;
    const qint64 m = (ms - h * 3600000) / 60000;
    const qint64 rest = ms - h * 3600000 - m * 60000;
    const qint64 s = rest / 1000;
    const qint64 milli = rest - s * 1000;
    if (h >= 24)
        return QString();
    const QTime time{int(h), int(m), int(s), int(milli)};
    return time.toString(Qt::TextDate);
}

QString DecodeOperatorWidget::outputPathOf(const SrcFileData &source) const
{
    // The name depends on the output folder, the sub-folder chain and the video mode, quality and
    // audio mode, so changing any of these can change which rows count as done.
    return DecodeThread::outputFilePath(source.strSrcFilePath, desDirPath(), source.strSubDir, videoMode(),
                                        videoQuality(), audioMode());
}

bool DecodeOperatorWidget::containsFile(const QString &path) const
{
    const LATreeWidget *list = ui->listWidget_fileList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(ColumnPath) == path)
            return true;
    }
    return false;
}

QList<SrcFileData> DecodeOperatorWidget::listedFiles() const
{
    QList<SrcFileData> files;
    const LATreeWidget *list = ui->listWidget_fileList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        files.append(SrcFileData{item->text(ColumnPath), item->data(ColumnPath, kSubDirRole).toString()});
    }
    return files;
}

QList<SrcFileData> DecodeOperatorWidget::pendingFiles() const
{
    QList<SrcFileData> pending;
    const QList<SrcFileData> files = listedFiles();
    for (const SrcFileData &file : files) {
        // A row is pending only while no file exists at its computed output path; any file already
        // there counts as done.
        if (!QFileInfo::exists(outputPathOf(file)))
            pending.append(file);
    }
    return pending;
}

void DecodeOperatorWidget::addFileItem(const SrcFileData &source)
{
    const QString &path = source.strSrcFilePath;
    if (containsFile(path))
        return;

    MediaFileMetaProbe *probe = MediaFileMetaProbe::instance();
    // The probe follows the file's type: audio gives a codec name only, images a size only, and
    // everything else a video size and codec.
    const int type = decodeFileType(path);
    const qint64 duration = probe->durationMs(path);
    QSize size;
    QString codec;
    if (type == DecodeFileAudio)
        probe->audioCodecName(path, codec);
    else if (type == DecodeFileImage)
        probe->imageSize(path, size);
    else
        probe->videoInfo(path, size, codec);

    // Only exactly 0x0 is rejected. A default QSize is -1x-1, so audio files, whose size is never
    // probed, pass this check.
    if (size == QSize(0, 0)) {
        QMessageBox::warning(this, tr("提示"), QStringLiteral("%1%2").arg(tr("不支持该文件:"), path));
        return;
    }

    auto *item = new QTreeWidgetItem;
    item->setText(ColumnPath, path);
    item->setToolTip(ColumnPath, path);
    item->setData(ColumnPath, kSubDirRole, source.strSubDir);
    item->setText(ColumnCodec, codec);
    // Audio rows get no resolution, and a size with a negative part is also left blank.
    if (type != DecodeFileAudio && size.isValid())
        item->setText(ColumnResolution, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    item->setText(ColumnLength, durationText(duration));
    ui->listWidget_fileList->addTopLevelItem(item);
    ui->listWidget_fileList->scrollToBottom();
}

void DecodeOperatorWidget::addFileItems(const QList<SrcFileData> &sources)
{
    for (const SrcFileData &source : sources)
        addFileItem(source);
    // States and the background are refreshed once for all the added files, not once per file.
    updateFileStates();
    updateListBackground();
}

void DecodeOperatorWidget::addUrls(const QList<QUrl> &urls)
{
    QList<SrcFileData> sources;
    for (const QUrl &url : urls) {
        // toLocalFile is empty for non-file URLs, so those are skipped.
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (path.isEmpty())
            continue;
        const int type = decodeFileType(path);
        if (isListable(type))
            sources.append(SrcFileData{path, QString()});
        else if (type == DecodeFileFolder)
            sources.append(collectFolderFiles(path, QString()));
    }
    addFileItems(sources);
}

QList<SrcFileData> DecodeOperatorWidget::collectFolderFiles(const QString &folder, const QString &parentSubFolder)
{
    QList<SrcFileData> sources;
    const QFileInfo info(folder);
    // A cancelled folder dialog passes an empty path, which does not exist, so nothing is added.
    if (!info.exists() || !info.isDir())
        return sources;
    const QDir dir(folder);
    const QString level = parentSubFolder.isEmpty() ? dir.dirName() : parentSubFolder + QLatin1Char('/') + dir.dirName();
    // The default filters list files and folders, without hidden entries but with the dot entries,
    // which are skipped below.
    const QStringList entries = dir.entryList();
    for (const QString &entry : entries) {
        if (entry == QLatin1String(".") || entry == QLatin1String(".."))
            continue;
        const QString path = QDir::toNativeSeparators(folder + QLatin1Char('/') + entry);
        const int type = decodeFileType(path);
        if (isListable(type))
            sources.append(SrcFileData{path, level});
        else if (type == DecodeFileFolder)
            sources.append(collectFolderFiles(path, level));
    }
    return sources;
}

void DecodeOperatorWidget::updateFileStates()
{
    LATreeWidget *list = ui->listWidget_fileList;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->topLevelItem(i);
        const SrcFileData source{item->text(ColumnPath), item->data(ColumnPath, kSubDirRole).toString()};
        // The text shows only whether a file exists at the computed output path, read afresh from
        // the disk on every call.
        item->setText(ColumnState, QFileInfo::exists(outputPathOf(source)) ? tr("转码成功") : tr("未转码"));
    }
}

void DecodeOperatorWidget::updateListBackground()
{
    LATreeWidget *list = ui->listWidget_fileList;
    // An empty list shows a centred hint image in the page's language; any row makes the
    // background transparent.
    if (list->topLevelItemCount() > 0) {
        list->setStyleSheet(QStringLiteral("QTreeWidget{background-color:transparent}"));
    } else if (DecodeOperator::instance()->isChinese()) {
        list->setStyleSheet(QStringLiteral(
            "QTreeWidget{background-image:url(:/src/Icons/decodeOperatorWidgetIcons/tuofang.png);"
            "background-repeat:no-repeat;background-position:center;}"));
    } else {
        list->setStyleSheet(QStringLiteral(
            "QTreeWidget{background-image:url(:/src/Icons/decodeOperatorWidgetIcons/tuofang_en.png);"
            "background-repeat:no-repeat;background-position:center;}"));
    }
}

void DecodeOperatorWidget::dropFiles(QDropEvent *event)
{
    event->accept();
    // Items dragged inside the program are not sources.
    if (event->source())
        return;
    const QMimeData *mime = event->mimeData();
    if (mime && mime->hasUrls())
        addUrls(mime->urls());
}

bool DecodeOperatorWidget::eventFilter(QObject *watched, QEvent *event)
{
    LATreeWidget *list = ui ? ui->listWidget_fileList : nullptr;
    // Only the list and its viewport are handled here; everything else goes to QFrame's filter.
    if (list && (watched == list || watched == list->viewport())) {
        switch (event->type()) {
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Delete || key == Qt::Key_Backspace)
                onActDelFile();
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
            // Qt delivers a drop only when the enter and move events were accepted; returning true
            // keeps the tree from handling them itself.
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
            event->accept();
            return true;
        case QEvent::Drop:
            dropFiles(static_cast<QDropEvent *>(event));
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void DecodeOperatorWidget::onActAddFileByFileMode()
{
    const QList<QUrl> urls = QFileDialog::getOpenFileUrls(this);
    addUrls(urls);
}

void DecodeOperatorWidget::onActAddFileByFolderMode()
{
    const QString folder = QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives an empty path; nothing is added, and only the states and background
    // are refreshed.
    addFileItems(collectFolderFiles(folder, QString()));
}

void DecodeOperatorWidget::onActDelFile()
{
    LATreeWidget *list = ui->listWidget_fileList;
    // Only the current item is removed; the remaining rows keep their states, so only the
    // background is updated.
    QTreeWidgetItem *item = list->currentItem();
    if (item) {
        const int index = list->indexOfTopLevelItem(item);
        if (index >= 0)
            delete list->takeTopLevelItem(index);
    }
    updateListBackground();
}

void DecodeOperatorWidget::on_pushButton_addFile_clicked()
{
    onActAddFileByFileMode();
}

void DecodeOperatorWidget::on_pushButton_addFolder_clicked()
{
    onActAddFileByFolderMode();
}

void DecodeOperatorWidget::on_pushButton_deleteFile_clicked()
{
    onActDelFile();
}

void DecodeOperatorWidget::on_pushButton_clearFile_clicked()
{
    ui->listWidget_fileList->clear();
    updateListBackground();
}

void DecodeOperatorWidget::onListWidgetDoubleClicked(QMouseEvent *event)
{
    // Only a double click with the left button alone counts. One on a row is ignored; one on empty
    // space opens the file dialog.
    if (!event || event->buttons() != Qt::LeftButton)
        return;
    if (ui->listWidget_fileList->itemAt(event->pos()))
        return;
    onActAddFileByFileMode();
}

void DecodeOperatorWidget::onListWidgetPress(QMouseEvent *event)
{
    if (!event || event->buttons() != Qt::RightButton)
        return;
    QMenu menu(this);
    connect(menu.addAction(tr("添加文件")), &QAction::triggered, this, &DecodeOperatorWidget::onActAddFileByFileMode);
    connect(menu.addAction(tr("添加文件夹")), &QAction::triggered, this,
            &DecodeOperatorWidget::onActAddFileByFolderMode);
    connect(menu.addAction(tr("删除")), &QAction::triggered, this, &DecodeOperatorWidget::onActDelFile);
    menu.exec(QCursor::pos());
}

void DecodeOperatorWidget::onEndDecode()
{
    updateFileStates();
}

// ------------------------------------------------------------- batch start

void DecodeOperatorWidget::refuse(const QString &text)
{
    QMessageBox::warning(this, tr("错误"), text);
}

void DecodeOperatorWidget::on_pushButton_decode_clicked()
{
    // Checks run in this order: empty folder text, then creating a missing folder, then an empty
    // list, then no file still lacking output. The first failure shows a warning and starts
    // nothing.
    const QString outDir = desDirPath();
    if (outDir.isEmpty()) {
        refuse(tr("转码路径不允许为空"));
        return;
    }
    if (!QFileInfo(outDir).isDir())
        QDir().mkpath(outDir);
    if (!QFileInfo(outDir).isDir()) {
        refuse(tr("输出路径不存在"));
        return;
    }
    if (ui->listWidget_fileList->topLevelItemCount() == 0) {
        refuse(tr("转码文件列表为空"));
        return;
    }
    const QList<SrcFileData> pending = pendingFiles();
    if (pending.isEmpty()) {
        refuse(tr("不存在需要转码的文件"));
        return;
    }

    DecodeBatchData batch;
    batch.jobs = pending;
    MediaFileMetaProbe *probe = MediaFileMetaProbe::instance();
    // Durations are probed again here, one per pending job, in the same order as batch.jobs.
    for (const SrcFileData &job : pending)
        batch.durationsMs.append(probe->durationMs(job.strSrcFilePath));
    batch.outDir = outDir;
    batch.videoMode = videoMode();
    batch.videoQuality = videoQuality();
    batch.audioMode = audioMode();
    batch.sampleRateCode = audioSamplingRateCode();
    batch.bitRateCode = audioCodeRateCode();
    batch.useMaxSize = useDecodeMaxSize();
    batch.maxSize = decodeMaxSize();
    batch.customMbps = videoBitrateMbps();

    // Two sources with one output file would write it at once and spoil it:
    // only the first of them is queued, and the user is told about the others.
    const QList<SrcFileData> dropped = DecdeThreadPool::removeOutputCollisions(batch);
    if (!dropped.isEmpty()) {
        QStringList paths;
        for (const SrcFileData &file : dropped)
            paths.append(file.strSrcFilePath);
        QMessageBox::warning(this, tr("提示"),
                             tr("以下文件的输出文件与列表中前面的文件相同，不会转码:") + QLatin1Char('\n')
                                 + paths.join(QLatin1Char('\n')));
    }

    DecodeOperator::instance()->startDecode(batch);
    countUsage(batch);
}

void DecodeOperatorWidget::countUsage(const DecodeBatchData &batch)
{
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    QJsonObject counters = manager->transCodeStatistics();
    // Each counter is read as a double, absent counting as 0, and then increased; for example, a
    // stored 12 plus a batch of 3 files gives 15.
    const auto add = [&counters](const QString &key, double amount) {
        counters.insert(key, counters.value(key).toDouble(0.0) + amount);
    };
    add(QStringLiteral("TransFileNum"), batch.jobs.size());

    // Video keys follow the item-data codes (4 has none) and audio keys follow row positions; a
    // mode outside its map adds nothing.
    static const QMap<int, QString> videoKeys{{0, QStringLiteral("H.264")}, {1, QStringLiteral("MPEG2")},
                                              {2, QStringLiteral("HAP")},   {3, QStringLiteral("COPY")},
                                              {5, QStringLiteral("NoVideo")}};
    static const QMap<int, QString> audioKeys{{0, QStringLiteral("AAC")}, {1, QStringLiteral("MP3")},
                                              {2, QStringLiteral("PCM")}, {3, QStringLiteral("COPY")},
                                              {4, QStringLiteral("NoAudio")}};
    if (videoKeys.contains(batch.videoMode))
        add(videoKeys.value(batch.videoMode), 1);
    if (audioKeys.contains(batch.audioMode))
        add(audioKeys.value(batch.audioMode), 1);
    manager->setTransCodeStatistics(counters);
}
