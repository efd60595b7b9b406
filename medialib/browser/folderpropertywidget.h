#pragma once

#include "medialib/store/ifolder.h"

#include <QWidget>

class QLineEdit;

// The folder tab's page: the folder's name (editable for a user folder) and
// how many resources it holds, as of the last setFolder; it does not follow
// the store.
class FolderPropertyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit FolderPropertyWidget(QWidget *parent = nullptr);

    void setFolder(IFolderPtr folder);
    IFolderPtr folder() const { return mFolder; }
    void refresh();

    QLineEdit *nameLineEdit() const { return mNameLineEdit; }
    QLineEdit *countLineEdit() const { return mCountLineEdit; }

public slots:
    void onNameLineediEditfinished();

private:
    QLineEdit *mNameLineEdit;
    QLineEdit *mCountLineEdit;
    IFolderPtr mFolder;
};
