#pragma once

#include "medialib/store/ireslabelrelation.h"
#include "medialib/store/iresource.h"

#include <QList>
#include <QWidget>

#include <memory>

class LabelChipArea;
class LabelWidget;
class LableSelectorWidget;
class QFrame;
class QLabel;
class QLineEdit;

// The property page of a multi-selection: how many resources are selected
// and chips for the labels all of them carry. It follows the store's
// relation announcements for its whole life.
class ResourceListPropertyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ResourceListPropertyWidget(QWidget *parent = nullptr);
    ~ResourceListPropertyWidget() override;

    void setResources(IResourcePtrList resList);
    IResourcePtrList resources() const { return mResources; }
    void refreshProperty();

    QLabel *countLabel() const { return mCountLabel; }
    QLineEdit *addLabelLineEdit() const { return mAddLabelLineEdit; }
    QFrame *labelContainerFrame() const;
    const QList<LabelWidget *> &chips() const;
    QLabel *addLabelTip() const;
    LableSelectorWidget *labelSelector() const;

public slots:
    void onAddLabelEditEditFinished();
    void onResLabelRelationAdd(IResLabelRelationPtrList relationList);
    void onResLabelRelationRemove(IResLabelRelationPtrList relationList);
    void onDelButtonClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStringList resourcePaths() const;

    QLabel *mCountLabel;
    QLineEdit *mAddLabelLineEdit;
    IResourcePtrList mResources;
    std::unique_ptr<LabelChipArea> mChipArea;
};
