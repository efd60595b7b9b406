/*
 * Keeps one card per macro of a LuMacroManager in an auto-layout area and lets the user check,
 * activate, remove, send, import and export macros. The manager's added, removed and active-macro
 * signals create, drop and highlight cards. Clicks on a card go back to the manager rather than
 * changing the card directly, and the manager's state then flows back to the card and to the
 * select-all box. Sending goes through a LuConsoleSendQueue, import runs one parse thread per
 * file, and export writes the checked macros with LuMacroXml.
 */
#include "macro/ui/lumacrolistwidget.h"

#include "macro/core/luconsolesession.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luautolayoutarea.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Drag format between cards; its payload is the dragged card's position as decimal text.
const char kMacroIndexMime[] = "macroIndex";
}

LuMacroItemWidget::LuMacroItemWidget(LuMacro *macro, int index, QWidget *parent)
    : QFrame(parent),
      m_macro(macro),
      m_index(index),
      m_check(new QCheckBox(this)),
      m_indexLabel(new QLabel(this)),
      m_close(new QToolButton(this)),
      m_nameLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("LuMacroItemWidget"));
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Sunken);
    setFixedWidth(80);
    setAcceptDrops(true);
    // The "active" property is a string so style sheets can match it; setActive and isActive keep
    // it at "true" or "false".
    setProperty("active", QStringLiteral("false"));

    m_close->setObjectName(QStringLiteral("btnClose"));
    m_close->setFixedSize(15, 15);
    m_close->setToolTip(tr("删除"));
    m_indexLabel->setAlignment(Qt::AlignCenter);
    m_nameLabel->setWordWrap(true);
    // Fixed at three text lines, so long names wrap inside the card instead of resizing it.
    m_nameLabel->setFixedHeight(m_nameLabel->fontMetrics().lineSpacing() * 3);
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *top = new QHBoxLayout;
    top->addWidget(m_check);
    top->addWidget(m_indexLabel, 1);
    top->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(m_nameLabel);

    // The box starts from the macro's state, and clicking it only reports to the manager through
    // checkClicked; the manager's selectedChanged then sets it.
    m_check->setChecked(macro->isSelected());
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) { emit checkClicked(m_macro, on); });
    connect(m_close, &QToolButton::clicked, this, [this] { emit closeClicked(m_macro); });
    connect(macro, &LuMacro::nameChanged, this, [this] { updateName(); });
    connect(macro, &LuMacro::selectedChanged, this, [this](bool on) {
        // Signals are blocked so updating the box from the macro is not reported again as a user
        // change.
        const QSignalBlocker block(m_check);
        m_check->setChecked(on);
    });
    setIndex(index);
}

void LuMacroItemWidget::setIndex(int index)
{
    m_index = index;
    m_indexLabel->setText(QString::number(index));
    updateName();
}

void LuMacroItemWidget::updateName()
{
    const QString name = m_macro->name();
    // A macro without a name is shown by its position, for example "宏 3" for the card at index 3.
    // This is why setIndex refreshes the name.
    m_nameLabel->setText(name.isEmpty() ? tr("宏 %1").arg(m_index) : name);
}

void LuMacroItemWidget::setActive(bool active)
{
    setProperty("active", active ? QStringLiteral("true") : QStringLiteral("false"));
    // Style sheets are only re-applied after an unpolish and polish; a changed dynamic property
    // alone does not restyle the card.
    style()->unpolish(this);
    style()->polish(this);
}

bool LuMacroItemWidget::isActive() const
{
    return property("active").toString() == QLatin1String("true");
}

void LuMacroItemWidget::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit pressed(m_macro);
}

void LuMacroItemWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Without the left button, the move is handled normally. With it, any move starts a drag that
    // carries this card's index.
    if (!(event->buttons() & Qt::LeftButton)) {
        QFrame::mouseMoveEvent(event);
        return;
    }
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kMacroIndexMime), QByteArray::number(m_index));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // exec blocks in a drag loop until the drop or cancel.
    drag->exec(Qt::MoveAction);
}

void LuMacroItemWidget::dragEnterEvent(QDragEnterEvent *event)
{
    event->acceptProposedAction();
}

// A drop on a card is taken here, so files dropped on a card are not imported.
void LuMacroItemWidget::dropEvent(QDropEvent *event)
{
    event->acceptProposedAction();
    // The dragged card's index is read back from the mime data and emitted for whoever reorders
    // the cards.
    emit macroItemDrop(event->mimeData()->data(QString::fromLatin1(kMacroIndexMime)).toInt());
}

LuMacroListWidget::LuMacroListWidget(LuMacroManager *manager, QWidget *parent)
    : QWidget(parent),
      m_manager(manager),
      m_area(new LuAutoLayoutArea(this)),
      m_selectAll(new QCheckBox(tr("全选/全不选"), this)),
      m_send(new QPushButton(tr("发送"), this)),
      m_add(new QToolButton(this)),
      m_del(new QToolButton(this)),
      m_import(new QToolButton(this)),
      m_export(new QToolButton(this)),
      m_queue(new LuConsoleSendQueue(LuTelnetManager::instance(), this))
{
    // Registers the macro types before any queued connection carries them, such as the parsed
    // macros from import threads.
    registerMacroMetaTypes();
    setObjectName(QStringLiteral("LuMacroListWidget"));
    setAcceptDrops(true);

    auto *title = new QLabel(tr("宏"), this);
    m_add->setObjectName(QStringLiteral("btnAdd"));
    m_add->setToolTip(tr("新建宏"));
    m_del->setObjectName(QStringLiteral("btnDel"));
    m_del->setToolTip(tr("删除宏"));
    m_import->setObjectName(QStringLiteral("btnImport"));
    m_import->setToolTip(tr("导入宏"));
    m_export->setObjectName(QStringLiteral("btnExport"));
    m_export->setToolTip(tr("导出宏"));
    m_send->setToolTip(tr("telnet发送"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_selectAll);
    bottom->addStretch(1);
    bottom->addWidget(m_send);
    bottom->addWidget(m_add);
    bottom->addWidget(m_del);
    bottom->addWidget(m_import);
    bottom->addWidget(m_export);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title);
    layout->addWidget(m_area, 1);
    layout->addLayout(bottom);

    connect(m_manager, &LuMacroManager::macroAdded, this, &LuMacroListWidget::onMacroAdded);
    connect(m_manager, &LuMacroManager::macroRemoved, this, &LuMacroListWidget::onMacroRemoved);
    connect(m_manager, &LuMacroManager::activeMacroChanged, this, &LuMacroListWidget::onActiveMacroChanged);
    connect(m_selectAll, &QCheckBox::clicked, this, [this](bool on) {
        m_manager->checkAll(on);
        syncSelectAll();
    });
    connect(m_send, &QPushButton::clicked, this, &LuMacroListWidget::sendChecked);
    connect(m_add, &QToolButton::clicked, this, [this] { m_manager->addMacro(); });
    connect(m_del, &QToolButton::clicked, this, [this] { m_manager->removeCheckedMacros(); });
    connect(m_import, &QToolButton::clicked, this, &LuMacroListWidget::onImportClicked);
    connect(m_export, &QToolButton::clicked, this, &LuMacroListWidget::onExportClicked);
    // The send button stays disabled from sendChecked until the queue reports finished. An
    // unfinished send only warns when the console is no longer connected.
    connect(m_queue, &LuConsoleSendQueue::finished, this, [this](bool completed) {
        m_send->setEnabled(true);
        if (!completed && !LuTelnetManager::instance()->isConnected())
            notice(tr("提示"), tr("控制台未连接"), true);
    });

    // Lines still queued when the program ends are dropped, not rushed out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        // Disconnecting first keeps the finished handler from touching widgets or opening a box
        // while the program shuts down.
        m_queue->disconnect(this);
        m_queue->cancel();
    });

    // The manager's signal only covers macros added later, so cards for existing macros are built
    // here in the manager's order.
    for (LuMacro *macro : m_manager->macros())
        onMacroAdded(macro);
}

LuMacroListWidget::~LuMacroListWidget()
{
    // Same order as on quit: stop listening, then cancel, so the queue's finished signal cannot
    // reach a widget being destroyed.
    m_queue->disconnect(this);
    m_queue->cancel();
}

LuMacroItemWidget *LuMacroListWidget::cardOf(LuMacro *macro) const
{
    for (LuMacroItemWidget *card : m_cards)
        if (card->macro() == macro)
            return card;
    return nullptr;
}

void LuMacroListWidget::onMacroAdded(LuMacro *macro)
{
    // A card's index comes from the manager and is its position in m_cards. onMacroRemoved relies
    // on this to renumber cards.
    auto *card = new LuMacroItemWidget(macro, m_manager->indexOf(macro));
    connect(card, &LuMacroItemWidget::pressed, m_manager, &LuMacroManager::setActiveMacro);
    connect(card, &LuMacroItemWidget::closeClicked, m_manager, &LuMacroManager::removeMacro);
    connect(card, &LuMacroItemWidget::checkClicked, this, [this](LuMacro *m, bool on) {
        if (on)
            m_manager->checkMacro(m);
        else
            m_manager->uncheckMacro(m);
        syncSelectAll();
    });
    // A macro can be checked from elsewhere, such as the manager's checkAll, so each selection
    // change updates the select-all box.
    connect(macro, &LuMacro::selectedChanged, this, [this] { syncSelectAll(); });
    m_cards.append(card);
    m_area->addWidget(card);
    // A new card is highlighted only if its macro is already the manager's active one.
    card->setActive(macro == m_manager->activeMacro());
    syncSelectAll();
}

void LuMacroListWidget::onMacroRemoved(LuMacro *macro, int index)
{
    LuMacroItemWidget *card = cardOf(macro);
    if (!card)
        return;
    m_cards.removeOne(card);
    m_area->removeWidget(card);
    // Only cards after the removed one shift. Removing index 1 of four cards leaves three, and the
    // cards now at positions 1 and 2 get indices 1 and 2.
    for (int i = index; i < m_cards.size(); ++i)
        m_cards.at(i)->setIndex(i);
    syncSelectAll();
}

void LuMacroListWidget::onActiveMacroChanged(LuMacro *macro)
{
    for (LuMacroItemWidget *card : m_cards)
        card->setActive(card->macro() == macro);
}

void LuMacroListWidget::syncSelectAll()
{
    const QSignalBlocker block(m_selectAll);
    // All checked means the checked count equals the macro count, but never with no cards.
    // Otherwise an empty list would show 0 == 0 as checked.
    m_selectAll->setChecked(!m_cards.isEmpty()
                            && m_manager->checkedMacros().size() == m_manager->macros().size());
}

void LuMacroListWidget::onMacroParsed(const sMacro &parsed)
{
    // The macro is created first and its lines are then appended in file order.
    LuMacro *macro = m_manager->addMacro(parsed.name, parsed.cli, parsed.timing);
    for (const sMacroline &line : parsed.lines)
        macro->addLine(line.text, line.info, line.delay, line.disabled);
}

void LuMacroListWidget::importFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        // Files without a macro file name are skipped and are not counted as pending.
        if (!LuMacroXml::isMacroFileName(path))
            continue;
        auto *worker = new LuMacroFileParseThread(path);
        // The worker emits from its own thread, so results are delivered as queued calls in this
        // widget's thread.
        connect(worker, &LuMacroFileParseThread::parseMacro, this, &LuMacroListWidget::onMacroParsed,
                Qt::QueuedConnection);
        connect(worker, &LuMacroFileParseThread::parseFailed, this,
                [this](const QString &, const QString &message) {
                    notice(tr("导入宏"), tr("宏文件读取失败：%1").arg(message), true);
                },
                Qt::QueuedConnection);
        connect(worker, &LuMacroFileParseThread::parseComplete, this,
                [this](int) {
                    // The counter rises once per started file and falls once per completed parse.
                    // With two files it goes 2, 1, 0, and importsFinished fires only at 0.
                    if (--m_pendingImports == 0)
                        emit importsFinished();
                },
                Qt::QueuedConnection);
        ++m_pendingImports;
        // The parse is started by a signal of the worker itself, so the work runs where the worker
        // lives.
        emit worker->requestStartParse();
    }
}

bool LuMacroListWidget::exportChecked(const QString &path)
{
    // Also checked here, because exportChecked can be called directly without going through
    // onExportClicked.
    if (m_manager->checkedMacros().isEmpty()) {
        notice(tr("导出宏文件"), tr("请勾选需要导出的宏"), true);
        return false;
    }
    QString error;
    // All checked macros go to one file, stamped with the current time. On failure the error text
    // from the save is shown.
    if (LuMacroXml::save(path, m_manager->checkedMacros(), QDateTime::currentDateTime(), &error))
        return true;
    notice(tr("导出宏文件"), tr("宏文件保存失败：%1").arg(error), true);
    return false;
}

QStringList LuMacroListWidget::chooseImportFiles()
{
    return QFileDialog::getOpenFileNames(this, tr("导入宏文件"), QString(), tr("宏文件(*.xml)"));
}

QString LuMacroListWidget::chooseExportFile()
{
    QFileDialog dialog(this, tr("导出宏文件"), QString(), tr("宏文件(*.xml)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Adds ".xml" when the typed name has no suffix. A cancelled dialog or no selection gives an
    // empty path.
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void LuMacroListWidget::onImportClicked()
{
    importFiles(chooseImportFiles());
}

void LuMacroListWidget::onExportClicked()
{
    // Checked before the file dialog, so the user is not asked for a path when there is nothing to
    // export.
    if (m_manager->checkedMacros().isEmpty()) {
        notice(tr("导出宏文件"), tr("请勾选需要导出的宏"), true);
        return;
    }
    const QString path = chooseExportFile();
    if (!path.isEmpty())
        exportChecked(path);
}

void LuMacroListWidget::sendChecked()
{
    LuTelnetManager *telnet = LuTelnetManager::instance();
    // A second press during a running send is ignored silently. Being logged in is checked before
    // being connected, so a logged-out user sees the login hint.
    if (m_queue->isRunning())
        return;
    if (!telnet->isLoggedIn()) {
        notice(tr("提示"), tr("请先登录用户"));
        return;
    }
    if (!telnet->isConnected()) {
        notice(tr("提示"), tr("控制台未连接"), true);
        return;
    }
    // Every line goes, skipped ones too; delays do not apply to this send.
    QList<QPair<QString, int>> lines;
    for (LuMacro *macro : m_manager->checkedMacros())
        for (LuMacroline *line : macro->lines())
            lines.append(qMakePair(line->text(), 0));
    if (lines.isEmpty())
        return;
    // The button is re-enabled by the queue's finished handler in the constructor.
    m_send->setEnabled(false);
    m_queue->start(lines);
}

void LuMacroListWidget::cancelSend()
{
    m_queue->cancel();
}

bool LuMacroListWidget::isSending() const
{
    return m_queue->isRunning();
}

// Boxes open without a nested event loop: they may come from socket handlers.
void LuMacroListWidget::notice(const QString &title, const QString &text, bool warning)
{
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                                QMessageBox::Ok, this);
    // The box deletes itself when closed, and open() returns at once instead of waiting for the
    // user.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit noticeShown(title, text);
}

void LuMacroListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that carry URLs are accepted on the panel; file filtering happens on drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LuMacroListWidget::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    // Non-local URLs are dropped here; importFiles then skips files that are not macro files.
    event->acceptProposedAction();
    importFiles(paths);
}
