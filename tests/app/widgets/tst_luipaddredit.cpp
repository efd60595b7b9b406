// The address editor: text()/setText() in both modes and the keys that move
// the focus between its parts.

#include "app/widgets/luipaddredit.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

// Qt Test suite for the address editor in its two working modes: mode 0 has four decimal parts
// joined by ".", and mode 1 has six hexadecimal pairs joined by "-". Each check builds an editor,
// sets text through setText() or straight into the line edits from parts(), or sends keys. It then
// compares text(), the part texts, the focused widget or the signals emitted. Each "_data" slot
// supplies rows to the slot of the same name, which reads them with QFETCH. Tests that depend on
// focus first show and activate a window through showAndActivate.
class TestLuIpAddrEdit : public QObject
{
    Q_OBJECT
private slots:
    void layoutPerMode();
    void ipSetText_data();
    void ipSetText();
    void ipTextNeedsEveryOctet();
    void ipSignalsCarryPartialText();
    void ipTyping_data();
    void ipTyping();
    void ipNavigationKeys_data();
    void ipNavigationKeys();
    void ipTypedAddress_data();
    void ipTypedAddress();
    void macSetText_data();
    void macSetText();
    void macOverwriteTyping();
    void macIgnoresNonHexKeys_data();
    void macIgnoresNonHexKeys();

private:
    // Shared by every test that compares QApplication::focusWidget() or sends keys, since focus
    // and key routing only take effect in an active window.
    static bool showAndActivate(QWidget &window);
};

// Returns whether activation finished, so callers can stop with QVERIFY instead of making focus
// checks against an inactive window.
bool TestLuIpAddrEdit::showAndActivate(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Checks geometry against sizes: IP part i starts at x = 30*i, so part 3 ends at 90 + 30 = 120,
// the minimum width. MAC part i starts at 2 + 27*i, so part 5 ends at 137 + 27 = 164.
void TestLuIpAddrEdit::layoutPerMode()
{
    QWidget host;
    LuIpAddrEdit ip(&host, 0);
    QCOMPARE(ip.height(), 25);
    QCOMPARE(ip.parts().size(), 4);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(ip.parts()[i]->geometry(), QRect(30 * i, 0, 30, 22));
        QCOMPARE(ip.parts()[i]->maxLength(), 3);
        // The parts form a chain with no link before the first or after the last; the navigation
        // tests depend on these ends.
        QCOMPARE(ip.parts()[i]->pPrevEdit, i > 0 ? ip.parts()[i - 1] : nullptr);
        QCOMPARE(ip.parts()[i]->pNextEdit, i < 3 ? ip.parts()[i + 1] : nullptr);
        QVERIFY(!ip.parts()[i]->testAttribute(Qt::WA_InputMethodEnabled));
        QVERIFY(ip.parts()[i]->text().isEmpty());
    }
    // One label sits between each pair of neighbouring parts: 3 for four octets, 5 for six pairs.
    QCOMPARE(ip.findChildren<QLabel *>().size(), 3);
    QCOMPARE(ip.minimumSizeHint(), QSize(120, 25));

    LuIpAddrEdit mac(&host, 1);
    QCOMPARE(mac.parts().size(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(mac.parts()[i]->geometry(), QRect(2 + 27 * i, 1, 27, 22));
        QCOMPARE(mac.parts()[i]->maxLength(), 2);
        QCOMPARE(mac.parts()[i]->text(), QStringLiteral("FF"));
    }
    QCOMPARE(mac.findChildren<QLabel *>().size(), 5);
    QCOMPARE(mac.minimumSizeHint(), QSize(164, 25));
    QCOMPARE(mac.text(), QStringLiteral("FF-FF-FF-FF-FF-FF"));

    // Any mode other than 0 or 1 builds no line edits, and text() is then empty.
    LuIpAddrEdit other(&host, 2);
    QVERIFY(other.parts().isEmpty());
    QVERIFY(other.findChildren<QLineEdit *>().isEmpty());
    QVERIFY(other.text().isEmpty());
}

void TestLuIpAddrEdit::ipSetText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result"); // text() afterwards, from "10.0.0.1"

    QTest::newRow("plain") << "192.168.1.20" << "192.168.1.20";
    QTest::newRow("edges") << "0.255.250.199" << "0.255.250.199";
    QTest::newRow("leading zero") << "01.002.3.4" << "01.002.3.4";
    QTest::newRow("three octets") << "192.168.1" << "10.0.0.1";
    QTest::newRow("octet above 255") << "192.168.1.256" << "10.0.0.1";
    QTest::newRow("five octets") << "1.2.3.4.5" << "10.0.0.1";
    QTest::newRow("empty octet") << "1..3.4" << "10.0.0.1";
    QTest::newRow("space") << " 1.2.3.4" << "10.0.0.1";
    QTest::newRow("letters") << "a.b.c.d" << "10.0.0.1";
    QTest::newRow("empty") << "" << "10.0.0.1";
}

void TestLuIpAddrEdit::ipSetText()
{
    QFETCH(QString, input);
    QFETCH(QString, result);
    LuIpAddrEdit edit(nullptr, 0);
    // A known value is set first so that a rejected input shows as unchanged text instead of being
    // confused with an empty editor.
    edit.setText(QStringLiteral("10.0.0.1"));
    QCOMPARE(edit.text(), QStringLiteral("10.0.0.1"));
    edit.setText(input);
    QCOMPARE(edit.text(), result);
}

// text() is empty as soon as any single octet is empty; each part is cleared in turn and then
// restored, and the final compare confirms the restore.
void TestLuIpAddrEdit::ipTextNeedsEveryOctet()
{
    LuIpAddrEdit edit(nullptr, 0);
    edit.setText(QStringLiteral("10.1.2.3"));
    for (int i = 0; i < 4; ++i) {
        const QString saved = edit.parts()[i]->text();
        edit.parts()[i]->clear();
        QVERIFY2(edit.text().isEmpty(), qPrintable(QString::number(i)));
        edit.parts()[i]->setText(saved);
    }
    QCOMPARE(edit.text(), QStringLiteral("10.1.2.3"));
}

// textChanged follows programmatic part changes and carries the partial address with empty parts,
// e.g. "192.168..", while text() is still empty. textEdited fires only for keyboard input.
void TestLuIpAddrEdit::ipSignalsCarryPartialText()
{
    LuIpAddrEdit edit(nullptr, 0);
    QSignalSpy changed(&edit, &LuIpAddrEdit::textChanged);
    QSignalSpy edited(&edit, &LuIpAddrEdit::textEdited);
    edit.parts()[0]->setText(QStringLiteral("192"));
    edit.parts()[1]->setText(QStringLiteral("168"));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("192.168.."));
    QCOMPARE(edited.size(), 0);
    QVERIFY(edit.text().isEmpty());

    QTest::keyClicks(edit.parts()[2], QStringLiteral("7"));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.last().at(0).toString(), QStringLiteral("192.168.7."));

    // The MAC editor emits neither signal.
    LuIpAddrEdit mac(nullptr, 1);
    QSignalSpy macChanged(&mac, &LuIpAddrEdit::textChanged);
    QSignalSpy macEdited(&mac, &LuIpAddrEdit::textEdited);
    mac.setText(QStringLiteral("00-11-22-33-44-55"));
    QTest::keyClicks(mac.parts()[0], QStringLiteral("A"));
    QCOMPARE(macChanged.size(), 0);
    QCOMPARE(macEdited.size(), 0);
}

// A part moves on after three digits, or after two digits above 25, which cannot take a third
// digit without passing 255. An over-range "256" stays put, a dot moves on without being inserted,
// and letters are dropped.
void TestLuIpAddrEdit::ipTyping_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("firstPart");
    QTest::addColumn<int>("focusedPart");

    QTest::newRow("three digits move on") << "192" << "192" << 1;
    QTest::newRow("two digits above 25 move on") << "30" << "30" << 1;
    QTest::newRow("two digits up to 25 stay") << "25" << "25" << 0;
    QTest::newRow("one digit stays") << "7" << "7" << 0;
    QTest::newRow("above 255 stays") << "256" << "256" << 0;
    QTest::newRow("dot moves on") << "12." << "12" << 1;
    QTest::newRow("letters are refused") << "1x" << "1" << 0;
}

void TestLuIpAddrEdit::ipTyping()
{
    QFETCH(QString, typed);
    QFETCH(QString, firstPart);
    QFETCH(int, focusedPart);

    QWidget window;
    LuIpAddrEdit edit(&window, 0);
    QVERIFY(showAndActivate(window));
    edit.parts()[0]->setFocus();
    QTest::keyClicks(edit.parts()[0], typed);
    QCOMPARE(edit.parts()[0]->text(), firstPart);
    QCOMPARE(QApplication::focusWidget(), edit.parts()[focusedPart]);
    // Octets above 255 are passed on as typed.
    if (typed == QLatin1String("256")) {
        // The other parts are filled so that text() is no longer empty and shows whether 256 is
        // kept or clamped.
        edit.parts()[1]->setText(QStringLiteral("1"));
        edit.parts()[2]->setText(QStringLiteral("1"));
        edit.parts()[3]->setText(QStringLiteral("1"));
        QCOMPARE(edit.text(), QStringLiteral("256.1.1.1"));
    }
}

// "cursor" is the position before the key; "allSelected" is only checked when the focus moved to
// another part.
void TestLuIpAddrEdit::ipNavigationKeys_data()
{
    QTest::addColumn<int>("startPart");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("focusedPart");
    QTest::addColumn<bool>("allSelected"); // the newly focused part's text

    QTest::newRow("dot selects the next part") << 0 << 1 << int(Qt::Key_Period) << 1 << true;
    QTest::newRow("dot in the last part does nothing") << 3 << 1 << int(Qt::Key_Period) << 3 << false;
    QTest::newRow("backspace at start goes back") << 2 << 0 << int(Qt::Key_Backspace) << 1 << true;
    QTest::newRow("backspace inside stays") << 2 << 1 << int(Qt::Key_Backspace) << 2 << false;
    QTest::newRow("backspace in the first part stays") << 0 << 0 << int(Qt::Key_Backspace) << 0 << false;
    QTest::newRow("left at start goes back") << 1 << 0 << int(Qt::Key_Left) << 0 << true;
    QTest::newRow("left inside stays") << 1 << 2 << int(Qt::Key_Left) << 1 << false;
    QTest::newRow("right at end goes on") << 1 << 2 << int(Qt::Key_Right) << 2 << true;
    QTest::newRow("right inside stays") << 1 << 0 << int(Qt::Key_Right) << 1 << false;
    QTest::newRow("right in the last part stays") << 3 << 2 << int(Qt::Key_Right) << 3 << false;
}

void TestLuIpAddrEdit::ipNavigationKeys()
{
    QFETCH(int, startPart);
    QFETCH(int, cursor);
    QFETCH(int, key);
    QFETCH(int, focusedPart);
    QFETCH(bool, allSelected);

    QWidget window;
    LuIpAddrEdit edit(&window, 0);
    // Every part holds two digits, so cursor 0 is the start of a part and cursor 2 is its end.
    edit.setText(QStringLiteral("11.22.33.44"));
    QVERIFY(showAndActivate(window));
    LuIpPartLineEdit *start = edit.parts()[startPart];
    start->setFocus();
    // Any selection from focusing is cleared so that only the cursor position decides what the key
    // does.
    start->deselect();
    start->setCursorPosition(cursor);

    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), edit.parts()[focusedPart]);
    // Part n was set to 11*(n+1), e.g. "33" for part 2, so the check below shows that a key that
    // moves the focus edits nothing.
    if (focusedPart != startPart) {
        LuIpPartLineEdit *now = edit.parts()[focusedPart];
        QCOMPARE(now->selectedText() == now->text(), allSelected);
        // The key itself changed nothing in the part it was typed in.
        QCOMPARE(start->text(), QString::number(11 * (startPart + 1)));
    }
    // Three dots mean no part was left empty, since text() returns an empty string if any part is
    // empty.
    QCOMPARE(edit.text().count(QLatin1Char('.')), 3);
}

void TestLuIpAddrEdit::ipTypedAddress_data()
{
    QTest::addColumn<QString>("initial"); // set before typing; empty: none
    QTest::addColumn<QString>("typed");   // "\b" is Backspace
    QTest::addColumn<QString>("parts");   // the four part texts joined by "."

    // With the dots, as people type addresses: a dot right after a full
    // octet's automatic move is that move.
    QTest::newRow("127.0.0.1") << QString() << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("192.168.1.1") << QString() << "192.168.1.1" << "192.168.1.1";
    QTest::newRow("10.0.0.255") << QString() << "10.0.0.255" << "10.0.0.255";
    QTest::newRow("1.2.3.4") << QString() << "1.2.3.4" << "1.2.3.4";
    QTest::newRow("255.255.255.255") << QString() << "255.255.255.255" << "255.255.255.255";
    QTest::newRow("30.40.50.60") << QString() << "30.40.50.60" << "30.40.50.60";
    // Without the dots, the full octets move on by themselves.
    QTest::newRow("no dots, three digits") << QString() << "192168100200" << "192.168.100.200";
    QTest::newRow("no dots, two digits above 25") << QString() << "30405060" << "30.40.50.60";
    QTest::newRow("no dots, 255") << QString() << "255255255255" << "255.255.255.255";
    // Only one dot belongs to the move: a second one moves on again.
    QTest::newRow("two dots after a full octet") << QString() << "127..0.0.1" << "127..0.01";
    // A dot in an empty part still moves on, since only the dot right after an automatic move is
    // taken by it.
    QTest::newRow("dots after short octets") << QString() << "1..2.3" << "1..2.3";
    // Backspace.
    QTest::newRow("backspace inside an octet") << QString() << "12\b3.4.5.6" << "13.4.5.6";
    // "127" moves to the empty part 1, where Backspace at the start goes back and selects "127".
    // The second Backspace deletes that selection, and "9" starts again.
    QTest::newRow("backspace back over a move") << QString() << "127\b\b9.0.0.1" << "9.0.0.1";
    QTest::newRow("dot after backspace moves again") << QString() << "127\b.0.0.1" << "127.0.0.1";
    // The cursor is at the end of "44", inside the last part, so both Backspaces delete digits and
    // focus stays there.
    QTest::newRow("backspace empties the last octet") << QString() << "1.2.3.44\b\b5" << "1.2.3.5";
    // Typing over an address that is there.
    QTest::newRow("over an address") << "10.20.30.40" << "192.168.1.1" << "192.168.1.1";
}

void TestLuIpAddrEdit::ipTypedAddress()
{
    QFETCH(QString, initial);
    QFETCH(QString, typed);
    QFETCH(QString, parts);

    QWidget window;
    LuIpAddrEdit edit(&window, 0);
    if (!initial.isEmpty())
        edit.setText(initial);
    QVERIFY(showAndActivate(window));
    // QLineEdit selects all its text on tab focus, so the "over an address" row types over the old
    // first octet.
    edit.parts()[0]->setFocus(Qt::TabFocusReason);
    for (const QChar c : typed) {
        // Each key goes where the focus is, as from the keyboard.
        QWidget *target = QApplication::focusWidget();
        // qobject_cast gives nullptr for a widget that is not a part, and contains() then fails.
        QVERIFY(edit.parts().contains(qobject_cast<LuIpPartLineEdit *>(target)));
        if (c == QLatin1Char('\b'))
            QTest::keyClick(target, Qt::Key_Backspace);
        else
            QTest::keyClick(target, c.toLatin1());
    }
    QStringList texts;
    for (const LuIpPartLineEdit *part : edit.parts())
        texts << part->text();
    QCOMPARE(texts.join(QLatin1Char('.')), parts);
    // text() must be empty whenever any part is empty, as with "127..0.01".
    QCOMPARE(edit.text(), parts.split(QLatin1Char('.')).contains(QString()) ? QString() : parts);
}

// A pair is accepted only as six "-"-separated two-digit hexadecimal fields, and case stays as
// given; otherwise the default "FF" pairs remain.
void TestLuIpAddrEdit::macSetText_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");

    QTest::newRow("lower case") << "0a-1b-2c-3d-4e-5f" << "0a-1b-2c-3d-4e-5f";
    QTest::newRow("upper case") << "AA-BB-CC-DD-EE-01" << "AA-BB-CC-DD-EE-01";
    QTest::newRow("mixed") << "aB-Cd-00-99-fF-e1" << "aB-Cd-00-99-fF-e1";
    QTest::newRow("colons") << "aa:bb:cc:dd:ee:ff" << "FF-FF-FF-FF-FF-FF";
    QTest::newRow("five pairs") << "aa-bb-cc-dd-ee" << "FF-FF-FF-FF-FF-FF";
    QTest::newRow("not hex") << "gg-bb-cc-dd-ee-ff" << "FF-FF-FF-FF-FF-FF";
    QTest::newRow("three digits") << "aaa-bb-cc-dd-ee-ff" << "FF-FF-FF-FF-FF-FF";
}

void TestLuIpAddrEdit::macSetText()
{
    QFETCH(QString, input);
    QFETCH(QString, result);
    LuIpAddrEdit edit(nullptr, 1);
    edit.setText(input);
    QCOMPARE(edit.text(), result);
}

void TestLuIpAddrEdit::macOverwriteTyping()
{
    QWidget window;
    LuIpAddrEdit edit(&window, 1);
    QVERIFY(showAndActivate(window));
    LuIpPartLineEdit *first = edit.parts()[0];
    LuIpPartLineEdit *second = edit.parts()[1];

    // Entered with the whole pair selected: the first character replaces the
    // selection as typed and is refilled with "F"; the second overwrites it.
    first->setFocus(Qt::TabFocusReason);
    first->selectAll();
    // The "a" replaces the selection, so it stays lower case while the pair is padded and the
    // cursor goes back to 0.
    QTest::keyClick(first, Qt::Key_A, Qt::NoModifier);
    QCOMPARE(first->text(), QStringLiteral("aF"));
    QCOMPARE(first->cursorPosition(), 0);
    // Now in overwrite form: "b" replaces the character at 0, and the pair comes back in upper
    // case.
    QTest::keyClicks(first, QStringLiteral("b"));
    QCOMPARE(first->text(), QStringLiteral("BF"));
    QCOMPARE(first->cursorPosition(), 1);
    // "c" overwrites position 1, which completes the pair and moves the focus to the start of the
    // next one.
    QTest::keyClicks(first, QStringLiteral("c"));
    QCOMPARE(first->text(), QStringLiteral("BC"));
    QCOMPARE(QApplication::focusWidget(), second);
    QCOMPARE(second->cursorPosition(), 0);

    // After the automatic move the next pair is overwritten in upper case.
    QTest::keyClicks(second, QStringLiteral("9d"));
    QCOMPARE(second->text(), QStringLiteral("9D"));
    QCOMPARE(edit.text(), QStringLiteral("BC-9D-FF-FF-FF-FF"));
}

void TestLuIpAddrEdit::macIgnoresNonHexKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("keyText");

    // Each row pairs a key code with its text, so the editor sees both the key and the character
    // it would insert.
    QTest::newRow("letter g") << int(Qt::Key_G) << "g";
    QTest::newRow("space") << int(Qt::Key_Space) << " ";
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b";
}

void TestLuIpAddrEdit::macIgnoresNonHexKeys()
{
    QFETCH(int, key);
    QFETCH(QString, keyText);

    QWidget window;
    LuIpAddrEdit edit(&window, 1);
    edit.setText(QStringLiteral("12-34-56-78-9A-BC"));
    QVERIFY(showAndActivate(window));
    LuIpPartLineEdit *part = edit.parts()[2];
    part->setFocus();
    part->deselect();
    part->setCursorPosition(0);

    // A single press is sent straight to the part, without QTest's release, so exactly one key
    // event reaches it.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, keyText);
    QApplication::sendEvent(part, &press);

    // Only hexadecimal digits reach a pair: no control or other character is
    // written into it.
    static const QRegularExpression hexPair(QStringLiteral("^[0-9A-Fa-f]{1,2}$"));
    QVERIFY2(hexPair.match(part->text()).hasMatch(), qPrintable(part->text()));
    // The pair keeps "56": Backspace deletes nothing, and Tab neither writes nor moves anything
    // into the next pair, which still holds "78".
    QCOMPARE(part->text(), QStringLiteral("56"));
    QCOMPARE(edit.parts()[3]->text(), QStringLiteral("78"));
}

// QTEST_MAIN creates the QApplication and runs each private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestLuIpAddrEdit)
#include "tst_luipaddredit.moc"
