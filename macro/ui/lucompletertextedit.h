#pragma once

#include <QStringList>
#include <QTextEdit>

class QCompleter;

// A one-line command editor that offers the console keywords as the user
// types. Return and Enter are left to the parent (a dialog's default button,
// or a table committing its cell): they never insert a line break.
class LuCompleterTextEdit : public QTextEdit
{
    Q_OBJECT
public:
    explicit LuCompleterTextEdit(QWidget *parent = nullptr);

    void setKeywords(const QStringList &keywords);
    QCompleter *completer() const { return m_completer; }
    // Characters that end a word: typing one hides the list.
    static const QString &endOfWord();

public slots:
    void insertCompletion(const QString &completion);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    // A command is one line: pasted line breaks become blanks.
    void insertFromMimeData(const QMimeData *source) override;

private:
    QString textUnderCursor() const;

    QCompleter *m_completer;
};
