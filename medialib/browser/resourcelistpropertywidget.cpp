/*
 * Shows how many resources are selected and, as chips, the labels that each of them carries. It
 * lets the user add a label to all of them or remove one from all of them. setResources stores the
 * list and rebuilds the page. The store's relation add and remove signals, connected for the
 * widget's whole life, also rebuild it. Edits go only to the store through Explorer::instance(),
 * and the page changes when those signals come back. Chip creation, clearing and the label
 * selector live in LabelChipArea.
 */
#include "medialib/browser/resourcelistpropertywidget.h"

#include "medialib/browser/labelchiparea.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/store/explorer.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QSpacerItem>
#include <QVBoxLayout>

ResourceListPropertyWidget::ResourceListPropertyWidget(QWidget *parent)
    : QWidget(parent)
    , mCountLabel(new QLabel)
    , mAddLabelLineEdit(new QLineEdit)
    , mChipArea(std::make_unique<LabelChipArea>(this, -1))
{
    setFixedWidth(240);
    mAddLabelLineEdit->setPlaceholderText(tr("添加标签"));
    auto *stack = new QVBoxLayout(this);
    stack->addWidget(mCountLabel);
    stack->addWidget(mAddLabelLineEdit);
    stack->addWidget(mChipArea->scrollArea());
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    IExplorer *explorer = Explorer::instance();
    connect(mAddLabelLineEdit, &QLineEdit::editingFinished, this,
            &ResourceListPropertyWidget::onAddLabelEditEditFinished);
    connect(explorer, &IExplorer::resLabelRelationAdd, this,
            &ResourceListPropertyWidget::onResLabelRelationAdd);
    connect(explorer, &IExplorer::resLabelRelationRemove, this,
            &ResourceListPropertyWidget::onResLabelRelationRemove);
    // Builds the page for the empty list, so the count reads zero and no chips show before
    // setResources.
    refreshProperty();
}

ResourceListPropertyWidget::~ResourceListPropertyWidget() = default;

QFrame *ResourceListPropertyWidget::labelContainerFrame() const
{
    return mChipArea->frame();
}

const QList<LabelWidget *> &ResourceListPropertyWidget::chips() const
{
    return mChipArea->chips();
}

QLabel *ResourceListPropertyWidget::addLabelTip() const
{
    return mChipArea->hint();
}

LableSelectorWidget *ResourceListPropertyWidget::labelSelector() const
{
    return mChipArea->selector();
}

void ResourceListPropertyWidget::setResources(IResourcePtrList resList)
{
    mResources = resList;
    refreshProperty();
}

void ResourceListPropertyWidget::refreshProperty()
{
    mChipArea->clear();
    mCountLabel->setText(QStringLiteral("%1%2%3").arg(tr("选中资源:"))
                             .arg(mResources.size())
                             .arg(tr("个")));

    // The labels every resource carries, by identifier, in the first
    // resource's order.
    IExplorer *explorer = Explorer::instance();
    ILabelPtrList common;
    bool first = true;
    // Example: A carries x, y, z and B carries z, x; after B the list is x, z. An empty selection
    // leaves the list empty and shows no chips.
    for (const IResourcePtr &resource : qAsConst(mResources)) {
        const ILabelPtrList labels = explorer->searchLabels({2}, QVariant(resource->path()));
        if (first) {
            common = labels;
            first = false;
        } else {
            QSet<QString> ids;
            for (const ILabelPtr &label : labels)
                ids.insert(label->id());
            ILabelPtrList kept;
            for (const ILabelPtr &label : qAsConst(common)) {
                if (ids.contains(label->id()))
                    kept.append(label);
            }
            common = kept;
        }
        // Once no label is common, later resources cannot add one, so the loop stops early.
        if (common.isEmpty())
            break;
    }
    QSet<QString> shown;
    for (const ILabelPtr &label : qAsConst(common)) {
        // Nameless labels are skipped. A label listed twice for the first resource gets only one
        // chip.
        if (label->name().isEmpty() || shown.contains(label->id()))
            continue;
        shown.insert(label->id());
        LabelWidget *chip = mChipArea->addChip(label);
        connect(chip, &LabelWidget::delButtonClicked, this,
                &ResourceListPropertyWidget::onDelButtonClicked);
    }
    mChipArea->finish(tr("添加标签"));
}

QStringList ResourceListPropertyWidget::resourcePaths() const
{
    QStringList paths;
    for (const IResourcePtr &resource : mResources)
        paths.append(resource->path());
    return paths;
}

void ResourceListPropertyWidget::onAddLabelEditEditFinished()
{
    const QString text = mAddLabelLineEdit->text();
    // Cleared before the store calls, so a second editingFinished for the same entry, as on losing
    // focus after Return, finds empty text and adds nothing.
    mAddLabelLineEdit->clear();
    if (text.isEmpty())
        return;
    IExplorer *explorer = Explorer::instance();
    QString error;
    // The label is created first and then related to every selected path. The page updates from
    // the relation signals, not here.
    explorer->addLabel(text, error);
    for (const QString &path : resourcePaths())
        explorer->addResourceLabel(path, text, error);
}

void ResourceListPropertyWidget::onResLabelRelationAdd(IResLabelRelationPtrList)
{
    refreshProperty();
}

void ResourceListPropertyWidget::onResLabelRelationRemove(IResLabelRelationPtrList)
{
    refreshProperty();
}

void ResourceListPropertyWidget::onDelButtonClicked()
{
    auto *chip = qobject_cast<LabelWidget *>(sender());
    if (!chip || !chip->label())
        return;
    // Copies: every store call below rebuilds the page.
    const QString name = chip->label()->name();
    const QStringList paths = resourcePaths();
    IExplorer *explorer = Explorer::instance();
    QString error;
    for (const QString &path : paths)
        explorer->removeResourceLabel(path, name, error);
}

bool ResourceListPropertyWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the chip frame opens the selector for the whole selection. The event still goes
    // on to the base filter.
    if (watched == mChipArea->frame() && event->type() == QEvent::MouseButtonPress)
        mChipArea->openSelector(mResources);
    return QWidget::eventFilter(watched, event);
}
