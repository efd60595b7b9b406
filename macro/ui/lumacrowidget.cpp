#include "macro/ui/lumacrowidget.h"

#include "account/ui/lulogindlg.h"
#include "app/state/decodeoperator.h"
#include "macro/core/lumacromanager.h"
#include "macro/ui/lumacrocmdlinewidget.h"
#include "macro/ui/lumacrolistwidget.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

LuMacroWidget::LuMacroWidget(QWidget *parent)
    : QWidget(parent),
      m_manager(new LuMacroManager),
      m_stack(new QStackedWidget(this)),
      m_signIn(new QWidget),
      m_tabs(new QTabWidget),
      m_list(nullptr),
      m_cmdline(nullptr),
      m_remark(nullptr)
{
    setObjectName(QStringLiteral("LuMacroWidget"));

    auto *prompt = new QLabel(tr("此功能需要登录后使用,请登录"), m_signIn);
    prompt->setAlignment(Qt::AlignCenter);
    auto *login = new QPushButton(tr("登录"), m_signIn);
    login->setObjectName(QStringLiteral("btnMacroLogin"));
    auto *signInLayout = new QVBoxLayout(m_signIn);
    signInLayout->addStretch(1);
    signInLayout->addWidget(prompt, 0, Qt::AlignHCenter);
    signInLayout->addWidget(login, 0, Qt::AlignHCenter);
    signInLayout->addStretch(1);
    connect(login, &QPushButton::clicked, this, &LuMacroWidget::onLoginClicked);

    // "宏编辑": the macro list; the line editor joins it on the right.
    auto *editor = new QSplitter(Qt::Horizontal);
    editor->setObjectName(QStringLiteral("LuMacroEditor"));
    m_list = new LuMacroListWidget(m_manager, editor);
    editor->addWidget(m_list);
    editor->setChildrenCollapsible(false);
    m_tabs->addTab(editor, tr("宏编辑"));

    // "宏信息": the keyword reference above the selected keyword's remark.
    auto *info = new QWidget;
    m_cmdline = new LuMacroCmdlineWidget(info);
    m_cmdline->setKeywords(m_manager->keywords());
    m_remark = new QTextEdit(info);
    m_remark->setReadOnly(true);
    m_remark->setFixedHeight(50);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addWidget(m_cmdline, 1);
    infoLayout->addWidget(m_remark);
    connect(m_cmdline, &LuMacroCmdlineWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        m_remark->setPlainText(current ? current->data(1, LuMacroCmdlineWidget::RemarkRole).toString()
                                       : QString());
    });
    m_tabs->addTab(info, tr("宏信息"));

    m_stack->addWidget(m_signIn);
    m_stack->addWidget(m_tabs);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    connect(DecodeOperator::instance(), &DecodeOperator::sigTokenChanged, this, &LuMacroWidget::onTokenChanged);
    onTokenChanged();
}

LuMacroWidget::~LuMacroWidget()
{
    // The cards refer to the macros: take the page down before the manager.
    delete m_stack;
    delete m_manager;
}

bool LuMacroWidget::showsTabs() const
{
    return m_stack->currentWidget() == m_tabs;
}

void LuMacroWidget::onTokenChanged()
{
    m_stack->setCurrentWidget(DecodeOperator::instance()->isLogin() ? m_tabs : m_signIn);
}

void LuMacroWidget::onLoginClicked()
{
    LuLoginDlg dialog(this);
    dialog.exec();
}

// A plain QWidget subclass draws its style-sheet background only when asked.
void LuMacroWidget::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
