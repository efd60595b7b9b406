/*
 * Holds the search row, the grid and two tip pages, and keeps the grid in step with the store's
 * announcements. Each search or folder listing refills the grid and records in mShown what it
 * showed (one unsorted folder, its type, and the search types and text), so addToShownSearch can
 * insert newly imported resources in place instead of searching again. Changes that may alter
 * results set mShown to Other, which forces a full search next time. mImported keeps the running
 * import's resources by id until resourceAddFinished, so folder relations announced for them can
 * be matched.
 */
#include "medialib/browser/resourceviewpanel.h"

#include "medialib/browser/dustbinemptytipview.h"
#include "medialib/browser/resourceaddtipview.h"
#include "medialib/browser/resourceview.h"
#include "medialib/browser/searchtypelabel.h"
#include "medialib/store/explorer.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourcecount.h"
#include "medialib/store/setting.h"
#include "medialib/store/storequery.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Used when no search types are stored: the codes of the three toggles.
const QList<int> kDefaultSearchTypes{1, 0, 2};

} // namespace

ResourceViewPanel::ResourceViewPanel(QWidget *parent)
    : QWidget(parent)
    , mSearchLineEdit(new QLineEdit(this))
{
    // The leading search icon is only decoration; nothing is connected to the action.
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
        // A toggle starts checked when its code is in the stored list.
        label->setChecked(stored.contains(toggle.code));
        mSearchTypeLabelMap.insert(toggle.code, label);
        connect(label, &SearchTypeLabel::mousePressedSignal, this,
                &ResourceViewPanel::onSearchTypeSelectButtonClicked);
    }
    auto *searchRow = new QHBoxLayout;
    for (SearchTypeLabel *label : qAsConst(mSearchTypeLabelMap))
        searchRow->addWidget(label);
    searchRow->addWidget(mSearchLineEdit);

    // All three pages sit in the layout with the same stretch; updateTipPages decides which of
    // them are visible.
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
    // Once the import ends, later relation announcements no longer match imported resources.
    connect(explorer, &IExplorer::resourceAddFinished, this, [this] { mImported.clear(); });
    // Changes after which the grid keeps its list although a search might
    // now find others: names and labels decide the text searches.
    const auto forgetShown = [this] { mShown = Shown::Other; };
    connect(explorer, &IExplorer::resourceNameChanged, this, forgetShown);
    connect(explorer, &IExplorer::labelRemove, this, forgetShown);
    connect(explorer, &IExplorer::labelNameChanged, this, forgetShown);
    connect(explorer, &IExplorer::resLabelRelationAdd, this, forgetShown);
    connect(explorer, &IExplorer::resLabelRelationRemove, this, forgetShown);

    // The first search fills the grid as the panel is built.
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
    bool sorted = false;
    // Each selected folder is searched with the same types, text and sort code, and the results
    // are appended folder after folder.
    for (const IFolderPtr &folder : folders) {
        const int sortType = Setting::instance()->sortType(0);
        sorted = sorted || sortType != 0;
        list += Explorer::instance()->searchResources(folder, types, QVariant(text), sortType);
    }
    mResourceView->setResources(list);
    mShown = Shown::Other;
    // Only one non-null folder, unsorted and with at least one type gives a result that can later
    // be extended in id order; anything else is recorded as Other.
    if (folders.size() == 1 && folders.first() && !sorted && !types.isEmpty()) {
        mShown = Shown::Search;
        mShownFolderId = folders.first()->id();
        mShownFolderType = folders.first()->type();
        mShownTypes = types;
        mShownText = text;
    }
    updateTipPages();
}

void ResourceViewPanel::onSearchTypeSelectButtonClicked()
{
    auto *label = qobject_cast<SearchTypeLabel *>(sender());
    if (!label)
        return;
    // The clicked toggle flips, and the checked codes are stored in the map's order.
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
    // Clearing the text emits textChanged, whose slot searches the newly selected folders, so
    // nothing more is done here.
    if (!mSearchLineEdit->text().isEmpty()) {
        mSearchLineEdit->clear();
        return;
    }
    IResourcePtrList list;
    bool sorted = false;
    for (const IFolderPtr &folder : folderList) {
        const int sortType = Setting::instance()->sortType(0);
        sorted = sorted || sortType != 0;
        // An empty text searched with code 5, which joinsShownSearch treats as matching every
        // resource in scope.
        list += Explorer::instance()->searchResourcesByType(folder, 5, QVariant(QString()),
                                                            sortType);
    }
    mResourceView->setResources(list);
    mShown = Shown::Other;
    if (folderList.size() == 1 && folderList.first() && !sorted) {
        mShown = Shown::Listing;
        mShownFolderId = folderList.first()->id();
        mShownFolderType = folderList.first()->type();
    }
    updateTipPages();
}

void ResourceViewPanel::searchAgain()
{
    onSearchParamLineEditChanged(mSearchLineEdit->text());
}

void ResourceViewPanel::searchAgainForOrdinaryFolder()
{
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    // Only an ordinary last folder is searched again. For the unclassified folder, a relation
    // change can move resources in or out of it.
    if (!folders.isEmpty() && folders.last() && folders.last()->type() == FolderTypeOrdinary)
        searchAgain();
    else if (mShownFolderType == FolderTypeUnclassified)
        // The grid keeps its list, but it may no longer be what a search of
        // "未分类" finds.
        mShown = Shown::Other;
}

void ResourceViewPanel::onResourceListAdd(IResourcePtrList resList)
{
    if (resList.isEmpty())
        return;
    // Imported resources are recorded before the in-place attempt, so their folder relations
    // announced later can be matched; if the attempt fails, a full search runs.
    for (const IResourcePtr &resource : qAsConst(resList)) {
        if (resource)
            mImported.insert(resource->id(), resource);
    }
    if (!addToShownSearch(resList, false))
        searchAgain();
}

bool ResourceViewPanel::joinsShownSearch(const IResourcePtr &resource, int folderType,
                                         const QList<int> &types, const QString &text,
                                         bool related) const
{
    // The folder's scope, for a resource just imported: it is in no folder
    // until the store relates it, and carries no label.
    bool inScope = false;
    // For example, a new resource that is not deleted is in scope for the all-resources folder,
    // for the unclassified one only while unrelated, and for an ordinary one only once related.
    switch (folderType) {
    case FolderTypeAll:
        inScope = !resource->isDelete();
        break;
    case FolderTypeUnclassified:
        inScope = !related && !resource->isDelete();
        break;
    case FolderTypeOrdinary:
        inScope = related && !resource->isDelete();
        break;
    case FolderTypeDustbin:
        inScope = resource->isDelete();
        break;
    default:
        return false;
    }
    if (!inScope)
        return false;
    const QString name = resource->name();
    for (int type : types) {
        switch (type) {
        case 0:
        case 1:
            // Codes 0 and 1 test the name against the text; code 1 passes true as likeMatches'
            // third argument. A null name never matches.
            if (!name.isNull() && StoreQuery::likeMatches(name, text, type == 1))
                return true;
            break;
        case 5:
            // Code 5 is the listing type, so every resource in scope joins.
            return true;
        default:
            // The label search finds no resource without labels; unknown
            // codes find nothing.
            break;
        }
    }
    return false;
}

bool ResourceViewPanel::addToShownSearch(const IResourcePtrList &resources, bool related)
{
    if (mShown == Shown::Other)
        return false;
    const IFolderPtrList folders = FolderSelector::instance()->selectedFolders();
    // In-place insertion needs the same single folder as before, unchanged in id and type, and no
    // sort; otherwise the caller searches again.
    if (folders.size() != 1 || !folders.first() || folders.first()->id() != mShownFolderId
        || folders.first()->type() != mShownFolderType || Setting::instance()->sortType(0) != 0)
        return false;
    // A search again uses the types and the text of now; the grid must show
    // the result of the same ones.
    const QList<int> types = Setting::instance()->searchTypeList(kDefaultSearchTypes);
    const QString text = mSearchLineEdit->text();
    if (types.isEmpty())
        return false;
    if (mShown == Shown::Search && (types != mShownTypes || text != mShownText))
        return false;
    // Searched with an empty text, the keyword and name-beginning types find
    // every resource of the folder that has a name, the label type a part of
    // them: the listing in id order.
    const bool listing = mShown == Shown::Listing;
    // A listing becomes an in-place search only for an empty text and a keyword or name-beginning
    // type.
    if (listing && (!text.isEmpty() || !(types.contains(0) || types.contains(1))))
        return false;
    const IResourcePtrList shown = mResourceView->resources();
    // Insertion compares the ids of shown resources, so any null one forces a search. In a
    // listing, an unnamed resource would not appear in the name search, so the grid would not be
    // that result.
    for (const IResourcePtr &resource : shown) {
        if (!resource || (listing && resource->name().isNull()))
            return false;
    }
    for (const IResourcePtr &resource : resources) {
        if (!resource)
            return false;
    }
    IResourcePtrList joining;
    for (const IResourcePtr &resource : resources) {
        if (joinsShownSearch(resource, mShownFolderType, types, text, related))
            joining.append(resource);
    }
    // Sorting the listing by id makes it the search result for the current types and text, so it
    // is recorded as that search.
    if (listing) {
        mResourceView->sortById();
        mShown = Shown::Search;
        mShownTypes = types;
        mShownText = text;
    }
    // The selection is cleared quietly and the grid scrolls to the top, as a refill does.
    mResourceView->resetViewState();
    mResourceView->insertResourcesById(joining);
    updateTipPages();
    return true;
}

void ResourceViewPanel::onResourceListRemove(IResourcePtrList resList)
{
    // Removal and dustbin moves always search again.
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
    if (relationList.isEmpty())
        return;
    // The store relating the resources of the running import to the shown
    // folder: they join the grid as they would with a search.
    IResourcePtrList related;
    for (const IResFolderRelationPtr &relation : qAsConst(relationList)) {
        // Every relation must be to the shown folder and refer to a resource of the running
        // import; a single miss empties the list and falls back.
        const IResourcePtr resource =
            relation && relation->folderId() == mShownFolderId ? mImported.value(relation->resId())
                                                               : IResourcePtr();
        if (!resource) {
            related.clear();
            break;
        }
        related.append(resource);
    }
    // Only an ordinary folder takes related resources in place, with related set to true.
    if (!related.isEmpty() && mShownFolderType == FolderTypeOrdinary
        && addToShownSearch(related, true))
        return;
    searchAgainForOrdinaryFolder();
}

void ResourceViewPanel::onResFolderRelationRemove(IResFolderRelationPtrList relationList)
{
    if (!relationList.isEmpty())
        searchAgainForOrdinaryFolder();
}

void ResourceViewPanel::onSettingSortTypeChanged(int)
{
    // Searching again also refreshes what mShown records.
    searchAgain();
}

void ResourceViewPanel::updatePlaceholder()
{
    QStringList texts;
    const QList<int> types = Setting::instance()->searchTypeList(kDefaultSearchTypes);
    // Texts follow the stored order. For example, stored codes 1, 0, 2 give the texts of toggles
    // 1, 0 and 2, joined by semicolons.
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
    // The first selected folder decides the page; with none selected, or a null first folder, it
    // counts as ordinary.
    const int type = folders.isEmpty() || !folders.first() ? FolderTypeOrdinary
                                                           : folders.first()->type();
    int count = 0;
    // The length of each folder's all-resources listing, counted by the
    // database.
    for (const IFolderPtr &folder : folders)
        count += ResourceCount::inFolder(folder);
    // The count comes from the database, not from the grid, so a search that finds nothing still
    // shows the grid. Folder types outside both ranges leave visibility unchanged.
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
