#pragma once

#include <QFrame>

class ClassificationManagerPanel;
class ImportResourceProgressBar;
class QSplitter;
class ResourceViewPanel;
class PropertyPanel;

// The three columns of the media library: folders, resources (or the import
// bar while an import runs) and properties. The columns never call each
// other; they meet through the store's selections and signals.
class MRMSystem : public QFrame
{
    Q_OBJECT
public:
    explicit MRMSystem(QWidget *parent = nullptr);
    ~MRMSystem() override;

    ResourceViewPanel *resourceViewPanel() const { return mResourceViewPanel; }
    ImportResourceProgressBar *importProgressBar() const { return mImportProgressBar; }
    PropertyPanel *propertyPanel() const { return mPropertyPanel; }
    ClassificationManagerPanel *classificationManagerPanel() const { return mClassificationPanel; }
    QSplitter *splitter() const { return mSplitter; }

public slots:
    void onNewDb();
    void onOpenDb();
    void onAddResourceByFile();
    void onAddResourceByFolder();
    void onDbReplace();
    void onResourceAddBegin(qulonglong resCount);
    void onResourceAdding(qulonglong resCount);
    void onResourceAddFinished(qulonglong resCount);

protected:
    // While an import runs, user input inside the frame reaches only the
    // import bar: the window repaints, but nothing opens, creates, imports
    // or deletes under the running import.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endImport();

    ResourceViewPanel *mResourceViewPanel;
    ImportResourceProgressBar *mImportProgressBar;
    PropertyPanel *mPropertyPanel;
    ClassificationManagerPanel *mClassificationPanel;
    QSplitter *mSplitter;
    bool mImporting = false;
};
