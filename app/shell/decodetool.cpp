/*
 * Builds and runs the main window. The constructor fills the tab widget from the form, removes
 * unused tabs, adds its own minimize and close buttons, and places the transcode page and the
 * progress panel in one grid wired to the decode pool. While a batch runs, the progress panel
 * takes the transcode page's place; the panel's exit signals stop the pool and swap the two back.
 * applySkin switches between the system frame and a frameless window with its own title bar,
 * driven by the skin path stored in DecodeOperator. Closing asks once, stores the size and
 * maximized state, then stops the pool and waits for it before accepting.
 */
#include "app/shell/decodetool.h"
#include "ui_decodetool.h"

#include "account/ui/luregisterloginmanager.h"
#include "app/pages/decodeshowedidimage.h"
#include "app/state/decodeoperator.h"
#include "app/state/version.h"
#include "app/widgets/framelesshelper.h"
#include "app/widgets/tabbarfit.h"
#include "app/widgets/windowfit.h"
#include "macro/core/lutelnetmanager.h"
#include "midi/core/midiservice.h"
#include "midi/ui/configuremidiinput.h"
#include "transcode/core/decdethreadpool.h"
#include "transcode/ui/decodeoperatorwidget.h"
#include "transcode/ui/decodeprogressdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QThread>
#include <QToolButton>
#include <QUrl>

DecodeTool::DecodeTool(QWidget *parent)
    : QDialog(parent)
{
    MIDIService::create(this);
    installMidiInputConfigureDialog();
    LuTelnetManager::instance()->init();

    // The featured-operator and contact pages load their lists from the
    // content server while they are built: the window waits for both
    // together at most this long, and what comes later replaces what the
    // pages show meanwhile.
    LuRegisterLoginManager *account = LuRegisterLoginManager::instance();
    account->beginListWaitBudget(kListWaitMs);
    ui = new Ui::DecodeToolClass;
    ui->setupUi(this);
    account->endListWaitBudget();

    // Each of these widgets sits somewhere inside a tab page; removeTabOf drops the whole page
    // that holds it, so the tab itself disappears.
    removeTabOf(ui->frame_2);
    removeTabOf(ui->frame);
    removeTabOf(ui->widget_8);

    // The spacer pushes the two buttons to the right end of the title row; both buttons are hidden
    // or shown together with the title frames by applySkin.
    m_titleSpacer = new QSpacerItem(132, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui->horizontalLayout_right_toolButton->addItem(m_titleSpacer);
    m_minButton = new QToolButton(ui->frame_right);
    // The object names let style sheets address the buttons as toolButton_min and
    // toolButton_close.
    m_minButton->setObjectName(QStringLiteral("toolButton_min"));
    m_minButton->setMinimumSize(25, 25);
    ui->horizontalLayout_right_toolButton->addWidget(m_minButton);
    m_closeButton = new QToolButton(ui->frame_right);
    m_closeButton->setObjectName(QStringLiteral("toolButton_close"));
    m_closeButton->setMinimumSize(25, 25);
    ui->horizontalLayout_right_toolButton->addWidget(m_closeButton);

    m_transcodePage = new DecodeOperatorWidget(this);
    m_progressPanel = new DecodeProgressDialog(this);
    // Row 0 and row 1 of the same grid; only one of the two is visible at a time, swapped by
    // onDecodeBegin and onDecodeEnd.
    ui->gridLayout_decode->addWidget(m_transcodePage, 0, 0);
    ui->gridLayout_decode->addWidget(m_progressPanel, 1, 0);

    // The main window is a dialog: an auto-default button of any page would
    // be clicked by Return typed in a field elsewhere in the window.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    DecodeOperator *state = DecodeOperator::instance();
    // Set once now and again on each sigIsLogin, so the title follows both login and logout.
    updateWindowTitle(state->isLogin());
    connect(state, &DecodeOperator::sigIsLogin, this, [this](bool login) { updateWindowTitle(login); });

    // The window starts with no batch running: the pool is stopped and the transcode page shown in
    // place of the panel.
    state->stopDecode();
    m_transcodePage->show();
    m_progressPanel->hide();

    // A batch start reported by the pool swaps in the progress panel; the panel's three signals
    // end the batch, end it and open the output folder, or only open the folder.
    connect(state->pool, &DecdeThreadPool::decodeBeginSignal, this, &DecodeTool::onDecodeBegin);
    connect(m_progressPanel, &DecodeProgressDialog::exitsSignal, this, &DecodeTool::onDecodeEnd);
    connect(m_progressPanel, &DecodeProgressDialog::exitsAndOpenDirSignal, this, &DecodeTool::onDecodeEndAndOpenDir);
    connect(m_progressPanel, &DecodeProgressDialog::openDirSignal, this, &DecodeTool::onOpenDir);

    m_framelessHelper = new FramelessHelper(this);
    m_framelessHelper->activateOn(this);
    // The drag area of the frameless window is as tall as the own title frame; the event filter on
    // that frame adds double-click maximizing.
    m_framelessHelper->setTitleHeight(unsigned(ui->frame_titile->height()));
    m_framelessHelper->setWidgetMovable(true);
    m_framelessHelper->setWidgetResizable(true);
    m_framelessHelper->setRubberBandOnMove(false);
    m_framelessHelper->setRubberBandOnResize(false);
    ui->frame_titile->installEventFilter(this);

    auto *buttons = ui->widget_extendedButtonListWidget;
    // The settings button toggles the skin on and off (see onSetting).
    connect(buttons, &LAExtendedButtonListWidget::settingSignal, this, &DecodeTool::onSetting);
    connect(buttons, &LAExtendedButtonListWidget::openRx2, this, &DecodeTool::onOpenRx2);
    connect(buttons, &LAExtendedButtonListWidget::openTz1, this, &DecodeTool::onOpenTz1);
    connect(buttons, &LAExtendedButtonListWidget::openRx3, this, &DecodeTool::onOpenRx3);
    connect(buttons, &LAExtendedButtonListWidget::openTz2, this, &DecodeTool::onOpenTz3);
    connect(m_minButton, &QToolButton::clicked, this, &DecodeTool::ontoolButton_min_clicked);
    connect(m_closeButton, &QToolButton::clicked, this, &DecodeTool::ontoolButton_close_clicked);

    connect(state, &DecodeOperator::skinChangedSingal, this, &DecodeTool::onSkinChanged);

    // An empty path means the system frame, so the window starts with its own title widgets hidden
    // and is shown here.
    applySkin(QString());

    QSettings *settings = state->settings;
    // Size and maximized state as stored by closeEvent; a missing value leaves the current one.
    const QVariant storedSize = settings->value(QStringLiteral("dialogSize"));
    if (!storedSize.isNull())
        resize(storedSize.toSize());
    const QVariant storedMax = settings->value(QStringLiteral("dialogIsMax"));
    if (!storedMax.isNull()) {
        if (storedMax.toBool())
            showMaximized();
        else
            showNormal();
    }

    // Until here a close would skip the question and the saving of size and state; from now on the
    // first close asks.
    m_askOnClose = true;

    setupEdidGuideButtons();
    ui->tabWidget->setCurrentIndex(0);
    resize(1280, 768);
    // The window with the window manager's frame stays on a small screen.
    keepFrameOnScreen(this);

    removeTabOf(ui->widgetMIDI);
    removeTabOf(ui->widget_9);
    // Every tab reachable without scrolling, in the longer English titles too.
    fitTabsToWidth(ui->tabWidget);
}

DecodeTool::~DecodeTool()
{
    // Let the helper go while the window is still whole: it puts the saved
    // window flags back, which must not happen inside ~QWidget.
    if (m_framelessHelper)
        m_framelessHelper->releaseWidget(this);
    delete ui;
}

void DecodeTool::removeTabOf(QWidget *page)
{
    // Example: for a frame nested two levels inside a tab page, the loop tries the frame, its
    // parent, then the page, whose index is found and removed; a widget in no tab removes nothing.
    for (QWidget *w = page; w; w = w->parentWidget()) {
        const int index = ui->tabWidget->indexOf(w);
        if (index >= 0) {
            ui->tabWidget->removeTab(index);
            return;
        }
    }
}

QSize DecodeTool::sizeHint() const
{
    return QSize(1280, 768);
}

void DecodeTool::updateWindowTitle(bool login)
{
    // Example: logged in with the stored profile's userName "A" gives "LumaretLumadesk <version>
    // A 专属"; logged out, " (未登录)" is appended instead.
    QString title = tr("LumaretLumadesk ") + QStringLiteral(LUMARET_VERSION);
    if (login) {
        const QString name = DecodeOperator::instance()->accounter().value(QStringLiteral("userName")).toString();
        title += QStringLiteral("  %1 %2").arg(name, tr("专属"));
    } else {
        title += tr(" (未登录)");
    }
    setWindowTitle(title);
}

void DecodeTool::onDecodeBegin()
{
    m_transcodePage->hide();
    m_progressPanel->show();
}

void DecodeTool::onDecodeEnd()
{
    // The pool is stopped before the swap, so leaving the panel ends the batch, not only its view.
    DecodeOperator::instance()->stopDecode();
    m_transcodePage->show();
    m_progressPanel->hide();
}

void DecodeTool::onDecodeEndAndOpenDir()
{
    onDecodeEnd();
    openOutputFolder();
}

void DecodeTool::onOpenDir()
{
    openOutputFolder();
}

void DecodeTool::openOutputFolder()
{
    // Opens the folder the transcode page names as its destination at this moment, with the
    // desktop's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_transcodePage->desDirPath()));
}

void DecodeTool::ontoolButton_close_clicked()
{
    close();
}

void DecodeTool::ontoolButton_min_clicked()
{
    showMinimized();
}

void DecodeTool::onSetting()
{
    DecodeOperator *state = DecodeOperator::instance();
    // skinQssFilePath returns empty when the stored file is missing, so a missing skin file also
    // counts as off and the click turns it on. setSkinQssFilePath emits skinChangedSingal only
    // when the value changes, which reaches applySkin through onSkinChanged.
    if (!state->skinQssFilePath().isEmpty())
        state->setSkinQssFilePath(QString());
    else
        state->setSkinQssFilePath(QCoreApplication::applicationDirPath() + QStringLiteral("/lumaretPCTool.qss"));
}

void DecodeTool::onOpenRx2() {}
void DecodeTool::onOpenTz1() {}
void DecodeTool::onOpenRx3() {}
void DecodeTool::onOpenTz3() {}

void DecodeTool::onSkinChanged(QString strQssFilePath)
{
    applySkin(strQssFilePath);
}

void DecodeTool::applySkin(const QString &path)
{
    QWidget *titleWidgets[] = {ui->frame_left, ui->frame_mid, ui->frame_right, ui->frame_titile,
                               m_minButton, m_closeButton};
    // A path whose file does not exist falls back to the system frame, just as an empty path does.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        setWindowFlags(Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowCloseButtonHint);
        for (QWidget *w : titleWidgets)
            w->hide();
    } else {
        QFile file(path);
        // An unreadable file leaves the flags, the title widgets and the style sheet as they were.
        if (!file.open(QIODevice::ReadOnly))
            return;
        setWindowFlags(Qt::FramelessWindowHint);
        for (QWidget *w : titleWidgets)
            w->show();
        // The skin replaces the whole application style sheet, including the joined sheets set at
        // start-up.
        qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
        file.close();
    }
    // setWindowFlags hides a visible window, so show() at the end is needed after either branch; a
    // maximized window is left maximized.
    if (!isMaximized()) {
        showMaximized();
        showNormal();
    }
    show();
}

void DecodeTool::setupEdidGuideButtons()
{
    const struct {
        QPushButton *button;
        QString path;
    } steps[] = {
        {ui->pushButton, tr(":/src/Icons/1.JPG")},
        {ui->pushButton_2, tr(":/src/Icons/2.JPG")},
        {ui->pushButton_3, tr(":/src/Icons/3.JPG")},
    };
    // Each guide button shows its step picture as icon, and all three open the picture view
    // through the same slot.
    for (const auto &step : steps) {
        step.button->setIcon(QIcon(step.path));
        connect(step.button, &QPushButton::clicked, this, &DecodeTool::onShowEDIDImage);
    }
}

void DecodeTool::onShowEDIDImage()
{
    const bool chinese = DecodeOperator::instance()->isChinese();
    DecodeShowEDIDImage dialog(this);
    // sender() tells which guide button was clicked, for example pushButton_2 in English gives
    // 2_en.png; on a direct call or any other sender the picture stays empty and the dialog opens
    // with no image set.
    auto *button = qobject_cast<QPushButton *>(sender());
    QString picture;
    if (button == ui->pushButton)
        picture = chinese ? QStringLiteral(":/src/Icons/1.JPG") : QStringLiteral(":/src/Icons/1_en.png");
    else if (button == ui->pushButton_2)
        picture = chinese ? QStringLiteral(":/src/Icons/2.JPG") : QStringLiteral(":/src/Icons/2_en.png");
    else if (button == ui->pushButton_3)
        picture = chinese ? QStringLiteral(":/src/Icons/3.JPG") : QStringLiteral(":/src/Icons/3_en.png");
    if (!picture.isEmpty())
        dialog.setImage(QPixmap(picture));
    dialog.exec();
}

bool DecodeTool::eventFilter(QObject *object, QEvent *event)
{
    // A double-click on the own title frame toggles maximized; the event is still passed on, not
    // consumed.
    if (object == ui->frame_titile && event->type() == QEvent::MouseButtonDblClick) {
        if (isMaximized())
            showNormal();
        else
            showMaximized();
    }
    return QDialog::eventFilter(object, event);
}

void DecodeTool::reject()
{
    close();
}

void DecodeTool::stopPoolAndWait()
{
    DecodeOperator *state = DecodeOperator::instance();
    // Polling every 10 ms blocks the window until the pool reports idle; with no batch running the
    // loop does not sleep at all.
    state->stopDecode();
    // The pool and its workers end on their own once the running flag is
    // cleared; none of them needs this thread, so no events are processed.
    while (state->pool->isDecoding())
        QThread::msleep(10);
}

void DecodeTool::closeEvent(QCloseEvent *event)
{
    if (!m_askOnClose) {
        // Asked once already: close without a question, but never leave
        // running transcodes behind.
        stopPoolAndWait();
        event->accept();
        return;
    }

    QSettings *settings = DecodeOperator::instance()->settings;
    // Size and state are stored before the question, so they are saved even when the user cancels.
    settings->setValue(QStringLiteral("dialogSize"), size());
    settings->setValue(QStringLiteral("dialogIsMax"), isMaximized());

    QMessageBox box(QMessageBox::Information, tr("提示"), tr("是否关闭程序"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.button(QMessageBox::Ok)->setText(tr("确定"));
    box.button(QMessageBox::Cancel)->setText(tr("取消"));
    const int answer = box.exec();
    // Cleared whatever the answer: after Cancel, the next close goes through the branch above
    // without asking.
    m_askOnClose = false;

    if (answer == QMessageBox::Ok) {
        stopPoolAndWait();
        event->accept();
    } else {
        // Ignoring the event keeps the window open and the pool running.
        event->ignore();
    }
}
