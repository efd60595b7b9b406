/*
 * Builds the macro page, which stacks a sign-in prompt over a tab widget and switches between them
 * whenever the login token changes. The editor tab puts the macro list beside the info view of the
 * manager's active macro. The share tab creates its web view from a separately loaded module, only
 * once the tab is visited while signed in and not running as root. The view's hooks bring
 * downloads back here: a file dialog for the path, then a warning or an offer to import into the
 * editor. The info tab shows the remark of the command keyword that is current.
 */
#include "macro/ui/lumacrowidget.h"

#include "account/ui/lulogindlg.h"
#include "app/state/decodeoperator.h"
#include "macro/core/lumacromanager.h"
#include "macro/ui/lumacrocmdlinewidget.h"
#include "macro/ui/lumacroinfowidget.h"
#include "macro/ui/lumacrolistwidget.h"
#include "macro/ui/lumacroshareloader.h"
#include "macro/ui/lutelnetwidget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <unistd.h>

LuMacroEditor::LuMacroEditor(LuMacroManager *manager, QWidget *parent)
    : QWidget(parent), m_manager(manager), m_splitter(new QSplitter(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("LuMacroEditor"));
    m_list = new LuMacroListWidget(manager, m_splitter);
    m_info = new LuMacroInfoWidget(manager, m_splitter);
    m_splitter->addWidget(m_list);
    m_splitter->addWidget(m_info);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setChildrenCollapsible(false);
    // Starting widths for the list and the info view; the equal stretch factors then share any
    // resizing between them.
    m_splitter->setSizes({231, 378});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);
    connect(manager, &LuMacroManager::activeMacroChanged, m_info, &LuMacroInfoWidget::setMacro);
    // The signal only covers later changes, so the info view is filled once with the current
    // active macro.
    m_info->setMacro(manager->activeMacro());
}

void LuMacroEditor::importFiles(const QStringList &paths)
{
    m_list->importFiles(paths);
}

// The manager has no parent and is deleted by hand in the destructor. The pages made without a
// parent are owned once added to the stack or the tabs.
LuMacroWidget::LuMacroWidget(QWidget *parent)
    : QWidget(parent),
      m_manager(new LuMacroManager),
      m_stack(new QStackedWidget(this)),
      m_signIn(new QWidget),
      m_tabs(new QTabWidget),
      m_editor(nullptr),
      m_share(new QWidget),
      m_cmdline(nullptr),
      m_remark(nullptr),
      m_telnet(nullptr)
{
    setObjectName(QStringLiteral("LuMacroWidget"));
    setAttribute(Qt::WA_StyledBackground);

    auto *prompt = new QLabel(tr("此功能需要登录后使用,请登录"), m_signIn);
    prompt->setAlignment(Qt::AlignCenter);
    auto *login = new QPushButton(tr("登录"), m_signIn);
    login->setObjectName(QStringLiteral("btnMacroLogin"));
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(login);
    buttonRow->addStretch(1);
    auto *signInLayout = new QVBoxLayout(m_signIn);
    signInLayout->addStretch(1);
    signInLayout->addWidget(prompt, 0, Qt::AlignHCenter);
    signInLayout->addLayout(buttonRow);
    signInLayout->addStretch(1);
    connect(login, &QPushButton::clicked, this, &LuMacroWidget::onLoginClicked);

    m_editor = new LuMacroEditor(m_manager);
    m_tabs->addTab(m_editor, tr("宏编辑"));

    m_share->setObjectName(QStringLiteral("LuMacroShare"));
    auto *shareLayout = new QVBoxLayout(m_share);
    shareLayout->setContentsMargins(0, 0, 0, 0);
    m_tabs->addTab(m_share, tr("宏共享"));

    auto *info = new QWidget;
    m_cmdline = new LuMacroCmdlineWidget(info);
    // The command tree is filled from the manager's keywords.
    m_cmdline->setKeywords(m_manager->keywords());
    m_remark = new QTextEdit(info);
    m_remark->setReadOnly(true);
    m_remark->setFixedHeight(50);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_cmdline, 1);
    infoLayout->addWidget(m_remark, 0);
    connect(m_cmdline, &LuMacroCmdlineWidget::currentItemChanged, this, &LuMacroWidget::onCmdlineCurrentItemChanged);
    m_tabs->addTab(info, tr("宏信息"));

    m_telnet = new LuTelnetWidget;
    m_tabs->addTab(m_telnet, tr("telnet"));

    // The web view is made lazily, on the first switch to the share tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == ShareTab)
            ensureWebView();
    });

    m_stack->addWidget(m_signIn);
    m_stack->addWidget(m_tabs);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);

    DecodeOperator *op = DecodeOperator::instance();
    connect(op, &DecodeOperator::sigTokenChanged, this, &LuMacroWidget::onTokenChanged);
    // The page starts from the current login state instead of waiting for the first token change.
    onTokenChanged(op->userId(), op->token());
}

LuMacroWidget::~LuMacroWidget()
{
    // The cards and rows refer to the macros: take the page down before the manager.
    delete m_stack;
    delete m_manager;
}

LuMacroListWidget *LuMacroWidget::listWidget() const
{
    return m_editor->listWidget();
}

LuMacroInfoWidget *LuMacroWidget::infoWidget() const
{
    return m_editor->infoWidget();
}

bool LuMacroWidget::showsTabs() const
{
    return m_stack->currentWidget() == m_tabs;
}

QUrl LuMacroWidget::sharingUrl(const QString &uid, const QString &token)
{
    // QUrlQuery would leave '+' as it is, which the server reads as a blank.
    const QString query = QStringLiteral("uid=%1&login_token=%2")
                              .arg(QString::fromLatin1(QUrl::toPercentEncoding(uid)),
                                   QString::fromLatin1(QUrl::toPercentEncoding(token)));
    // toPercentEncoding escapes '+' and '/', so a token "a+b/c" goes out as "a%2Bb%2Fc".
    // StrictMode takes this query as already encoded.
    QUrl url(DecodeOperator::instance()->pointsServerUrl() + QStringLiteral("/api/broad/broad"));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void LuMacroWidget::onTokenChanged(const QString &userId, const QString &token)
{
    // The page choice follows isLogin rather than the arguments. The arguments only decide which
    // URL the view loads.
    const bool signedIn = DecodeOperator::instance()->isLogin();
    m_stack->setCurrentWidget(signedIn ? m_tabs : m_signIn);
    if (signedIn) {
        // A share tab that was already current when signing in gets its view here, since no tab
        // change will follow.
        if (m_tabs->currentIndex() == ShareTab)
            ensureWebView();
        onLoadUrl(userId, token);
    } else {
        onLoadUrl(QString(), QString());
    }
}

// Signed out, the view forgets the last identity instead of loading the
// sharing page without one.
void LuMacroWidget::onLoadUrl(const QString &uid, const QString &token)
{
    if (!m_webView)
        return;
    // When both values are empty the view is blanked; otherwise it gets the sharing URL. The
    // module's view is a plain QWidget, so the URL is set through its "url" property.
    const QUrl url = uid.isEmpty() && token.isEmpty() ? QUrl(QStringLiteral("about:blank")) : sharingUrl(uid, token);
    m_webView->setProperty("url", url);
}

bool LuMacroWidget::runsAsAdministrator() const
{
    return ::geteuid() == 0;
}

void LuMacroWidget::ensureWebView()
{
    // Nothing is done after a view or the root notice exists, on the sign-in page, or when signed
    // out. The root notice is therefore added only once.
    if (m_webView || m_shareNotice || !showsTabs() || !DecodeOperator::instance()->isLogin())
        return;
    // The web engine's sandbox stays on: for root the page is not shown.
    if (runsAsAdministrator()) {
        m_shareNotice = new QLabel(tr("宏共享页面不在管理员账户下显示，请以普通用户身份运行本程序后使用。"), m_share);
        m_shareNotice->setObjectName(QStringLiteral("macroShareNotice"));
        m_shareNotice->setAlignment(Qt::AlignCenter);
        m_shareNotice->setWordWrap(true);
        m_share->layout()->addWidget(m_shareNotice);
        return;
    }
    LuMacroShareHooks hooks;
    // The module calls back through these hooks to ask for a download path and to report the end
    // of a download.
    hooks.chooseDownloadPath = [this](QWidget *view, const QString &suggested, const QString &suffix) {
        return chooseDownloadPath(view, suggested, suffix);
    };
    hooks.downloadFinished = [this](const QString &path, bool completed) { downloadFinished(path, completed); };
    // Null when the module cannot be loaded; the share tab then stays empty.
    m_webView = createMacroShareView(m_share, hooks);
    if (!m_webView)
        return;
    m_share->layout()->addWidget(m_webView);
    DecodeOperator *op = DecodeOperator::instance();
    // The view did not exist at the last token change, so it is pointed at the current identity
    // now.
    onLoadUrl(op->userId(), op->token());
}

void LuMacroWidget::onLoginClicked()
{
    LuLoginDlg dialog(this);
    // Modal. A successful login arrives through the token signal, which switches the page.
    dialog.exec();
}

QString LuMacroWidget::chooseDownloadPath(QWidget *parent, const QString &suggested, const QString &suffix)
{
    QFileDialog dialog(parent, tr("宏下载"), suggested, QStringLiteral("*.") + suffix);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The filter uses the given suffix; with an empty suffix, names get ".xml". A cancelled dialog
    // gives an empty path.
    dialog.setDefaultSuffix(suffix.isEmpty() ? QStringLiteral("xml") : suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void LuMacroWidget::downloadFinished(const QString &path, bool completed)
{
    if (!completed) {
        // Both boxes delete themselves and open without blocking, since they come from the web
        // view's download callback.
        auto *box = new QMessageBox(QMessageBox::Warning, tr("宏下载"), tr("宏文件下载失败"), QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        emit noticeShown(box->windowTitle(), box->text());
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Question, tr("询问"), tr("下载完成，是否导入宏文件？"),
                                QMessageBox::NoButton, this);
    QPushButton *ok = box->addButton(tr("确定"), QMessageBox::AcceptRole);
    box->addButton(tr("取消"), QMessageBox::RejectRole);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Only the OK button imports the file and then shows the editor tab; cancelling, or closing
    // the box, does nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, ok, path](QAbstractButton *button) {
        if (button != ok)
            return;
        m_editor->importFiles({path});
        m_tabs->setCurrentIndex(EditorTab);
    });
    box->open();
    // The open box is handed out so a listener can see or answer it.
    emit importQuestionShown(box);
    emit noticeShown(box->windowTitle(), box->text());
}

void LuMacroWidget::onCmdlineCurrentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *)
{
    // The remark is stored on column 1 of the tree item. When there is no current item, the remark
    // is cleared.
    m_remark->setPlainText(current ? current->data(1, LuMacroCmdlineWidget::RemarkRole).toString() : QString());
}

// A plain QWidget subclass draws its style-sheet background only when asked.
void LuMacroWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // Draws the style-sheet background for this widget, which has WA_StyledBackground set in the
    // constructor.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
