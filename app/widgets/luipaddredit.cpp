/*
 * LuIpAddrEdit places four octet fields or six hexadecimal pair fields at fixed pixel positions,
 * with separator labels, and links them into a prev/next chain. It joins their texts into one
 * address and splits an address back into them. Each LuIpPartLineEdit limits its own input and
 * moves the focus along the chain. An octet field moves on once its value is complete. A MAC field
 * is edited by overwriting its two characters, and each typed key is routed through sig_macInput
 * to slot_macEdited before the base handler runs. In mode 0 the composite reports every field
 * change as the full dotted text.
 */
#include "app/widgets/luipaddredit.h"

#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>

namespace {

// Matches one or more hexadecimal digits; the per-pair validator and isHexText both use it, so
// they accept the same characters.
const char kHexPattern[] = "^[0-9A-Fa-f]+$";

bool isHexText(const QString &text)
{
    // Compiled once, on the first call; exactMatch needs the whole text to match, so an empty
    // string is rejected.
    static const QRegExp hex(QString::fromLatin1(kHexPattern));
    return hex.exactMatch(text);
}

} // namespace

// ---------------------------------------------------------------------------
// LuIpPartLineEdit

LuIpPartLineEdit::LuIpPartLineEdit(QWidget *parent, int mode)
    : QLineEdit(parent), nMode(mode)
{
    // With input methods off, characters arrive as key presses whose text keyPressEvent can pass
    // on to slot_macEdited.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    pNextEdit = nullptr;
    setFrame(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    setStyleSheet(QStringLiteral("QLineEdit{border-width:0;border-style:outset}"));

    // Mode 0 allows at most three digits with a value of 0 to 255; mode 1 allows two hexadecimal
    // digits and starts at FF; any other mode gets no limit or validator.
    if (nMode == 0) {
        setMaxLength(3);
        setValidator(new QIntValidator(0, 255, this));
    } else if (nMode == 1) {
        setMaxLength(2);
        setValidator(new QRegExpValidator(QRegExp(QString::fromLatin1(kHexPattern)), this));
        setText(tr("FF"));
    }

    connect(this, &QLineEdit::textEdited, this, &LuIpPartLineEdit::text_edited);
    // The connection is direct, so slot_macEdited runs inside keyPressEvent, before QLineEdit
    // handles the same key.
    connect(this, &LuIpPartLineEdit::sig_macInput, this, &LuIpPartLineEdit::slot_macEdited);
}

void LuIpPartLineEdit::focusInEvent(QFocusEvent *event)
{
    // A focus change clears the mark. text_edited sets it on the next field only after setFocus
    // has returned, so the mark left by an automatic move survives this reset.
    m_enteredByAdvance = false;
    selectAll();
    QLineEdit::focusInEvent(event);
}

void LuIpPartLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The mark is read and cleared first, so only the very first key after an automatic move gets
    // special handling.
    const bool afterAdvance = m_enteredByAdvance;
    m_enteredByAdvance = false;
    if (key == Qt::Key_Period) {
        // "127.0.0.1" typed with its dots: the dot after "127" belongs to the
        // move that the full octet already made.
        if (pNextEdit && !afterAdvance) {
            pNextEdit->setFocus(Qt::OtherFocusReason);
            pNextEdit->selectAll();
        }
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Left) {
        // The focus moves to the previous field, but the base handler below still acts on this
        // field, where there is nothing left of the cursor to delete.
        if (pPrevEdit && cursorPosition() == 0)
            pPrevEdit->setFocus(Qt::OtherFocusReason);
    } else if (key == Qt::Key_Right) {
        if (pNextEdit && cursorPosition() == text().length())
            pNextEdit->setFocus(Qt::OtherFocusReason);
    }

    // Every key with text in a MAC field, except the dot, is passed to slot_macEdited; keys with
    // no text, such as arrows, are not.
    if (nMode == 1 && key != Qt::Key_Period && !event->text().isEmpty())
        emit sig_macInput(event->text());

    QLineEdit::keyPressEvent(event);
}

void LuIpPartLineEdit::text_edited(QString text)
{
    // Example: after typing 2 and then 6, the text is 26, which is more than 25, so any third
    // digit would exceed 255 and the focus moves on. At 25 it waits, since 250 to 255 are still
    // possible.
    if (nMode == 0) {
        QIntValidator octet(0, 255);
        int pos = 0;
        // Only an Acceptable value moves the focus on, so an empty field never does.
        const bool acceptable = octet.validate(text, pos) == QValidator::Acceptable;
        const bool full = text.length() == 3 || (text.length() == 2 && text.toInt() > 25);
        if (acceptable && full && pNextEdit) {
            pNextEdit->setFocus(Qt::OtherFocusReason);
            pNextEdit->selectAll();
            pNextEdit->m_enteredByAdvance = true;
        }
    } else if (nMode == 1) {
        // A single digit left after an edit is padded to two with F. Deleting the second digit of
        // 3A leaves 3 with the cursor at 1, which gives 3F. Deleting the first leaves A with the
        // cursor at 0, which gives FA.
        if (isHexText(text) && text.length() == 1) {
            if (cursorPosition() == 1)
                setText(text + QLatin1Char('F'));
            else
                setText(QLatin1Char('F') + text);
            setCursorPosition(0);
        }
    }
}

void LuIpPartLineEdit::slot_macEdited(QString text)
{
    // Only hexadecimal digits overwrite a pair; control keys (Backspace,
    // Tab, ...) and other characters keep their standard handling.
    if (nMode != 1 || !isHexText(text))
        return;
    QString current = this->text();
    // The overwrite needs both characters present; a field of any other length is left to the
    // standard key handling.
    if (current.length() != 2)
        return;
    const int pos = cursorPosition();
    // At position 0 the first character is replaced and the cursor steps to 1. At position 1 the
    // second is replaced and the focus passes to the next pair at its start. Typing a then b over
    // FF gives AB and moves on; at position 2 nothing is replaced.
    if (pos == 0) {
        current.replace(0, 1, text.left(1).toUpper());
        setText(current);
        setCursorPosition(1);
    } else if (pos == 1) {
        current.replace(1, 1, text.left(1).toUpper());
        setText(current);
        if (pNextEdit) {
            pNextEdit->setFocus(Qt::OtherFocusReason);
            pNextEdit->setCursorPosition(0);
        }
    }
}

// ---------------------------------------------------------------------------
// LuIpAddrEdit

LuIpAddrEdit::LuIpAddrEdit(QWidget *parent, int mode)
    : QWidget(parent), nMode(mode)
{
    // The fields are placed with setGeometry rather than a layout, so the numbers below must agree
    // with minimumSizeHint.
    setFixedHeight(25);

    if (nMode == 0) {
        for (int i = 0; i < 4; ++i) {
            auto *part = new LuIpPartLineEdit(this, 0);
            // Octet i starts at x = 30i and is 30 wide, so the four start at 0, 30, 60 and 90 and
            // end at 120.
            part->setGeometry(30 * i, 0, 30, 22);
            ipEdits.append(part);
        }
        for (int i = 0; i < 3; ++i) {
            auto *label = new QLabel(QStringLiteral(" ."), this);
            // Dot i at x = 27 + 30i covers the last 3 pixels of octet i, between the two
            // neighbouring fields.
            label->setGeometry(27 + 30 * i, 1, 6, 18);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            separators.append(label);
        }
        // The tab order runs through the octets from left to right; mode 1 sets none.
        for (int i = 0; i + 1 < ipEdits.size(); ++i)
            QWidget::setTabOrder(ipEdits[i], ipEdits[i + 1]);
        linkParts(ipEdits);
        for (LuIpPartLineEdit *part : qAsConst(ipEdits)) {
            // These links are made only in mode 0, so a MAC editor never emits textChanged or
            // textEdited.
            connect(part, &QLineEdit::textChanged, this, &LuIpAddrEdit::textChangedSlot);
            connect(part, &QLineEdit::textEdited, this, &LuIpAddrEdit::textEditedSlot);
        }
    } else if (nMode == 1) {
        for (int i = 0; i < 6; ++i) {
            auto *part = new LuIpPartLineEdit(this, 1);
            // Pair i starts at x = 2 + 27i and is 27 wide, so the sixth pair ends at 164, the
            // width that minimumSizeHint reports.
            part->setGeometry(2 + 27 * i, 1, 27, 22);
            macEdits.append(part);
        }
        for (int i = 0; i < 5; ++i) {
            auto *label = new QLabel(tr(":"), this);
            label->setGeometry(27 + 27 * i, 1, 4, 22);
            separators.append(label);
        }
        linkParts(macEdits);
    }
}

void LuIpAddrEdit::linkParts(const QList<LuIpPartLineEdit *> &parts)
{
    for (int i = 0; i < parts.size(); ++i) {
        parts[i]->pPrevEdit = i > 0 ? parts[i - 1] : nullptr;
        parts[i]->pNextEdit = i + 1 < parts.size() ? parts[i + 1] : nullptr;
    }
}

QList<LuIpPartLineEdit *> LuIpAddrEdit::parts() const
{
    if (nMode == 0)
        return ipEdits;
    if (nMode == 1)
        return macEdits;
    // Any other mode has no fields, so the list is empty.
    return {};
}

QSize LuIpAddrEdit::minimumSizeHint() const
{
    if (nMode == 0)
        return QSize(30 * 4, 25);
    if (nMode == 1)
        return QSize(2 + 27 * 6, 25);
    return QWidget::minimumSizeHint();
}

QSize LuIpAddrEdit::sizeHint() const
{
    if (nMode == 0 || nMode == 1)
        return minimumSizeHint();
    return QWidget::sizeHint();
}

QString LuIpAddrEdit::joinedIpText() const
{
    // The parts are joined without checks, so an empty octet gives text such as 192..1.1; the
    // change signals report such partial addresses as they are.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ipEdits[0]->text(), ipEdits[1]->text(), ipEdits[2]->text(), ipEdits[3]->text());
}

QString LuIpAddrEdit::text() const
{
    if (nMode == 0) {
        // An address is returned only when all four octets are filled; a single empty one gives an
        // empty string.
        for (const LuIpPartLineEdit *part : ipEdits) {
            if (part->text().isEmpty())
                return QString();
        }
        return joinedIpText();
    }
    if (nMode == 1) {
        QStringList pairs;
        for (const LuIpPartLineEdit *part : macEdits)
            pairs << part->text();
        // The pairs are joined with dashes as they stand, without any check of their length.
        return QStringLiteral("%1-%2-%3-%4-%5-%6")
            .arg(pairs[0], pairs[1], pairs[2], pairs[3], pairs[4], pairs[5]);
    }
    return QString();
}

void LuIpAddrEdit::setText(const QString &text)
{
    if (nMode == 0) {
        // The pattern has to cover the whole input to be Acceptable. Each octet is 0 to 255, and
        // leading zeros such as 010 are allowed. Input that fails leaves the fields unchanged.
        QRegExpValidator validator(QRegExp(QStringLiteral(
            "((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)")));
        QString input = text;
        int pos = 0;
        if (validator.validate(input, pos) != QValidator::Acceptable)
            return;
        // Once validated, the text splits into exactly four parts.
        const QStringList octets = text.split(QLatin1Char('.'));
        for (int i = 0; i < 4 && i < octets.size(); ++i)
            ipEdits[i]->setText(octets[i]);
    } else if (nMode == 1) {
        // Either case is accepted for every pair.
        static const QRegExp mac(QStringLiteral("^([0-9A-Fa-f]{2})(-[0-9A-Fa-f]{2}){5}$"));
        if (!mac.exactMatch(text))
            return;
        // After exactMatch there are exactly six pairs; they are set as given, without being
        // changed to upper case.
        const QStringList pairs = text.split(QLatin1Char('-'));
        for (int i = 0; i < 6 && i < pairs.size(); ++i)
            macEdits[i]->setText(pairs[i]);
    }
}

void LuIpAddrEdit::textChangedSlot(QString)
{
    // A change in any octet, including one made by setText, is reported as the whole dotted text.
    if (nMode == 0)
        emit textChanged(joinedIpText());
}

void LuIpAddrEdit::textEditedSlot(QString)
{
    // textEdited fires only for edits by the user, so setText triggers nothing here.
    if (nMode == 0)
        emit textEdited(joinedIpText());
}
