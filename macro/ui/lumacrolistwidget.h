#pragma once

#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class LuAutoLayoutArea;
class LuConsoleSendQueue;
class LuMacro;
class LuMacroManager;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
struct sMacro;

// One macro's card: check box, position, close button and name.
class LuMacroItemWidget : public QFrame
{
    Q_OBJECT
public:
    LuMacroItemWidget(LuMacro *macro, int index, QWidget *parent = nullptr);

    LuMacro *macro() const { return m_macro; }
    int index() const { return m_index; }
    void setIndex(int index);
    void setActive(bool active);
    bool isActive() const;

    QCheckBox *checkBox() const { return m_check; }
    QLabel *indexLabel() const { return m_indexLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QToolButton *closeButton() const { return m_close; }

signals:
    void pressed(LuMacro *macro);
    void checkClicked(LuMacro *macro, bool checked);
    void closeClicked(LuMacro *macro);
    void macroItemDrop(int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void updateName();

    LuMacro *m_macro;
    int m_index;
    QCheckBox *m_check;
    QLabel *m_indexLabel;
    QToolButton *m_close;
    QLabel *m_nameLabel;
};

// The macro list: the cards, select-all, sending to the console, add, delete,
// import and export.
class LuMacroListWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LuMacroListWidget(LuMacroManager *manager, QWidget *parent = nullptr);
    ~LuMacroListWidget() override;

    // Files with the ".xml" suffix (any case) are read, each in a thread of its
    // own; the others are skipped.
    void importFiles(const QStringList &paths);
    int pendingImports() const { return m_pendingImports; }
    bool exportChecked(const QString &path);
    // Sends every line of the checked macros, in checking order, 10 ms apart.
    void sendChecked();
    void cancelSend();
    bool isSending() const;

    QList<LuMacroItemWidget *> cards() const { return m_cards; }
    LuAutoLayoutArea *area() const { return m_area; }
    QCheckBox *selectAllBox() const { return m_selectAll; }
    QPushButton *sendButton() const { return m_send; }
    QToolButton *addButton() const { return m_add; }
    QToolButton *deleteButton() const { return m_del; }
    QToolButton *importButton() const { return m_import; }
    QToolButton *exportButton() const { return m_export; }

signals:
    void importsFinished();
    // Every message box the panel shows is announced here too.
    void noticeShown(const QString &title, const QString &text);

protected:
    // File choices go through these so they can be replaced.
    virtual QStringList chooseImportFiles();
    virtual QString chooseExportFile();

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void onMacroAdded(LuMacro *macro);
    void onMacroRemoved(LuMacro *macro, int index);
    void onActiveMacroChanged(LuMacro *macro);
    void onMacroParsed(const sMacro &macro);
    void onImportClicked();
    void onExportClicked();
    void notice(const QString &title, const QString &text, bool warning = false);
    LuMacroItemWidget *cardOf(LuMacro *macro) const;
    void syncSelectAll();

    LuMacroManager *m_manager;
    LuAutoLayoutArea *m_area;
    QCheckBox *m_selectAll;
    QPushButton *m_send;
    QToolButton *m_add;
    QToolButton *m_del;
    QToolButton *m_import;
    QToolButton *m_export;
    LuConsoleSendQueue *m_queue;
    QList<LuMacroItemWidget *> m_cards;
    int m_pendingImports = 0;
};
