#pragma once

#include "macro/core/lumacro.h"

#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPair>
#include <QPointer>
#include <QWidget>

class LuConsoleSendQueue;
class LuMacroCodeView;
class LuMacroManager;
class LuSwitchButton;
class QCheckBox;
class QLineEdit;
class QMenu;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The buttons of a line's row: insert above, insert below, delete.
class LuMacrolineFuncWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LuMacrolineFuncWidget(LuMacroline *line, QWidget *parent = nullptr);

    LuMacroline *line() const { return m_line; }
    QToolButton *prevButton() const { return m_prev; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *deleteButton() const { return m_del; }

public slots:
    void onInsertPrev();
    void onInsertNext();
    void onDel();

private:
    LuMacroline *m_line;
    QToolButton *m_prev;
    QToolButton *m_next;
    QToolButton *m_del;
};

// The lines of the active macro, as a six-column table or as text in the code
// view, with the macro's name and flags, the clipboard, sending the selected
// rows to the console, and a small console pane.
class LuMacroInfoWidget : public QWidget
{
    Q_OBJECT
public:
    enum Column { ColIndex = 0, ColText, ColMode, ColInfo, ColSkip, ColFunc };
    static const char *const kClipboardFormat; // "json/Macrolines"
    // Clipboard data under our format larger than this is taken as invalid.
    static constexpr int kMaxClipboardBytes = 16 * 1024 * 1024;

    explicit LuMacroInfoWidget(LuMacroManager *manager, QWidget *parent = nullptr);
    ~LuMacroInfoWidget() override;

    // "Go(手动跳转)", "Follow(跟随)" or the seconds in general format.
    static QString modeText(double delay);
    // Carriage returns and ANSI control sequences removed.
    static QString cleanTelnetText(const QString &message);

    LuMacro *macro() const { return m_macro.data(); }
    QTreeWidget *table() const { return m_table; }
    LuMacroCodeView *codeView() const { return m_code; }
    LuSwitchButton *switchButton() const { return m_switch; }
    QLineEdit *nameEdit() const { return m_name; }
    QCheckBox *cliBox() const { return m_cli; }
    QCheckBox *timingBox() const { return m_timing; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *addLineButton() const { return m_addLine; }
    QToolButton *telnetButton() const { return m_showTelnet; }
    QToolButton *sendButton() const { return m_send; }
    QTextEdit *outputPane() const { return m_output; }
    QLineEdit *commandEdit() const { return m_command; }
    QToolButton *commandSendButton() const { return m_commandSend; }
    QTreeWidgetItem *rowOf(LuMacroline *line) const { return m_rows.value(line); }
    LuMacroline *lineOf(const QTreeWidgetItem *item) const;
    // The lines of the selected rows, in selection order.
    QList<LuMacroline *> selectedLines() const;

    // The context menu for a point of the table's viewport (the caller owns it).
    QMenu *buildContextMenu(const QPoint &pos);
    bool isSending() const;
    void cancelSend();

public slots:
    void setMacro(LuMacro *macro);
    void onAddMacroline();
    void onCliCheckboxChanged(int state);
    void onTimingCheckboxChanged(int state);
    void onMacrolineAdded(LuMacroline *line, int index);
    void onMacrolineRemoved(LuMacroline *line, int index);
    void onCliChanged(bool cli);
    void onTimingChanged(bool timing);
    void onItemClicked(const QModelIndex &index);
    void onItemPressed(const QModelIndex &index);
    void onNameEditChanged(const QString &text);
    void onMacrolineTextChanged(const QString &text);
    void onMacrolineInfoChanged(const QString &info);
    void onMacrolineDelayChanged(double delay);
    void onMacrolineDisabledChanged(bool disabled);
    void onCustomContextMenuRequest(const QPoint &pos);
    void onDeleteMacrolines();
    void onCopyMacrolines();
    void onPasteMacrolines();
    void onModeSwitched(int state);
    void onTelnetSend();
    void onTelnetCmdEditReturnPressed();
    void onShowTelnet();
    void onTelnetMessage(const QString &msg);

    void updateCodeView();
    bool applyCodeView();

signals:
    // Every message box the widget shows is announced here too.
    void noticeShown(const QString &title, const QString &text);
    void sendFinished(bool completed);

private:
    void initUi();
    void addMacrolineItem(LuMacroline *line, int index);
    QTreeWidgetItem *newRow(LuMacroline *line, int index) const;
    void attachRow(LuMacroline *line, QTreeWidgetItem *item);
    void renumber(int from);
    void notice(const QString &title, const QString &text, bool warning = false);
    QTreeWidgetItem *rowOfSender() const;

    LuMacroManager *m_manager;
    LuSwitchButton *m_switch = nullptr;
    QLineEdit *m_name = nullptr;
    QCheckBox *m_cli = nullptr;
    QCheckBox *m_timing = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_addLine = nullptr;
    QToolButton *m_showTelnet = nullptr;
    QToolButton *m_send = nullptr;
    QToolButton *m_help = nullptr;
    QTreeWidget *m_table = nullptr;
    LuMacroCodeView *m_code = nullptr;
    QTextEdit *m_output = nullptr;
    QLineEdit *m_command = nullptr;
    QToolButton *m_commandSend = nullptr;
    LuConsoleSendQueue *m_queue = nullptr;
    QHash<LuMacroline *, QTreeWidgetItem *> m_rows;
    QPointer<LuMacro> m_macro;
};
