#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/iresource.h"

#include <QHash>
#include <QMap>
#include <QWidget>

class DustbinEmptyTipView;
class QLineEdit;
class ResourceAddTipView;
class ResourceView;
class SearchTypeLabel;

// The centre column of the media library: the search line with its three
// search-type toggles above the resource grid, or, for an empty folder, the
// drop-target page or the empty-dustbin page. It keeps no data: every change
// of text, folder, sort order or library content asks the store again.
class ResourceViewPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ResourceViewPanel(QWidget *parent = nullptr);

    void refresh();
    void updatePlaceholder();
    void updateTipPages();

    QLineEdit *searchLineEdit() const { return mSearchLineEdit; }
    SearchTypeLabel *searchTypeLabel(int code) const { return mSearchTypeLabelMap.value(code); }
    ResourceView *resourceView() const { return mResourceView; }
    ResourceAddTipView *resourceAddTipView() const { return mResourceAddTipView; }
    DustbinEmptyTipView *dustbinEmptyTipView() const { return mDustbinEmptyTipView; }

public slots:
    void onSearchParamLineEditChanged(QString text);
    void onSearchTypeSelectButtonClicked();
    void onFolderSelectChanged(IFolderPtrList folderList);
    void onResourceListAdd(IResourcePtrList resList);
    void onResourceListRemove(IResourcePtrList resList);
    void onResourceToDustbin(IResourcePtrList resList);
    void onResourceFromDustbin(IResourcePtrList resList);
    void onResFolderRelationAdd(IResFolderRelationPtrList relationList);
    void onResFolderRelationRemove(IResFolderRelationPtrList relationList);
    void onSettingSortTypeChanged(int type);

private:
    void searchAgain();
    void searchAgainForOrdinaryFolder();
    // Brings resources that have just been imported (or, with related, just
    // related to the shown folder) into the grid without searching again,
    // where the grid shows a search whose result they can only join: each
    // goes to the place a new search would give it. False when that cannot
    // be told; the caller then searches again.
    bool addToShownSearch(const IResourcePtrList &resources, bool related);
    bool joinsShownSearch(const IResourcePtr &resource, int folderType, const QList<int> &types,
                          const QString &text, bool related) const;

    QLineEdit *mSearchLineEdit;
    QMap<int, SearchTypeLabel *> mSearchTypeLabelMap;
    ResourceView *mResourceView;
    ResourceAddTipView *mResourceAddTipView;
    DustbinEmptyTipView *mDustbinEmptyTipView;

    // What the grid lists: the search of the text with the stored types in
    // one folder, unsorted (in id order); the listing of all resources of
    // one folder, unsorted (in the database's order); or anything else.
    enum class Shown { Other, Search, Listing };
    Shown mShown = Shown::Other;
    QString mShownFolderId;
    int mShownFolderType = -1;
    QList<int> mShownTypes;
    QString mShownText;
    // The resources of the running import, by id, from its announcement to
    // its end: the store relates them to the selected folders right after
    // announcing them.
    QHash<QString, IResourcePtr> mImported;
};
