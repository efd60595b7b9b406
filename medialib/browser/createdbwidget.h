#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QToolButton;

// The dialog that makes a new library: its name and the folder to hold it.
// Stays open, with a message, while the inputs are unusable or the store
// cannot create the database.
class CreateDbWidget : public QDialog
{
    Q_OBJECT
public:
    explicit CreateDbWidget(QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return mNameEdit; }
    QLineEdit *folderEdit() const { return mFolderEdit; }
    QToolButton *browseButton() const { return mBrowseButton; }
    QPushButton *okButton() const { return mOkButton; }
    QPushButton *cancelButton() const { return mCancelButton; }

public slots:
    void onOk();
    void onCancel();
    void onBrowse();

private:
    QLineEdit *mNameEdit;
    QLineEdit *mFolderEdit;
    QToolButton *mBrowseButton;
    QPushButton *mOkButton;
    QPushButton *mCancelButton;
};
