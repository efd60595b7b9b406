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
class QTextEdit;

// The property page of one resource: its name (editable), its label chips
// with an edit that adds a label, and the read-only facts: dimensions, size,
// type, date added and path. While shown it follows the store's relation and
// rename announcements.
class ResourcePropertyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ResourcePropertyWidget(QWidget *parent = nullptr);
    ~ResourcePropertyWidget() override;

    void setResource(IResourcePtr res);
    IResourcePtr resource() const { return mResource; }
    void refreshProperty();

    QLineEdit *nameLineEdit() const { return mNameLineEdit; }
    QLineEdit *addLabelLineEdit() const { return mAddLabelLineEdit; }
    QFrame *labelContainerFrame() const;
    const QList<LabelWidget *> &chips() const;
    QLabel *addLabelTip() const;
    LableSelectorWidget *labelSelector() const;
    QLabel *resolutionLabel() const { return mResolutionValue; }
    QLabel *sizeLabel() const { return mSizeValue; }
    QLabel *typeLabel() const { return mTypeValue; }
    QLabel *dateLabel() const { return mDateValue; }
    QTextEdit *pathTextEdit() const { return mPathTextEdit; }

public slots:
    void onNameLineEditEditFinished();
    void onAddLabelEditEditFinished();
    void onResLabelRelationAdd(IResLabelRelationPtrList relationList);
    void onResLabelRelationRemove(IResLabelRelationPtrList relationList);
    void onDelButtonClicked();
    void onResNameChanged(IResourcePtr res, QString sName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *mNameLineEdit;
    QLineEdit *mAddLabelLineEdit;
    std::unique_ptr<LabelChipArea> mChipArea;
    IResourcePtr mResource;
    QFrame *mInfoFrame;
    QLabel *mResolutionValue;
    QLabel *mSizeValue;
    QLabel *mTypeValue;
    QLabel *mDateValue;
    QTextEdit *mPathTextEdit;
};
