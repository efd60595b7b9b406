#pragma once

#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// One field of an address editor: an IPv4 octet (mode 0) or a MAC pair
// (mode 1). Moves the focus to its neighbours on dot, Backspace/Left at the
// start and Right at the end.
class LuIpPartLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    LuIpPartLineEdit(QWidget *parent, int mode);

    LuIpPartLineEdit *pPrevEdit = nullptr;
    LuIpPartLineEdit *pNextEdit = nullptr;
    int nMode = 0;

signals:
    void sig_macInput(QString cutText);

public slots:
    void text_edited(QString text);
    void slot_macEdited(QString text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Entered by the automatic move of a full octet and nothing typed since:
    // a dot now is the one the user meant for that move, not a further one.
    bool m_enteredByAdvance = false;
};

// A composite editor for an IPv4 address (mode 0, four octets) or a MAC
// address (mode 1, six hexadecimal pairs). Other modes build no fields.
class LuIpAddrEdit : public QWidget
{
    Q_OBJECT
public:
    explicit LuIpAddrEdit(QWidget *parent = nullptr, int mode = 0);

    QString text() const;
    void setText(const QString &text);
    int mode() const { return nMode; }

    // The fields, in order (four in mode 0, six in mode 1).
    QList<LuIpPartLineEdit *> parts() const;

    // The fields sit at fixed places; a layout must not make the editor
    // narrower than they reach, or the last ones are cut off.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textChanged(QString text);
    void textEdited(QString text);

public slots:
    void textChangedSlot(QString text);
    void textEditedSlot(QString text);

private:
    void linkParts(const QList<LuIpPartLineEdit *> &parts);
    QString joinedIpText() const;

    int nMode = 0;
    QList<LuIpPartLineEdit *> ipEdits;
    QList<LuIpPartLineEdit *> macEdits;
    QList<QLabel *> separators;
};
