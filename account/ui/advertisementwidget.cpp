/*
 * Shows advertisement position m_nNum as the widget's own window brush, with arrow buttons and a
 * row of dots. The arrows and dots only ask the advertising thread held by DecodeOperator to move.
 * The new file and link come back through setAdvertisement, which resynchronises the dots and
 * starts decoding the picture on a pool thread. The decoded image is kept at full size and
 * rescaled to the widget on each resize. A click opens the link only when isOpenableLink accepts
 * it.
 */
#include "account/ui/advertisementwidget.h"

#include "ui_advertisementwidget.h"

#include "account/core/advertisingthread.h"
#include "account/core/safepicture.h"
#include "account/ui/dotpushbuttonlistwidget.h"
#include "app/state/decodeoperator.h"
#include "platform/crashdump/crashdump.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QUrl>

AdvertisementWidget::AdvertisementWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AdvertisementWidget)
{
    ui->setupUi(this);

    const AdvertisingConfig config = advertisingThread()->advertisingConfig();
    // Without any configured position no dots are laid out; otherwise there is one dot per file of
    // position m_nNum.
    if (!config.positions.isEmpty())
        setDots(config.positions.at(m_nNum).files.size());

    ui->pushButton_arrowLeft->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:transparent; "
        "border-image:url(:/src/Icons/decodeProgressDialogIcons/arrowLeft.png);}"
        "QPushButton:pressed{background-color:transparent; "
        "border-image:url(:/src/Icons/decodeProgressDialogIcons/arrowLeft_ax.png);}"));
    ui->pushButton_arrowRight->setStyleSheet(QStringLiteral(
        "QPushButton{background-color:transparent; "
        "border-image:url(:/src/Icons/decodeProgressDialogIcons/arrowRight.png);}"
        "QPushButton:pressed{background-color:transparent; "
        "border-image:url(:/src/Icons/decodeProgressDialogIcons/arrowRight_ax.png);}"));

    setAutoFillBackground(true);
    ui->pushButton_arrowLeft->installEventFilter(this);
    ui->pushButton_arrowRight->installEventFilter(this);
}

AdvertisementWidget::~AdvertisementWidget()
{
    delete ui;
}

AdvertisingThread *AdvertisementWidget::advertisingThread()
{
    return DecodeOperator::instance()->advertisingThread();
}

void AdvertisementWidget::setDots(int count)
{
    ui->widget_list->setDotCount(count);
    // UniqueConnection matters because setDots runs again whenever the file count changes; each
    // extra connection would call the slot once more per click.
    connect(ui->widget_list, &DotPushButtonListWidget::clickedIndex, this,
            &AdvertisementWidget::onDotPushButtonListWidgetClickedIndexChanged, Qt::UniqueConnection);
}

void AdvertisementWidget::setAdvertisement(QString strFilePath, QString strUrl)
{
    // An unchanged path reloads nothing and leaves the dots alone; only the link may still change
    // below.
    if (strFilePath != m_strFilePath) {
        m_strFilePath = strFilePath;
        loadPicture();
        const AdvertisingConfig config = advertisingThread()->advertisingConfig();
        // The configuration is fetched again because the thread may hold fewer positions than
        // m_nNum expects.
        if (m_nNum < config.positions.size()) {
            const AdvertisingPosition &position = config.positions.at(m_nNum);
            // The thread may take a newer configuration from the server after
            // the dots were laid out; keep one dot per advertisement.
            if (position.files.size() != ui->widget_list->dotCount())
                setDots(position.files.size());
            // Highlights the dot of the advertisement the thread reports as current for this
            // position.
            ui->widget_list->setCurrentIndex(position.current);
        }
    }
    if (strUrl != m_strUrl)
        m_strUrl = strUrl;
}

QImage AdvertisementWidget::decodePicture(const QString &path)
{
    // Runs on a pool thread: a fault there still gets its crash report.
    installThreadCrashStack();
    return SafePicture::decode(path);
}

void AdvertisementWidget::loadPicture()
{
    // Cleared at once so the old picture is not shown under the new link while the new one
    // decodes.
    m_picture = QImage();
    updateBackground();
    // Decoded on a pool thread; only the result for the path still current
    // is taken.
    const QString path = m_strFilePath;
    auto *watcher = new QFutureWatcher<QImage>(this);
    // Counts decodes in flight, stale ones included, so isLoadingPicture stays true until every
    // started decode has reported.
    ++m_loading;
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, path]() {
        --m_loading;
        // A result for a path replaced meanwhile is dropped: path A, then B; when A's decode ends,
        // A != B and nothing is shown.
        if (path == m_strFilePath) {
            m_picture = watcher->result();
            updateBackground();
        }
        // Deferred because this slot runs inside the watcher's own signal.
        watcher->deleteLater();
    });
    // A static function taking the path by value, so the pool thread touches no member of this
    // widget.
    watcher->setFuture(QtConcurrent::run(&AdvertisementWidget::decodePicture, path));
}

void AdvertisementWidget::updateBackground()
{
    QPixmap picture;
    if (!m_picture.isNull())
        picture = QPixmap::fromImage(m_picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    // Built fresh rather than copied from the widget, so every other role comes from the default
    // palette.
    QPalette pal;
    pal.setBrush(QPalette::Window, QBrush(picture));
    setPalette(pal);
}

bool AdvertisementWidget::isOpenableLink(const QString &url)
{
    const QUrl link(url, QUrl::StrictMode);
    if (!link.isValid() || link.host().isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool AdvertisementWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->pushButton_arrowLeft || watched == ui->pushButton_arrowRight) {
        // Over an arrow the pointer is no link; back on the picture it is.
        if (event->type() == QEvent::Enter)
            setCursor(Qt::ArrowCursor);
        else if (event->type() == QEvent::Leave)
            setCursor(Qt::PointingHandCursor);
    }
    // Passing the event on lets the arrows still receive their own enter, leave and click events.
    return QWidget::eventFilter(watched, event);
}

void AdvertisementWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The link comes from the content server: only a web page is handed to
    // the system, never a local file or another program's scheme.
    if (!m_strUrl.isEmpty() && isOpenableLink(m_strUrl))
        QDesktopServices::openUrl(QUrl(m_strUrl, QUrl::StrictMode));
}

void AdvertisementWidget::enterEvent(QEvent *event)
{
    QWidget::enterEvent(event);
    // The pointing hand marks the picture as a link; eventFilter swaps it back over the arrows.
    setCursor(Qt::PointingHandCursor);
}

void AdvertisementWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setCursor(Qt::ArrowCursor);
}

void AdvertisementWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rescaled from the full-size m_picture each time, so shrinking and then growing the widget
    // loses no detail.
    updateBackground();
}

void AdvertisementWidget::on_pushButton_arrowLeft_clicked()
{
    // Nothing is shown here; the thread's answer arrives later through setAdvertisement.
    advertisingThread()->stepAdvertisement(m_nNum, -1);
}

void AdvertisementWidget::on_pushButton_arrowRight_clicked()
{
    advertisingThread()->stepAdvertisement(m_nNum, 1);
}

void AdvertisementWidget::onDotPushButtonListWidgetClickedIndexChanged(int index)
{
    // The dot's index is passed through unchanged as the advertisement to show for this position.
    advertisingThread()->showAdvertisement(m_nNum, index);
}
