#pragma once

#include "medialib/store/ifolder.h"
#include "medialib/store/iresfolderrelation.h"
#include "medialib/store/iresource.h"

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

    QLineEdit *mSearchLineEdit;
    QMap<int, SearchTypeLabel *> mSearchTypeLabelMap;
    ResourceView *mResourceView;
    ResourceAddTipView *mResourceAddTipView;
    DustbinEmptyTipView *mDustbinEmptyTipView;
};
