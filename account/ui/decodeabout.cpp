/*
 * Builds an about page entirely in code: a contact panel, either a signed-in panel or a login
 * panel, acknowledgements, download links and tutorials, all centred inside a scroll area. init()
 * fills the product pictures, picks panels and contact rows by login state and language, and wires
 * the buttons. When a user id is known, it posts the saved credentials to the points server and
 * shows the returned bean count. Each token change from DecodeOperator starts a new request, and a
 * serial stamped on every reply lets the finish handler drop answers older than the latest
 * request. The manual link opens a local PDF next to the executable.
 */
#include "account/ui/decodeabout.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>
#include <QScrollArea>
#include <QSslConfiguration>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtDebug>

#include "account/core/lurequestworker.h"
#include "account/core/replyguard.h"
#include "account/ui/lulogindlg.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"

namespace {
// Applied to every panel that panel() creates.
const char kPanelSheet[] = "background-color: rgb(239, 239, 239);";
// Name of the dynamic property that carries each reply's request serial.
const char kSerialProperty[] = "lumaretPointsSerial";
const char kSiteUrl[] = "https://www.lumaret.example/";

QLabel *addLabel(QWidget *parent, const QString &name, const QString &text)
{
    // Parented at creation, so each label belongs to its panel and is deleted with it.
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

// A rich-text link opened in the system browser.
QLabel *addLink(QWidget *parent, const QString &name, const QString &text, const QString &url)
{
    // Only the shown text is escaped; the href goes in as given, and every caller here passes a
    // fixed address or file name.
    QLabel *label = addLabel(parent, name, QStringLiteral("<a href=\"%1\">%2</a>").arg(url, text.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    // A click hands the href to the desktop; label_7 later has this turned off and routes the
    // click to OnHelp instead.
    label->setOpenExternalLinks(true);
    return label;
}

QPixmap scaledPicture(const QString &path, int side)
{
    QPixmap picture(path);
    // A missing resource yields a null pixmap, returned unscaled, so the label stays empty instead
    // of failing.
    if (picture.isNull())
        return picture;
    // Forced square, e.g. 200x100 becomes 80x80 when side is 80.
    return picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
} // namespace

DecodeAbout::DecodeAbout(QWidget *parent)
    : QWidget(parent)
    , m_manager(new QNetworkAccessManager)
{
    buildForm();
    // Must follow buildForm, which is what creates label_qrCode.
    label_qrCode->setPixmap(scaledPicture(QStringLiteral(":/src/Icons/qrCode.jpg"), 160));
    init();
}

DecodeAbout::~DecodeAbout()
{
    // The manager has no parent, so it is deleted here by hand.
    delete m_manager;
}

QFrame *DecodeAbout::panel(const QString &name)
{
    auto *box = new QFrame(this);
    box->setObjectName(name);
    box->setFrameShape(QFrame::StyledPanel);
    box->setFrameShadow(QFrame::Raised);
    box->setStyleSheet(QLatin1String(kPanelSheet));
    return box;
}

// The form: contacts, the user or login panel, acknowledgement, download
// centre and tutorials, centred between two spacers.
void DecodeAbout::buildForm()
{
    setObjectName(QStringLiteral("DecodeAbout"));
    resize(1375, 807);

    frame = panel(QStringLiteral("frame"));
    auto *contacts = new QVBoxLayout(frame);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    QLabel *heading = addLabel(frame, QStringLiteral("label_9"), tr("联系我们"));
    // A bold copy of the heading font, reused later for the acknowledgement and download headings.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // An empty expanding label in row 0 makes the value column take the spare width.
    QLabel *filler = addLabel(frame, QStringLiteral("label_15"), QString());
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    grid->addWidget(heading, 0, 0);
    grid->addWidget(filler, 0, 1);
    // Row 1 is left empty; rows 2 to 5 hold one caption and value pair each.
    grid->addWidget(addLabel(frame, QStringLiteral("label"), tr("公司网址")), 2, 0);
    grid->addWidget(addLink(frame, QStringLiteral("label_5"), QStringLiteral("www.lumaret.example"),
                            QLatin1String(kSiteUrl)),
                    2, 1);
    label_4 = addLabel(frame, QStringLiteral("label_4"), tr("服务热线"));
    label_6 = addLabel(frame, QStringLiteral("label_6"), QStringLiteral("400-000-0000"));
    grid->addWidget(label_4, 3, 0);
    grid->addWidget(label_6, 3, 1);
    grid->addWidget(addLabel(frame, QStringLiteral("label_2"), tr("客服邮箱")), 4, 0);
    grid->addWidget(addLabel(frame, QStringLiteral("label_24"), QStringLiteral("service@lumaret.example")), 4, 1);
    label_14 = addLabel(frame, QStringLiteral("label_14"), QStringLiteral("Facebook"));
    label_25 = addLink(frame, QStringLiteral("label_25"), QStringLiteral("facebook.com/lumaret.example"),
                       QStringLiteral("https://www.facebook.com/lumaret.example"));
    grid->addWidget(label_14, 5, 0);
    grid->addWidget(label_25, 5, 1);
    // The captions are looked up by the object names just given, so their column keeps at least
    // 90x20.
    for (QLabel *label : {heading, frame->findChild<QLabel *>(QStringLiteral("label")),
                          frame->findChild<QLabel *>(QStringLiteral("label_2")), label_14})
        label->setMinimumSize(90, 20);
    contacts->addLayout(grid);
    label_qrCode = addLabel(frame, QStringLiteral("label_qrCode"), QString());
    label_qrCode->setScaledContents(true);
    // Fixed to the same 160-pixel square the constructor scales the picture to.
    label_qrCode->setFixedSize(160, 160);
    contacts->addWidget(label_qrCode, 0, Qt::AlignHCenter);
    label_3 = addLabel(frame, QStringLiteral("label_3"), tr("更多福利和优惠活动") + QLatin1Char('\n')
                                                             + tr("请关注Lumaret官方公众号"));
    label_3->setAlignment(Qt::AlignCenter);
    contacts->addWidget(label_3);

    const QString benefits = tr("<p align=\"center\"><b>登录可享有</b></p>"
                                "<p>1、标题栏显示专属名称; </p><p>2、参与积分活动;</p>"
                                "<p>3、测试图默认显示贵公司名称;</p>");
    frame_2 = panel(QStringLiteral("frame_2"));
    // Keeps the signed-in panel from collapsing when the welcome line is short.
    frame_2->setMinimumSize(286, 270);
    auto *user = new QVBoxLayout(frame_2);
    label_11 = addLabel(frame_2, QStringLiteral("label_11"), tr("欢迎用户"));
    // The user name comes from the server: never read as markup.
    label_11->setTextFormat(Qt::PlainText);
    label_11->setAlignment(Qt::AlignCenter);
    user->addWidget(label_11);
    auto *points = new QHBoxLayout;
    points->addStretch(1);
    QLabel *beanIcon = addLabel(frame_2, QStringLiteral("label_beanIcon"), QString());
    beanIcon->setFixedSize(16, 16);
    points->addWidget(beanIcon);
    points->addWidget(addLabel(frame_2, QStringLiteral("label_30"), tr("光豆：")));
    label_beanCount = addLabel(frame_2, QStringLiteral("label_beanCount"), QString());
    // Filled only by the points request: cleared when there are no credentials, and set from the
    // server's answer otherwise.
    label_beanCount->setTextFormat(Qt::PlainText);
    points->addWidget(label_beanCount);
    points->addStretch(1);
    user->addLayout(points);
    QLabel *userBenefits = addLabel(frame_2, QStringLiteral("label_10"), benefits);
    userBenefits->setTextFormat(Qt::RichText);
    user->addWidget(userBenefits);
    toolButtonQuit = new QToolButton(frame_2);
    toolButtonQuit->setObjectName(QStringLiteral("toolButtonQuit"));
    toolButtonQuit->setText(tr("登出"));
    toolButtonQuit->setMinimumSize(80, 34);
    user->addWidget(toolButtonQuit, 0, Qt::AlignHCenter);

    frame_3 = panel(QStringLiteral("frame_3"));
    auto *login = new QVBoxLayout(frame_3);
    toolButtonLogin = new QToolButton(frame_3);
    toolButtonLogin->setObjectName(QStringLiteral("toolButtonLogin"));
    toolButtonLogin->setText(tr("登录"));
    toolButtonLogin->setMinimumSize(230, 34);
    login->addWidget(toolButtonLogin, 0, Qt::AlignHCenter);
    QLabel *loginBenefits =
        addLabel(frame_3, QStringLiteral("label_12"),
                 tr("<p align=\"center\"><b>登录可享有</b></p>"
                    "<p>1、标题栏显示专属名称 ; </p><p>2、参与积分活动;</p><p>3、测试图默认显示贵公司名称;</p>"));
    loginBenefits->setTextFormat(Qt::RichText);
    login->addWidget(loginBenefits);

    frame_6 = panel(QStringLiteral("frame_6"));
    auto *thanks = new QVBoxLayout(frame_6);
    thanks->setContentsMargins(11, 14, 11, 11);
    QLabel *thanksHeading = addLabel(frame_6, QStringLiteral("label_8"), tr("致谢！"));
    thanksHeading->setFont(bold);
    thanks->addWidget(thanksHeading);
    QLabel *names = addLabel(frame_6, QStringLiteral("label_28"),
                             tr("感谢以下人员对本产品开发做出的卓越贡献:") + QStringLiteral("\nA. Example\nB. Example"));
    names->setAlignment(Qt::AlignCenter);
    thanks->addWidget(names);

    frame_4 = panel(QStringLiteral("frame_4"));
    auto *downloads = new QVBoxLayout(frame_4);
    QLabel *downloadHeading = addLabel(frame_4, QStringLiteral("label_18"), tr("下载中心"));
    downloadHeading->setFont(bold);
    downloads->addWidget(downloadHeading);
    auto *columns = new QHBoxLayout;
    struct Item {
        const char *picture, *link, *name, *url;
    };
    // The picture names here must match init's table, which finds these labels by name to set
    // their images.
    static const Item items[] = {
        {"label_qrCode_2", "label_13", "Lumaret Kv1", "https://www.lumaret.example/products/kv1"},
        {"label_qrCode_5", "label_16", "Lumaret Rx2", "https://www.lumaret.example/products/rx2"},
        {"label_qrCode_6", "label_17", "Lumaret Rx3", "https://www.lumaret.example/products/rx3"},
        {"label_qrCode_7", "label_23", "Lumaret Rx1", "https://www.lumaret.example/products/rx1"},
        {"label_qrCode_8", "label_26", "ondrix", "https://ondrix.example/"},
    };
    for (const Item &item : items) {
        auto *column = new QVBoxLayout;
        QLabel *picture = addLabel(frame_4, QLatin1String(item.picture), QString());
        picture->setScaledContents(true);
        column->addWidget(picture, 0, Qt::AlignHCenter);
        const QString url = QLatin1String(item.url);
        // %1 appears twice, so the product name and the download word on the second line both lead
        // to the same address.
        QLabel *link = addLabel(frame_4, QLatin1String(item.link),
                                QStringLiteral("<p align=\"center\"><a href=\"%1\">%2</a></p>"
                                               "<p align=\"center\"><a href=\"%1\">%3</a></p>")
                                    .arg(url, QLatin1String(item.name), tr("下载")));
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        column->addWidget(link);
        columns->addLayout(column);
    }
    downloads->addLayout(columns);

    frame_5 = panel(QStringLiteral("frame_5"));
    auto *tutorials = new QVBoxLayout(frame_5);
    tutorials->addWidget(addLabel(frame_5, QStringLiteral("label_19"), tr("学习教程")));
    auto *links = new QHBoxLayout;
    links->setSpacing(52);
    // The href is only a bare file name; init turns off external opening, and OnHelp builds the
    // real path itself.
    label_7 = addLink(frame_5, QStringLiteral("label_7"), tr("LumaretLumadesk说明书(PDF)"),
                      QStringLiteral("lumaretassist.pdf"));
    links->addWidget(label_7);
    links->addWidget(addLink(frame_5, QStringLiteral("label_20"), tr("Lumaret Kv1视频教程"),
                             QStringLiteral("https://www.lumaret.example/video/kv1")));
    links->addWidget(addLink(frame_5, QStringLiteral("label_22"), tr("Lumaret Rx2视频教程"),
                             QStringLiteral("https://www.lumaret.example/video/rx2")));
    links->addWidget(addLink(frame_5, QStringLiteral("label_21"), tr("Lumaret Rx3视频教程"),
                             QStringLiteral("https://www.lumaret.example/video/rx3")));
    links->addWidget(addLink(frame_5, QStringLiteral("label_27"), tr("ondrix 视频教程"),
                             QStringLiteral("https://ondrix.example/course")));
    links->addStretch(1);
    tutorials->addLayout(links);

    // The panels scroll: the page must fit a small screen.
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *outer = new QHBoxLayout(contents);
    outer->addStretch(1);
    auto *middle = new QVBoxLayout;
    middle->addWidget(frame);
    auto *panels = new QHBoxLayout;
    panels->addWidget(frame_2);
    panels->addWidget(frame_3);
    middle->addLayout(panels);
    middle->addWidget(frame_6);
    middle->addWidget(frame_4);
    middle->addWidget(frame_5);
    middle->addStretch(1);
    outer->addLayout(middle, 4);
    outer->addStretch(1);
    // The frames were created as children of this widget; moving them under the scroll contents
    // makes them scroll and be deleted with it.
    for (QFrame *box : {frame, frame_2, frame_3, frame_4, frame_5, frame_6})
        box->setParent(contents);
    // Set after the layout is complete; widgetResizable lets the contents follow the viewport's
    // width.
    scroll->setWidget(contents);
    page->addWidget(scroll);
}

void DecodeAbout::init()
{
    // Pairs the picture-label names from buildForm with resource images; a name that no longer
    // matches would make findChild return null.
    static const char *const pictures[][2] = {
        {"label_qrCode_2", ":/src/Icons/LuKv1.png"}, {"label_qrCode_5", ":/src/Icons/LuRx2.png"},
        {"label_qrCode_6", ":/src/Icons/LuRx3.png"}, {"label_qrCode_7", ":/src/Icons/LuRx1.png"},
        {"label_qrCode_8", ":/src/Icons/ondri.png"},
    };
    for (const auto &entry : pictures) {
        QLabel *label = findChild<QLabel *>(QLatin1String(entry[0]));
        // Every picture but the last is fixed at 80x80; the last keeps its layout size and
        // stretches its 80-pixel image through scaled contents.
        if (qstrcmp(entry[0], "label_qrCode_8") != 0)
            label->setFixedSize(80, 80);
        label->setPixmap(scaledPicture(QLatin1String(entry[1]), 80));
    }

    DecodeOperator *op = DecodeOperator::instance();
    // Chooses the panel from the login state at construction; later logins come through onLogin
    // and logouts through onQuit.
    showUserPanel(op->isLogin());

    // In Chinese the social-network row is hidden; otherwise the QR code, its caption and the
    // hotline rows are hidden.
    if (op->isChinese()) {
        label_14->hide();
        label_25->hide();
    } else {
        label_qrCode->hide();
        label_3->hide();
        label_6->hide();
        label_4->hide();
    }

    connect(toolButtonQuit, &QToolButton::clicked, this, &DecodeAbout::onQuit);
    connect(toolButtonLogin, &QToolButton::clicked, this, &DecodeAbout::onLogin);
    // addLink had turned external opening on; it is turned off so that the click reaches OnHelp
    // instead of opening the bare file name.
    label_7->setOpenExternalLinks(false);
    connect(label_7, &QLabel::linkActivated, this, &DecodeAbout::OnHelp);
    // Every token change, including the one from onQuit's logout, refreshes or clears the balance.
    connect(op, &DecodeOperator::sigTokenChanged, this, &DecodeAbout::onTokeChanged);

    // Nothing is asked before a user id exists; requestPoints itself also clears the count when
    // the id or token is empty.
    if (!op->userId().isEmpty())
        requestPoints();
}

void DecodeAbout::showWelcome()
{
    const QString name = DecodeOperator::instance()->accounter().value(QStringLiteral("userName")).toString();
    // The greeting and the user name are joined with a colon; the label shows them as plain text.
    label_11->setText(tr("%1:%2").arg(tr("欢迎用户"), name));
}

void DecodeAbout::showUserPanel(bool signedIn)
{
    if (signedIn)
        showWelcome();
    frame_2->setVisible(signedIn);
    frame_3->setVisible(!signedIn);
}

void DecodeAbout::onLogin()
{
    LuLoginDlg dialog(this);
    dialog.setModal(true);
    // Only an accepted dialog with a confirmed login switches panels; a cancel leaves the login
    // panel in place.
    if (dialog.exec() == QDialog::Accepted && DecodeOperator::instance()->isLogin())
        showUserPanel(true);
}

void DecodeAbout::onQuit()
{
    showUserPanel(false);
    // Clears the platform credentials; the balance follows the token change.
    DecodeOperator::instance()->setLoginState(false);
}

void DecodeAbout::onTokeChanged(QString userId, QString token)
{
    Q_UNUSED(userId)
    Q_UNUSED(token)
    requestPoints();
}

void DecodeAbout::requestPoints()
{
    DecodeOperator *op = DecodeOperator::instance();
    const QString uid = op->userId();
    const QString token = op->token();
    // A newer request (or none) makes earlier answers stale.
    ++m_pointsSerial;
    if (uid.isEmpty() || token.isEmpty()) {
        label_beanCount->clear();
        return;
    }
    QString base = op->pointsServerUrl();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/api/broad/get_bean_info"));
    // On refusal the count shown so far stays as it is; neither credentials nor token are sent.
    if (!ReplyGuard::allowsCredentials(url)) {
        qInfo() << "requestBean refused: the points platform is neither https nor this computer";
        return;
    }

    m_request = QNetworkRequest(url);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Certificates are checked and only current protocols are spoken.
    m_request.setSslConfiguration(QSslConfiguration::defaultConfiguration());
    // Called after the headers and TLS configuration are set, on the finished request that will be
    // posted.
    ReplyGuard::prepare(m_request);

    QString account;
    QString password;
    // The saved account and password go into the body beside the user id and token.
    op->loadLoginAccount(account, password);
    QJsonObject body;
    // The body key for the account is whatever LuRequestWorker::accountKey picks for this account
    // text.
    body.insert(LuRequestWorker::accountKey(account), account);
    body.insert(QStringLiteral("password"), password);
    body.insert(QStringLiteral("uid"), uid);
    body.insert(QStringLiteral("login_token"), token);

    QNetworkReply *reply = m_manager->post(m_request, QJsonDocument(body).toJson(QJsonDocument::Indented));
    ++m_pointsRequests;
    // Stamped right after post and before control returns to the event loop, so the finish handler
    // always finds the serial.
    reply->setProperty(kSerialProperty, m_pointsSerial);
    // The reply is bounded by ReplyGuard's text limit and by the login manager's request timeout.
    ReplyGuard::guard(reply, ReplyGuard::kTextBytes, LuRegisterLoginManager::requestTimeoutMs());
    connect(reply, &QNetworkReply::errorOccurred, this,
            [](QNetworkReply::NetworkError error) { qInfo() << "requestBean failed:" << int(error); });
    connect(reply, &QNetworkReply::finished, this, &DecodeAbout::onBeanReplayFinished);
}

void DecodeAbout::onBeanReplayFinished()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // Scheduled before any early return, so stale and failed replies are freed too.
    reply->deleteLater();
    // An answer for credentials that are no longer current is not shown.
    if (reply->property(kSerialProperty).toULongLong() != m_pointsSerial)
        return;
    const QByteArray bytes = ReplyGuard::readBody(reply, ReplyGuard::kTextBytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject()) {
        // An answer that is not a JSON object still shows 0 rather than the previous count.
        label_beanCount->setText(QStringLiteral("0"));
        return;
    }
    const QJsonObject object = document.object();
    const QJsonValue uid = object.value(QStringLiteral("uid"));
    const QJsonValue bean = object.value(QStringLiteral("bean"));
    // The count must arrive as a JSON string: "25" shows 25, while the number 25 or "abc" both
    // show 0.
    const QString beanText = bean.isString() ? bean.toString() : QString();
    qInfo().noquote() << "udi:" + (uid.isString() ? uid.toString() : QString()) + " bean:" + beanText;
    bool ok = false;
    const int count = beanText.toInt(&ok, 10);
    label_beanCount->setText(QString::number(ok ? count : 0));
}

void DecodeAbout::OnHelp()
{
    const QString name = DecodeOperator::instance()->isChinese() ? QStringLiteral("%1/lumaretassist.pdf")
                                                                 : QStringLiteral("%1/lumaretassist_EN.pdf");
    // With the program in C:/App on Windows the Chinese manual resolves to
    // C:\App\lumaretassist.pdf.
    const QString path = QDir::toNativeSeparators(name.arg(QCoreApplication::applicationDirPath()));
    // Said in a box: a launcher's complaint on the console reaches nobody.
    QString problem;
    // The file's existence is checked first, so a missing manual and one the system cannot open
    // get different messages.
    if (!QFileInfo(path).isFile())
        problem = tr("未找到用户手册：%1").arg(path);
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        problem = tr("无法打开用户手册：%1").arg(path);
    // Nothing is shown when the manual opened.
    if (!problem.isEmpty())
        QMessageBox::warning(this, tr("提示"), problem);
}
