/*
 * Shows the account manager's featured operators as rows of a three-column tree: each starAdded
 * signal appends a row, and featuredOperatorsReplaced clears them all.
 */
#include "account/ui/lustartreewidget.h"

#include <QGridLayout>
#include <QTreeWidget>

#include "account/core/onlinerecords.h"
#include "account/ui/luregisterloginmanager.h"

LuStarTreeWidget::LuStarTreeWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("LuStarTreeWidget"));
    setWindowTitle(tr("LuPanelStarList"));
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    treeWidget = new QTreeWidget(this);
    treeWidget->setObjectName(QStringLiteral("treeWidget"));
    gridLayout->addWidget(treeWidget, 0, 0);
    treeWidget->setHeaderLabels({tr("地区"), tr("姓名"), tr("职位")});
    treeWidget->setColumnWidth(0, 350);
    treeWidget->setColumnWidth(1, 350);

    // Both connections are made before loadFeaturedOperators runs, so stars the manager emits
    // during that call already reach the tree.
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    connect(manager, &LuRegisterLoginManager::starAdded, this, &LuStarTreeWidget::addStar);
    connect(manager, &LuRegisterLoginManager::featuredOperatorsReplaced, treeWidget, &QTreeWidget::clear);
    manager->loadFeaturedOperators();
}

void LuStarTreeWidget::addStar(LuStart *star, bool local)
{
    // A null star adds no row; any other adds one whatever local is.
    Q_UNUSED(local)
    if (!star)
        return;
    auto *item = new QTreeWidgetItem(treeWidget);
    item->setText(0, star->address());
    item->setText(1, star->name());
    item->setText(2, star->profession());
}
