#pragma once

#include "transcode/core/decodebatchdata.h"

#include <QFrame>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

class QDropEvent;
class QMouseEvent;

namespace Ui {
class DecodeOperatorWidget;
}

// The transcode page: the list of source files (added by dialog, folder or
// drop, probed and shown with codec, resolution, duration and state), the
// output options with their stored settings, and the start of a batch.
class DecodeOperatorWidget : public QFrame
{
    Q_OBJECT
public:
    explicit DecodeOperatorWidget(QWidget *parent = nullptr);
    ~DecodeOperatorWidget() override;

    // The file list.
    void addFileItem(const SrcFileData &source);
    void addFileItems(const QList<SrcFileData> &sources);
    void addUrls(const QList<QUrl> &urls);
    QList<SrcFileData> collectFolderFiles(const QString &folder, const QString &parentSubFolder);
    bool containsFile(const QString &path) const;
    QList<SrcFileData> listedFiles() const;
    void updateFileStates();
    void updateListBackground();
    void dropFiles(QDropEvent *event);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // The options as the batch takes them.
    QString desDirPath() const;
    int videoMode() const;
    int videoQuality() const;
    int audioMode() const;
    int audioSamplingRateCode() const;
    int audioCodeRateCode() const;
    QSize decodeMaxSize() const;
    bool useDecodeMaxSize() const;
    double videoBitrateMbps() const;
    // Listed sources whose output file does not exist yet, top to bottom.
    QList<SrcFileData> pendingFiles() const;

    void updateVideoDecodeQualityText(int videoMode);
    void updateAudioOptions(int audioMode);

    // "01:02:03"; empty for a negative duration or one of a day or more.
    static QString durationText(qint64 ms);
    // Home folder + "/LumaretTemp", created when missing.
    static QString decodeTempDirPath();

public slots:
    void onActAddFileByFileMode();
    void onActAddFileByFolderMode();
    void onActDelFile();
    void onListWidgetDoubleClicked(QMouseEvent *event);
    void onListWidgetPress(QMouseEvent *event);
    void onEndDecode();

    void oncomboBox_videoDecodeMode_currentIndexChanged(int index);
    void oncomboBox_videoDecodeQuality_currentIndexChanged(int index);
    void oncomboBox_audioDecodeMode_currentIndexChanged(int index);
    void oncomboBox_audioSamplingRate_currentIndexChanged(int index);
    void oncomboBox_audioCodeRate_currentIndexChanged(int index);
    void onlineEdit_desDirPath_textChanged(const QString &text);
    void onlineEdit_decodeMaxWidth_textChanged(const QString &text);
    void onlineEdit_decodeMaxHeight_textChanged(const QString &text);
    void oncheckBox_useDecodeMaxSize_stateChanged();

private slots:
    void on_pushButton_addFile_clicked();
    void on_pushButton_addFolder_clicked();
    void on_pushButton_deleteFile_clicked();
    void on_pushButton_clearFile_clicked();
    void on_pushButton_selectDesDirPath_clicked();
    void on_pushButton_decode_clicked();

private:
    void setupLists();
    void startAdvertising();
    void restoreSettings();
    void connectOptionSlots();
    void updateCustomBitrateVisibility();
    void refuse(const QString &text);
    void countUsage(const DecodeBatchData &batch);
    QString outputPathOf(const SrcFileData &source) const;

    Ui::DecodeOperatorWidget *ui = nullptr;
};
