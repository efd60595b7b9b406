#pragma once

#include "medialib/store/ireslabelrelation.h"
#include "medialib/store/iresource.h"

#include <QFrame>
#include <QList>
#include <QMap>

class LabelCheckWidget;
class MeiziFlowLayout;
class QLineEdit;
class QPushButton;

// The label selector window of the property pages: a search-or-create field
// and one checkable row per matching label; a row adds its label to, or
// removes it from, every resource the window was handed. While shown it
// rebuilds on every relation change the store announces.
class LableSelectorWidget : public QFrame
{
    Q_OBJECT
public:
    explicit LableSelectorWidget(QWidget *parent = nullptr);

    void setResources(IResourcePtrList resList);
    IResourcePtrList resources() const { return mResources; }
    void refreshLabels();
    void addLabelToResources(const QString &labelName);
    void removeLabelFromResources(const QString &labelName);

    QLineEdit *searchLineEdit() const { return mSearchLineEdit; }
    // The rows in layout order (checked first) and the create button, which
    // is null while the search finds labels.
    QList<LabelCheckWidget *> rows() const { return mRowOrder; }
    QPushButton *createButton() const { return mCreateButton; }

public slots:
    void onCreateAndSearchLabelLineEditTextChanged(QString sText);
    void onLabelAddButtonClicked();
    void onLabelCheckWidgetMousePressSignal();
    void onResLabelRelationAdd(IResLabelRelationPtrList relationList);
    void onResLabelRelationRemove(IResLabelRelationPtrList relationList);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QStringList resourcePaths() const;

    QLineEdit *mSearchLineEdit;
    MeiziFlowLayout *mRowLayout;
    QFrame *mRowFrame;
    QMap<QString, LabelCheckWidget *> mRowMap;
    QList<LabelCheckWidget *> mRowOrder;
    QPushButton *mCreateButton = nullptr;
    IResourcePtrList mResources;
};
