#include "medialib/browser/folderpropertywidget.h"

#include "medialib/store/explorer.h"
#include "medialib/store/medialibtypes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>
#include <QVBoxLayout>

FolderPropertyWidget::FolderPropertyWidget(QWidget *parent)
    : QWidget(parent)
    , mNameLineEdit(new QLineEdit)
    , mCountLineEdit(new QLineEdit)
{
    mCountLineEdit->setReadOnly(true);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(tr("名称:")));
    nameRow->addWidget(mNameLineEdit);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(tr("资源数量:")));
    countRow->addWidget(mCountLineEdit);
    auto *stack = new QVBoxLayout(this);
    stack->addLayout(nameRow);
    stack->addLayout(countRow);
    stack->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    connect(mNameLineEdit, &QLineEdit::editingFinished, this,
            &FolderPropertyWidget::onNameLineediEditfinished);
}

void FolderPropertyWidget::setFolder(IFolderPtr folder)
{
    mFolder = folder;
    refresh();
}

void FolderPropertyWidget::refresh()
{
    if (!mFolder)
        return;
    mNameLineEdit->setText(mFolder->name());
    const IResourcePtrList resources =
        Explorer::instance()->searchResources(mFolder, {5}, QVariant(QString()), 0);
    mCountLineEdit->setText(QString::number(resources.size()));
    mNameLineEdit->setReadOnly(mFolder->type() != FolderTypeOrdinary);
}

void FolderPropertyWidget::onNameLineediEditfinished()
{
    // Every loss of focus finishes the edit. Only a name the user typed is
    // written: the page keeps the name it was shown with, and the folder may
    // have been renamed elsewhere since (in place in the tree), which the
    // old text must not undo. Showing a folder clears the modified flag.
    if (!mFolder || !mNameLineEdit->isModified())
        return;
    mNameLineEdit->setModified(false);
    mFolder->setName(mNameLineEdit->text());
}
