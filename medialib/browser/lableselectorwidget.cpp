/*
 * Shows a window where labels are searched, created and toggled on a set of resources.
 * refreshLabels disposes the old rows and asks the store for labels: all of them, or those
 * matching the search text. It checks a row when any held resource carries that label and lays out
 * checked rows before unchecked ones. With search text and no match, it offers a create button
 * instead. Presses and the create button call the store. The store's relation signals, connected
 * only while the window is shown, trigger the rebuild.
 */
#include "medialib/browser/lableselectorwidget.h"

#include "medialib/browser/labelcheckwidget.h"
#include "medialib/browser/meiziflowlayout.h"
#include "medialib/browser/widgetdisposal.h"
#include "medialib/store/explorer.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

LableSelectorWidget::LableSelectorWidget(QWidget *parent)
    : QFrame(parent)
    , mSearchLineEdit(new QLineEdit)
    , mRowLayout(nullptr)
    , mRowFrame(new QFrame)
{
    setWindowTitle(tr("添加标签"));
    resize(500, 350);

    mSearchLineEdit->setPlaceholderText(tr("创建或搜索标签"));
    mRowLayout = new MeiziFlowLayout(mRowFrame, -1, -1, -1);

    auto *content = new QFrame;
    auto *stack = new QVBoxLayout(content);
    stack->addWidget(mSearchLineEdit);
    stack->addWidget(new QLabel(tr("存在标签")));
    stack->addWidget(mRowFrame);
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(scroll);

    connect(mSearchLineEdit, &QLineEdit::textEdited, this,
            &LableSelectorWidget::onCreateAndSearchLabelLineEditTextChanged);
    // Builds the rows once at construction, before any resources are set, so nothing is checked
    // yet.
    refreshLabels();
}

void LableSelectorWidget::setResources(IResourcePtrList resList)
{
    mResources = resList;
    refreshLabels();
}

void LableSelectorWidget::refreshLabels()
{
    // Old rows and the create button are deleted later, because the rebuild can run inside a row's
    // own press.
    for (LabelCheckWidget *row : qAsConst(mRowOrder))
        disposeWidgetLater(row, mRowLayout);
    mRowMap.clear();
    mRowOrder.clear();
    disposeWidgetLater(mCreateButton, mRowLayout);
    mCreateButton = nullptr;

    IExplorer *explorer = Explorer::instance();
    const QString text = mSearchLineEdit->text();
    // Empty search text uses search {3} with an empty value; otherwise search {0} with the typed
    // text.
    const ILabelPtrList labels = text.isEmpty()
                                     ? explorer->searchLabels({3}, QVariant(QString()))
                                     : explorer->searchLabels({0}, QVariant(text));
    if (!labels.isEmpty()) {
        for (const ILabelPtr &label : labels) {
            auto *row = new LabelCheckWidget(this);
            row->setLabel(label);
            mRowMap.insert(label->id(), row);
            connect(row, &LabelCheckWidget::mousePressedSignal, this,
                    &LableSelectorWidget::onLabelCheckWidgetMousePressSignal);
        }
        // A resource deleted meanwhile has no labels any more and checks
        // nothing.
        for (const IResourcePtr &resource : qAsConst(mResources)) {
            // For each resource, the labels returned by search {2} for its path check their rows.
            // A label carried by any one resource shows as checked.
            const ILabelPtrList carried = explorer->searchLabels({2}, QVariant(resource->path()));
            for (const ILabelPtr &label : carried) {
                if (LabelCheckWidget *row = mRowMap.value(label->id()))
                    row->setChecked(true);
            }
        }
        // Two passes put checked rows first, each group in mRowMap's iteration order.
        for (bool checked : {true, false}) {
            for (LabelCheckWidget *row : qAsConst(mRowMap)) {
                if (row->isChecked() == checked)
                    mRowOrder.append(row);
            }
        }
        for (LabelCheckWidget *row : qAsConst(mRowOrder)) {
            // Rows were parented to the window while being set up; they move into mRowFrame before
            // joining the layout.
            row->setParent(mRowFrame);
            mRowLayout->addWidget(row);
            row->show();
        }
    } else if (!text.isEmpty()) {
        // With text and no matching label, a single button offers to create a label named after
        // the text.
        mCreateButton = new QPushButton(QStringLiteral("创建\"%1\"标签").arg(text), mRowFrame);
        connect(mCreateButton, &QPushButton::clicked, this,
                &LableSelectorWidget::onLabelAddButtonClicked);
        mRowLayout->addWidget(mCreateButton);
        mCreateButton->show();
    }
}

QStringList LableSelectorWidget::resourcePaths() const
{
    QStringList paths;
    for (const IResourcePtr &resource : mResources)
        paths.append(resource->path());
    return paths;
}

void LableSelectorWidget::addLabelToResources(const QString &labelName)
{
    QString error;
    // The error text is collected and dropped. The rows change only through the store's relation
    // signals.
    Explorer::instance()->addResourcesLabel(resourcePaths(), labelName, error);
}

void LableSelectorWidget::removeLabelFromResources(const QString &labelName)
{
    QString error;
    Explorer::instance()->removeResourcesLabel(resourcePaths(), labelName, error);
}

void LableSelectorWidget::onCreateAndSearchLabelLineEditTextChanged(QString)
{
    refreshLabels();
}

void LableSelectorWidget::onLabelAddButtonClicked()
{
    const QString name = mSearchLineEdit->text();
    if (name.isEmpty())
        return;
    QString error;
    // Creates the label, then attaches it to every held resource. The errors of both calls are not
    // shown.
    Explorer::instance()->addLabel(name, error);
    addLabelToResources(name);
}

void LableSelectorWidget::onLabelCheckWidgetMousePressSignal()
{
    auto *row = qobject_cast<LabelCheckWidget *>(sender());
    if (!row || !row->label())
        return;
    // Copies: the store's announcement rebuilds the rows before these calls
    // return.
    const QString name = row->label()->name();
    // A checked row means at least one resource carries the label, so a press removes it from all
    // of them. An unchecked row adds it to all of them.
    if (row->isChecked())
        removeLabelFromResources(name);
    else
        addLabelToResources(name);
}

void LableSelectorWidget::onResLabelRelationAdd(IResLabelRelationPtrList)
{
    refreshLabels();
}

void LableSelectorWidget::onResLabelRelationRemove(IResLabelRelationPtrList)
{
    refreshLabels();
}

void LableSelectorWidget::closeEvent(QCloseEvent *event)
{
    IExplorer *explorer = Explorer::instance();
    // Disconnecting on close stops rebuilds while the window is hidden; showEvent connects again.
    disconnect(explorer, &IExplorer::resLabelRelationAdd, this,
               &LableSelectorWidget::onResLabelRelationAdd);
    disconnect(explorer, &IExplorer::resLabelRelationRemove, this,
               &LableSelectorWidget::onResLabelRelationRemove);
    qDebug() << "closeEvent";
    QFrame::closeEvent(event);
}

void LableSelectorWidget::showEvent(QShowEvent *event)
{
    IExplorer *explorer = Explorer::instance();
    // UniqueConnection keeps repeated show events from connecting twice, which would rebuild twice
    // for each announcement.
    connect(explorer, &IExplorer::resLabelRelationAdd, this,
            &LableSelectorWidget::onResLabelRelationAdd, Qt::UniqueConnection);
    connect(explorer, &IExplorer::resLabelRelationRemove, this,
            &LableSelectorWidget::onResLabelRelationRemove, Qt::UniqueConnection);
    qDebug() << "showEvent";
    QFrame::showEvent(event);
}
