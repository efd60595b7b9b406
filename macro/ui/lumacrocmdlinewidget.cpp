/*
 * Shows a keyword-to-remark map as a flat two-column list under a search field. setKeywords stores
 * the map and refills the list. Typing in the field refills it through textChanged, and setFilter
 * called from code first puts its text into the field, so field and list always agree. refill
 * rebuilds every row from m_keywords in key order, and the tree's currentItemChanged is passed on
 * as this widget's own signal.
 */
#include "macro/ui/lumacrocmdlinewidget.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

LuMacroCmdlineWidget::LuMacroCmdlineWidget(QWidget *parent)
    : QWidget(parent),
      m_search(new QLineEdit(this)),
      m_searchBtn(new QToolButton(this)),
      m_tree(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("LuMacroCmdlineWidget"));
    m_searchBtn->setObjectName(QStringLiteral("mSearchBtn"));
    // The items are all top-level, so no indentation is needed.
    m_tree->setIndentation(0);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("指令"), tr("备注")});
    m_tree->header()->setStretchLastSection(true);

    auto *row = new QHBoxLayout;
    row->addWidget(m_search, 1);
    row->addWidget(m_searchBtn);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(row);
    layout->addWidget(m_tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &LuMacroCmdlineWidget::setFilter);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &LuMacroCmdlineWidget::currentItemChanged);
}

void LuMacroCmdlineWidget::setKeywords(const QMap<QString, QString> &keywords)
{
    m_keywords = keywords;
    refill();
    // The keyword column holds the longest keyword of the whole table; the
    // remark column takes the rest and elides, with the remark as tool tip.
    m_tree->resizeColumnToContents(0);
}

void LuMacroCmdlineWidget::setFilter(const QString &text)
{
    // When called from textChanged the texts already match and refill runs directly; otherwise
    // setText raises textChanged, which calls back here with matching text.
    if (m_search->text() != text) {
        m_search->setText(text); // refills through textChanged
        return;
    }
    refill();
}

void LuMacroCmdlineWidget::refill()
{
    const QString filter = m_search->text();
    // clear deletes the old items, so item pointers held from before a refill are no longer valid.
    m_tree->clear();
    QList<QTreeWidgetItem *> items;
    for (auto it = m_keywords.cbegin(); it != m_keywords.cend(); ++it) {
        // An empty filter keeps every entry; "go" keeps the keyword "Goto" and any remark
        // containing "GO".
        if (!filter.isEmpty() && !it.key().contains(filter, Qt::CaseInsensitive)
            && !it.value().contains(filter, Qt::CaseInsensitive))
            continue;
        auto *item = new QTreeWidgetItem({it.key(), it.value()});
        item->setToolTip(0, it.key());
        item->setToolTip(1, it.value());
        item->setData(1, RemarkRole, it.value());
        items.append(item);
    }
    // All matching items are added in one call instead of one insertion per keyword.
    m_tree->addTopLevelItems(items);
}
