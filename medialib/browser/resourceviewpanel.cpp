#include "medialib/browser/resourceviewpanel.h"

#include "medialib/browser/dustbinemptytipview.h"
#include "medialib/browser/resourceaddtipview.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/searchtypelabel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/setting.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QList<int> kDefaultSearchTypes{1, 0, 2};

} // namespace

ResourceViewPanel::ResourceViewPanel(QWidget *parent)
    : QWidget(parent)
    , mSearchLineEdit(new QLineEdit(this))
{
    mSearchLineEdit->addAction(new QAction(QIcon(QStringLiteral(":/src/Icons/MeiZi/search.png")),
                                           QString(), mSearchLineEdit),
                               QLineEdit::LeadingPosition);

    const QList<int> stored = Setting::instance()->searchTypeList(kDefaultSearchTypes);
    const struct
    {
        int code;
        const char *text;
    } toggles[] = {{0, QT_TR_NOOP("关键字")}, {1, QT_TR_NOOP("首字母")}, {2, QT_TR_NOOP("标签")}};
    for (const auto &toggle : toggles) {
        auto *label = new SearchTypeLabel(tr(toggle.text), this);
        label->setChecked(stored.contains(toggle.code));
        mSearchTypeLabelMap.insert(toggle.code, label);
        connect(label, &SearchTypeLabel::mousePressedSignal, this,
                &ResourceViewPanel::onSearchTypeSelectButtonClicked);
    }
    auto *searchRow = new QHBoxLayout;
    for (SearchTypeLabel *label : qAsConst(mSearchTypeLabelMap))
        searchRow->addWidget(label);
    searchRow->addWidget(mSearchLineEdit);

    mResourceAddTipView = new ResourceAddTipView(this);
    mDustbinEmptyTipView = new DustbinEmptyTipView(this);
    mResourceView = new ResourceView(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(searchRow, 0);
    layout->addWidget(mResourceView, 1);
    layout->addWidget(mResourceAddTipView, 1);
    layout->addWidget(mDustbinEmptyTipView, 1);

    IExplorer *explorer = Explorer::instance();
    connect(mSearchLineEdit, &QLineEdit::textChanged, this,
            &ResourceViewPanel::onSearchParamLineEditChanged);
    connect(explorer, &IExplorer::folderSelectChanged, this,
            &ResourceViewPanel::onFolderSelectChanged);
    connect(explorer, &IExplorer::resourceAdd, this, &ResourceViewPanel::onResourceListAdd);
    connect(explorer, &IExplorer::resourceRemove, this, &ResourceViewPanel::onResourceListRemove);
    connect(explorer, &IExplorer::resourceToDustbin, this, &ResourceViewPanel::onResourceToDustbin);
    connect(explorer, &IExplorer::resourceFromDustbin, this,
            &ResourceViewPanel::onResourceFromDustbin);
    connect(explorer, &IExplorer::resFolderRelationAdd, this,
            &ResourceViewPanel::onResFolderRelationAdd);
    connect(explorer, &IExplorer::resFolderRelationRemove, this,
            &ResourceViewPanel::onResFolderRelationRemove);
    connect(Setting::instance(), &ISettings::sortTypeChanged, this,
            &ResourceViewPanel::onSettingSortTypeChanged);

    onSearchParamLineEditChanged(mSearchLineEdit->text());
    updatePlaceholder();
}

void ResourceViewPanel::refresh()
{
    onSearchParamLineEditChanged(mSearchLineEdit->text());
}

void ResourceViewPanel::onSearchParamLineEditChanged(QString text)
{
    const QList<int> types = Setting::instance()->searchTypeList(kDefaultSearchTypes);
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    IResourcePtrList list;
    for (const IFolderPtr &folder : folders) {
        list += Explorer::instance()->searchResources(folder, types, QVariant(text),
                                                      Setting::instance()->sortType(0));
    }
    mResourceView->setResources(list);
    updateTipPages();
}

void ResourceViewPanel::onSearchTypeSelectButtonClicked()
{
    auto *label = qobject_cast<SearchTypeLabel *>(sender());
    if (!label)
        return;
    label->setChecked(!label->isChecked());
    QList<int> checked;
    for (auto it = mSearchTypeLabelMap.cbegin(); it != mSearchTypeLabelMap.cend(); ++it) {
        if (it.value()->isChecked())
            checked.append(it.key());
    }
    Setting::instance()->setSearchTypeList(checked);
    updatePlaceholder();
}

void ResourceViewPanel::onFolderSelectChanged(IFolderPtrList folderList)
{
    if (!mSearchLineEdit->text().isEmpty()) {
        mSearchLineEdit->clear();
        return;
    }
    IResourcePtrList list;
    for (const IFolderPtr &folder : folderList) {
        list += Explorer::instance()->searchResourcesByType(folder, 5, QVariant(QString()),
                                                            Setting::instance()->sortType(0));
    }
    mResourceView->setResources(list);
    updateTipPages();
}

void ResourceViewPanel::searchAgain()
{
    onSearchParamLineEditChanged(mSearchLineEdit->text());
}

void ResourceViewPanel::searchAgainForOrdinaryFolder()
{
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    if (!folders.isEmpty() && folders.last() && folders.last()->type() == FolderTypeOrdinary)
        searchAgain();
}

void ResourceViewPanel::onResourceListAdd(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        searchAgain();
}

void ResourceViewPanel::onResourceListRemove(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        searchAgain();
}

void ResourceViewPanel::onResourceToDustbin(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        searchAgain();
}

void ResourceViewPanel::onResourceFromDustbin(IResourcePtrList resList)
{
    if (!resList.isEmpty())
        searchAgain();
}

void ResourceViewPanel::onResFolderRelationAdd(IResFolderRelationPtrList relationList)
{
    if (!relationList.isEmpty())
        searchAgainForOrdinaryFolder();
}

void ResourceViewPanel::onResFolderRelationRemove(IResFolderRelationPtrList relationList)
{
    if (!relationList.isEmpty())
        searchAgainForOrdinaryFolder();
}

void ResourceViewPanel::onSettingSortTypeChanged(int)
{
    searchAgain();
}

void ResourceViewPanel::updatePlaceholder()
{
    QStringList texts;
    const QList<int> types = Setting::instance()->searchTypeList(kDefaultSearchTypes);
    for (int code : types) {
        // A code without a toggle (the settings edited by hand) has no text.
        if (SearchTypeLabel *label = mSearchTypeLabelMap.value(code))
            texts.append(label->text());
    }
    mSearchLineEdit->setPlaceholderText(QStringLiteral("%1").arg(texts.join(QLatin1Char(';'))));
}

void ResourceViewPanel::updateTipPages()
{
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    const int type = folders.isEmpty() || !folders.first() ? FolderTypeOrdinary
                                                           : folders.first()->type();
    int count = 0;
    for (const IFolderPtr &folder : folders)
        count += Explorer::instance()->searchResourcesByType(folder, 5, QVariant(QString()), 0).size();
    if (type >= FolderTypeOrdinary && type <= FolderTypeUnclassified) {
        mResourceAddTipView->setVisible(count < 1);
        mResourceView->setVisible(count >= 1);
        mDustbinEmptyTipView->setVisible(false);
    } else if (type == FolderTypeDustbin) {
        mDustbinEmptyTipView->setVisible(count < 1);
        mResourceView->setVisible(count >= 1);
        mResourceAddTipView->setVisible(false);
    }
}
