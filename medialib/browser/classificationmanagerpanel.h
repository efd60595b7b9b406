#pragma once

#include <QStringList>
#include <QWidget>

class ClassificationManagerView;
class QMenu;
class QToolButton;

// The left column of the media library: the library and file menu buttons
// above the folder tree.
class ClassificationManagerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationManagerPanel(QWidget *parent = nullptr);

    // Registers and opens a library database. Refuses, with a warning, a file
    // that is not "<name>.zezuvidiz/<name>.db"; when the store cannot open it,
    // warns with the store's text and goes back to the previous library.
    void openLibrary(const QString &path);
    // Imports files, asking once whether stored ones are to be replaced.
    void importPaths(const QStringList &paths);

    // The menus as the buttons open them (the caller owns them).
    QMenu *createDbMenu();
    QMenu *createFileMenu();

    ClassificationManagerView *view() const { return mView; }
    QToolButton *dbButton() const { return mDbButton; }
    QToolButton *fileButton() const { return mFileButton; }

public slots:
    void onDbPushButtonClicked();
    void onFilePushButtonClicked();
    void onActNewDb();
    void onActOpenDb();
    void onActRecentlyOpenDb();
    void onActAddResByFilelist();
    void onActAddResByFolder();

private:
    void runMenu(QMenu *menu, QToolButton *button);

    ClassificationManagerView *mView;
    QToolButton *mDbButton;
    QToolButton *mFileButton;
};
