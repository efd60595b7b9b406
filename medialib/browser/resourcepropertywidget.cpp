/*
 * Shows and edits one resource: its name, its labels as chips, and read-only facts such as
 * resolution, size, type, date added and path. setResource stores the pointer, and refreshProperty
 * rebuilds everything from it and from the store's label search. Edits go to the resource or to
 * the store through Explorer::instance(). The page follows the store's relation and rename signals
 * only between showEvent and closeEvent. Chip creation, clearing and the label selector live in
 * LabelChipArea.
 */
#include "medialib/browser/resourcepropertywidget.h"

#include "medialib/browser/labelchiparea.h"
#include "medialib/browser/labelwidget.h"
#include "medialib/store/explorer.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtMath>

namespace {
constexpr int kPathBoxHeight = 30;
// Room around the path inside the box: one line fits the 30 pixels.
constexpr int kPathBoxTextMargin = 2;
}

ResourcePropertyWidget::ResourcePropertyWidget(QWidget *parent)
    : QWidget(parent)
    , mNameLineEdit(new QLineEdit)
    , mAddLabelLineEdit(new QLineEdit)
    , mChipArea(std::make_unique<LabelChipArea>(this, 0))
    , mInfoFrame(new QFrame)
    , mResolutionValue(new QLabel)
    , mSizeValue(new QLabel)
    , mTypeValue(new QLabel)
    , mDateValue(new QLabel)
    , mPathTextEdit(new QTextEdit)
{
    mAddLabelLineEdit->setPlaceholderText(tr("添加标签"));
    // Read-only, so the path can be selected but not edited.
    mPathTextEdit->setReadOnly(true);
    // One line in 30 pixels; a longer path wraps and the box grows with it,
    // so the whole path is always in view.
    mPathTextEdit->setFixedHeight(kPathBoxHeight);
    mPathTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mPathTextEdit->document()->setDocumentMargin(kPathBoxTextMargin);
    connect(mPathTextEdit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF &size) {
                // Document height rounded up, plus the frame on both sides. A document of 36.4
                // with a 1-pixel frame gives 37 + 2 = 39; anything under 30 stays at 30.
                const int height = qCeil(size.height()) + 2 * mPathTextEdit->frameWidth();
                mPathTextEdit->setFixedHeight(qMax(kPathBoxHeight, height));
            });

    auto *grid = new QGridLayout(mInfoFrame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    grid->addWidget(new QLabel(tr("基本信息")), 0, 0);
    grid->addWidget(new QLabel(tr("尺寸")), 1, 0);
    grid->addWidget(mResolutionValue, 1, 1);
    grid->addWidget(new QLabel(tr("大小")), 2, 0);
    grid->addWidget(mSizeValue, 2, 1);
    grid->addWidget(new QLabel(tr("类型")), 3, 0);
    grid->addWidget(mTypeValue, 3, 1);
    grid->addWidget(new QLabel(tr("添加日期")), 4, 0);
    grid->addWidget(mDateValue, 4, 1);
    grid->addWidget(new QLabel(tr("路径")), 5, 0);
    grid->addWidget(mPathTextEdit, 5, 1);
    // Only the value column stretches, so the captions keep their width and long values take the
    // rest.
    grid->setColumnStretch(1, 1);

    auto *inner = new QFrame;
    auto *stack = new QVBoxLayout(inner);
    stack->addWidget(mNameLineEdit, 0);
    stack->addWidget(mAddLabelLineEdit, 0);
    stack->addWidget(mChipArea->scrollArea(), 1);
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    // Added after the spacer, so the info block sits at the bottom of the page.
    stack->addWidget(mInfoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(inner);

    connect(mNameLineEdit, &QLineEdit::editingFinished, this,
            &ResourcePropertyWidget::onNameLineEditEditFinished);
    connect(mAddLabelLineEdit, &QLineEdit::editingFinished, this,
            &ResourcePropertyWidget::onAddLabelEditEditFinished);
    // Builds the empty page before any resource is set.
    refreshProperty();
}

ResourcePropertyWidget::~ResourcePropertyWidget() = default;

QFrame *ResourcePropertyWidget::labelContainerFrame() const
{
    return mChipArea->frame();
}

const QList<LabelWidget *> &ResourcePropertyWidget::chips() const
{
    return mChipArea->chips();
}

QLabel *ResourcePropertyWidget::addLabelTip() const
{
    return mChipArea->hint();
}

LableSelectorWidget *ResourcePropertyWidget::labelSelector() const
{
    return mChipArea->selector();
}

void ResourcePropertyWidget::setResource(IResourcePtr res)
{
    mResource = res;
    refreshProperty();
}

void ResourcePropertyWidget::refreshProperty()
{
    mChipArea->clear();
    mNameLineEdit->clear();
    if (mResource) {
        mNameLineEdit->setText(mResource->name());
        const ILabelPtrList labels =
            Explorer::instance()->searchLabels({2}, QVariant(mResource->path()));
        for (const ILabelPtr &label : labels) {
            // A relation whose label row is gone reads back as a nameless
            // label; there is nothing to show or remove for it.
            if (label->name().isEmpty())
                continue;
            LabelWidget *chip = mChipArea->addChip(label);
            connect(chip, &LabelWidget::delButtonClicked, this,
                    &ResourcePropertyWidget::onDelButtonClicked);
        }
        const QSize size = mResource->resolution();
        mResolutionValue->setText(
            QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        // Bytes to mebibytes with six significant digits: 1572864 bytes shows as 1.5 M and 5242880
        // as 5 M.
        mSizeValue->setText(QStringLiteral("%1 M").arg(
            QString::number(double(mResource->fileSize()) / 1048576.0, 'g', 6)));
        mTypeValue->setText(mResource->suffix());
        mDateValue->setText(mResource->addDate().toString(QStringLiteral("yyyy/MM/dd hh:mm")));
        // Set last; a long path wraps and the size handler above grows the box to match.
        mPathTextEdit->setPlainText(mResource->path());
    }
    mChipArea->finish(tr("添加标签"));
}

void ResourcePropertyWidget::onNameLineEditEditFinished()
{
    // The name is written through the resource itself. With no resource the edit is dropped.
    if (mResource)
        mResource->setName(mNameLineEdit->text());
}

void ResourcePropertyWidget::onAddLabelEditEditFinished()
{
    const QString text = mAddLabelLineEdit->text();
    // Cleared first, so a repeated editingFinished for one entry sees empty text.
    mAddLabelLineEdit->clear();
    if (text.isEmpty() || !mResource)
        return;
    IExplorer *explorer = Explorer::instance();
    QString error;
    // The label is created before the relation, which names it by text. The page rebuilds when the
    // relation signal arrives.
    explorer->addLabel(text, error);
    explorer->addResourceLabel(mResource->path(), text, error);
}

void ResourcePropertyWidget::onResLabelRelationAdd(IResLabelRelationPtrList)
{
    refreshProperty();
}

void ResourcePropertyWidget::onResLabelRelationRemove(IResLabelRelationPtrList)
{
    refreshProperty();
}

void ResourcePropertyWidget::onDelButtonClicked()
{
    auto *chip = qobject_cast<LabelWidget *>(sender());
    if (!chip || !chip->label() || !mResource)
        return;
    // Copies: the page rebuilds inside the store call.
    const QString path = mResource->path();
    const QString name = chip->label()->name();
    QString error;
    Explorer::instance()->removeResourceLabel(path, name, error);
}

void ResourcePropertyWidget::onResNameChanged(IResourcePtr res, QString)
{
    // Only a rename of the shown resource, matched by id, is taken. The announced pointer replaces
    // the held one, and only the name field is rewritten, so the chips stay as they are.
    if (!res || !mResource || res->id() != mResource->id())
        return;
    mResource = res;
    mNameLineEdit->setText(res->name());
}

bool ResourcePropertyWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mChipArea->frame() && event->type() == QEvent::MouseButtonPress)
        mChipArea->openSelector(mResource ? IResourcePtrList{mResource} : IResourcePtrList());
    return QWidget::eventFilter(watched, event);
}

void ResourcePropertyWidget::closeEvent(QCloseEvent *event)
{
    IExplorer *explorer = Explorer::instance();
    // Drops the three store subscriptions that showEvent makes.
    disconnect(explorer, &IExplorer::resLabelRelationAdd, this,
               &ResourcePropertyWidget::onResLabelRelationAdd);
    disconnect(explorer, &IExplorer::resLabelRelationRemove, this,
               &ResourcePropertyWidget::onResLabelRelationRemove);
    disconnect(explorer, &IExplorer::resourceNameChanged, this,
               &ResourcePropertyWidget::onResNameChanged);
    QWidget::closeEvent(event);
}

void ResourcePropertyWidget::showEvent(QShowEvent *event)
{
    IExplorer *explorer = Explorer::instance();
    // UniqueConnection keeps a repeated show from connecting twice, so each announcement rebuilds
    // the page once.
    connect(explorer, &IExplorer::resLabelRelationAdd, this,
            &ResourcePropertyWidget::onResLabelRelationAdd, Qt::UniqueConnection);
    connect(explorer, &IExplorer::resLabelRelationRemove, this,
            &ResourcePropertyWidget::onResLabelRelationRemove, Qt::UniqueConnection);
    connect(explorer, &IExplorer::resourceNameChanged, this,
            &ResourcePropertyWidget::onResNameChanged, Qt::UniqueConnection);
    QWidget::showEvent(event);
}
