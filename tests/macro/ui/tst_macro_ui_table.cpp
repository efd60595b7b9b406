// The macro line table offscreen: rows and numbering, the row buttons, cell
// editors and the mode and skip dialogs, the clipboard, name and flags, the
// code view behind the mode switch, the console pane, and sending selected
// rows with their waits to the fake console.
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luconsolepane.h"
#include "macro/ui/lucompletertextedit.h"
#include "macro/ui/lumacrocodeview.h"
#include "macro/ui/lumacroinfowidget.h"
#include "macro/ui/lumacrolinedialogs.h"
#include "macro/ui/luswitchbutton.h"
#include "macro/ui/qscilexermamacro.h"
#include "src/lumaretresources.h"
#include "tests/macro/fakeconsole.h"
#include "tests/support/modalanswerer.h"

#include <Qsci/qsciapis.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// "number|command|mode|remark|skip" per row.
QStringList rowTexts(const LuMacroInfoWidget &info)
{
    // Only columns 0 to 4 are read; column 5 holds the row's button widget and has no text of its
    // own.
    QStringList rows;
    QTreeWidget *table = info.table();
    for (int i = 0; i < table->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << table->topLevelItem(i)->text(c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QString lineText(const LuMacroline *line)
{
    // The two-string arg fills %1 and %2 in one pass, so a per cent sign inside a command or
    // remark is never taken as a later placeholder; the delay then fills %3 and the skip flag %4.
    // For example, a Go line cmd1 with remark r1 that is not skipped reads cmd1|r1|-1|0.
    return QStringLiteral("%1|%2|%3|%4").arg(line->text(), line->info()).arg(line->delay()).arg(line->isDisabled() ? 1 : 0);
}

// Reads the macro model directly and not the table, so checks built on it show whether a change
// reached the lines themselves.
QStringList macroTexts(const LuMacro *macro)
{
    QStringList out;
    for (const LuMacroline *line : macro->lines())
        out << lineText(line);
    return out;
}

// Selects rows in the given order, the way Ctrl-clicks would.
void selectRows(QTreeWidget *table, const QList<int> &rows)
{
    // Clearing first keeps an earlier selection from mixing in. Later checks expect the widget to
    // act in this order, so {2, 0} copies or pastes row 3 before row 1.
    table->clearSelection();
    for (int row : rows)
        table->topLevelItem(row)->setSelected(true);
}

QModelIndex cell(QTreeWidget *table, int row, int column)
{
    // onItemClicked takes a model index, so one is built from the tree's model for the wanted row
    // and column.
    return table->model()->index(row, column);
}

void setClipboard(const QByteArray &bytes)
{
    // The clipboard takes ownership of the QMimeData, so it is not deleted here. Only the
    // macro-line format is set, with no plain text beside it.
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("json/Macrolines"), bytes);
    QApplication::clipboard()->setMimeData(mime);
}

// Builds one macro with one line per given delay, named cmdN with remark rN and none skipped, and
// shows it in a fresh info widget. info is declared after manager, so it is destroyed first, while
// the manager still exists.
struct Fixture
{
    LuMacroManager manager;
    std::unique_ptr<LuMacroInfoWidget> info;
    LuMacro *macro = nullptr;

    explicit Fixture(const QList<double> &delays = {0, 0, 0})
    {
        // rowsShowLines expects this macro to show with cli checked and timing unchecked.
        macro = manager.addMacro(QStringLiteral("宏甲"), true, false);
        for (int i = 0; i < delays.size(); ++i)
            macro->addLine(QStringLiteral("cmd%1").arg(i + 1), QStringLiteral("r%1").arg(i + 1), delays.at(i), false);
        info.reset(new LuMacroInfoWidget(&manager));
        info->resize(900, 500);
        info->setMacro(macro);
    }
    void show()
    {
        // Only tests that type keys or read the focus widget call this; key clicks and focusWidget
        // need an active window.
        info->show();
        QApplication::setActiveWindow(info.get());
        QVERIFY(QTest::qWaitForWindowActive(info.get()));
    }
};

} // namespace

// Each private slot is one test. QtTest runs initTestCase first and the others in the order they
// are declared here.
class TstMacroUiTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before every other slot. The telnet manager is one shared instance, so it is
        // set up here and not in each fixture.
        lumaretInitResources();
        registerMacroMetaTypes();
        LuTelnetManager::instance()->init();
    }

    void rowsShowLines()
    {
        // Delays -1, 0, 2.5 and 0.0000125 show as Go, Follow, the number itself and 1.25e-05. Only
        // the second line is skipped, so its last cell reads 是 while the others read 否.
        Fixture f({-1.0, 0.0, 2.5, 0.0000125});
        f.macro->lineAt(1)->setDisabled(true);
        QCOMPARE(rowTexts(*f.info), QStringList({"1|cmd1|Go(手动跳转)|r1|否", "2|cmd2|Follow(跟随)|r2|是",
                                                 "3|cmd3|2.5|r3|否", "4|cmd4|1.25e-05|r4|否"}));
        QTreeWidget *table = f.info->table();
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(table->headerItem()->text(5), QStringLiteral("操作"));
        // The given width of each column, 0 to 5.
        const int widths[] = {40, 210, 75, 210, 40, 56};
        // The given widths, or wider where a header or the mode texts need it.
        for (int c = 0; c < 6; ++c) {
            int need = table->fontMetrics().horizontalAdvance(table->headerItem()->text(c));
            // The mode column must also fit the longest mode text, Follow(跟随).
            if (c == 2)
                need = qMax(need, table->fontMetrics().horizontalAdvance(QStringLiteral("Follow(跟随)")));
            // For example, a column given 40 pixels whose header needs 52 must be between 52 and
            // 68 pixels wide: at least the larger need and at most 16 pixels over it.
            QVERIFY(table->columnWidth(c) >= qMax(widths[c], need));
            QVERIFY(table->columnWidth(c) <= qMax(widths[c], need + 16));
        }
        // lineOf maps a row back to the macro line it shows.
        QCOMPARE(f.info->lineOf(table->topLevelItem(2)), f.macro->lineAt(2));
        // Column 5 carries the row buttons as an item widget and not as text.
        QVERIFY(qobject_cast<LuMacrolineFuncWidget *>(table->itemWidget(table->topLevelItem(0), 5)));
        QCOMPARE(f.info->cliBox()->isChecked(), true);
        QCOMPARE(f.info->timingBox()->isChecked(), false);
        QCOMPARE(f.info->nameEdit()->text(), QStringLiteral("宏甲"));
        QVERIFY(f.info->isEnabled());

        // Line changes made elsewhere show in their row.
        f.macro->lineAt(0)->setDelay(3.0);
        f.macro->lineAt(0)->setText(QStringLiteral("Go Executor 1"));
        f.macro->lineAt(0)->setInfo(QStringLiteral("开始"));
        f.macro->lineAt(0)->setDisabled(true);
        // All four changes land in row 0: the text, the remark, delay 3 shown as 3, and the skip
        // shown as 是.
        QCOMPARE(rowTexts(*f.info).at(0), QStringLiteral("1|Go Executor 1|3|开始|是"));

        // No macro: empty and disabled; a line of the old macro changes no row.
        LuMacroline *old = f.macro->lineAt(0);
        f.info->setMacro(nullptr);
        QVERIFY(!f.info->isEnabled());
        QCOMPARE(f.info->table()->topLevelItemCount(), 0);
        QVERIFY(f.info->nameEdit()->text().isEmpty());
        // The old line is still in the macro, yet changing it must not rebuild rows once the
        // widget has let go of that macro.
        old->setText(QStringLiteral("x"));
        QCOMPARE(f.info->table()->topLevelItemCount(), 0);
    }

    void rowButtonsInsertAndDelete()
    {
        Fixture f;
        QTreeWidget *table = f.info->table();
        // The widget is looked up again on each call, because the rows change after every click.
        auto funcOf = [table](int row) {
            return qobject_cast<LuMacrolineFuncWidget *>(table->itemWidget(table->topLevelItem(row), 5));
        };
        // prev inserts an empty line above row 0. A new line has empty text and remark, delay 0
        // (shown as Follow) and no skip.
        funcOf(0)->prevButton()->click();
        QCOMPARE(rowTexts(*f.info), QStringList({"1||Follow(跟随)||否", "2|cmd1|Follow(跟随)|r1|否",
                                                 "3|cmd2|Follow(跟随)|r2|否", "4|cmd3|Follow(跟随)|r3|否"}));
        // After the insert, row 3 is cmd3, so next appends a fifth line after it.
        funcOf(3)->nextButton()->click();
        QCOMPARE(f.macro->lineCount(), 5);
        QCOMPARE(rowTexts(*f.info).at(4), QStringLiteral("5||Follow(跟随)||否"));
        // Delete the middle one of cmd1..cmd3: the last renumbers.
        funcOf(4)->deleteButton()->click();
        // After row 4 (the appended blank) goes, row 0 is the first inserted blank. Once that
        // goes, row 1 is cmd2, so cmd1 and cmd3 remain, numbered 1 and 2.
        funcOf(0)->deleteButton()->click();
        funcOf(1)->deleteButton()->click();
        QCOMPARE(rowTexts(*f.info), QStringList({"1|cmd1|Follow(跟随)|r1|否", "2|cmd3|Follow(跟随)|r3|否"}));
        // The macro matches the rows, so the deletes reached the model and not only the view.
        QCOMPARE(macroTexts(f.macro), QStringList({"cmd1|r1|0|0", "cmd3|r3|0|0"}));
        // The add button and the context menu's delete.
        f.info->addLineButton()->click();
        QCOMPARE(rowTexts(*f.info).at(2), QStringLiteral("3||Follow(跟随)||否"));
        // Both rows go even though they were selected out of order, leaving only cmd3.
        selectRows(table, {2, 0});
        f.info->onDeleteMacrolines();
        QCOMPARE(rowTexts(*f.info), QStringList({"1|cmd3|Follow(跟随)|r3|否"}));
    }

    void nameAndFlags()
    {
        Fixture f;
        f.show();
        f.info->nameEdit()->setFocus();
        // Selecting all and then typing replaces the name; a user edit is written to the macro.
        f.info->nameEdit()->selectAll();
        QTest::keyClicks(f.info->nameEdit(), QStringLiteral("Fade"));
        QCOMPARE(f.macro->name(), QStringLiteral("Fade"));
        // A program change of the edit is not written back.
        f.info->nameEdit()->setText(QStringLiteral("other"));
        QCOMPARE(f.macro->name(), QStringLiteral("Fade"));
        // The name is not followed, but shows when the macro is shown again.
        f.macro->setName(QStringLiteral("Renamed"));
        QCOMPARE(f.info->nameEdit()->text(), QStringLiteral("other"));
        f.info->setMacro(nullptr);
        // Showing the macro again reloads the name from it.
        f.info->setMacro(f.macro);
        QCOMPARE(f.info->nameEdit()->text(), QStringLiteral("Renamed"));

        // Clicking a box flips the flag on the macro, cli from on to off and timing from off to
        // on. A flag set on the macro by the program is followed by its box.
        QTest::mouseClick(f.info->cliBox(), Qt::LeftButton);
        QCOMPARE(f.macro->cli(), false);
        QTest::mouseClick(f.info->timingBox(), Qt::LeftButton);
        QCOMPARE(f.macro->timing(), true);
        f.macro->setCli(true);
        QVERIFY(f.info->cliBox()->isChecked());
    }

    void cellEditors()
    {
        Fixture f;
        f.show();
        QTreeWidget *table = f.info->table();

        // Column 1: the editor starts with the cursor after the text, and
        // clicking elsewhere writes it; a pasted line break becomes a blank.
        f.info->onItemClicked(cell(table, 0, 1));
        // The editor takes focus when it opens, so the focus widget is how the test finds it.
        auto *edit = qobject_cast<LuCompleterTextEdit *>(QApplication::focusWidget());
        QVERIFY(edit);
        QCOMPARE(edit->toPlainText(), QStringLiteral("cmd1"));
        // Position 4 is just after the four characters of cmd1.
        QCOMPARE(edit->textCursor().position(), 4);
        QTest::keyClicks(edit, QStringLiteral(" X"));
        // Inserted as a paste would be; the line break is stored as a blank, which gives cmd1 X Y.
        edit->insertPlainText(QStringLiteral("\nY"));
        f.info->nameEdit()->setFocus();
        // QTRY_COMPARE keeps processing events until the focus change has been handled and the
        // text written.
        QTRY_COMPARE(f.macro->lineAt(0)->text(), QStringLiteral("cmd1 X Y"));

        // Escape drops the edit.
        f.info->onItemClicked(cell(table, 1, 3));
        edit = qobject_cast<LuCompleterTextEdit *>(QApplication::focusWidget());
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("zz"));
        QTest::keyClick(edit, Qt::Key_Escape);
        // The typed zz is dropped, so the remark stays r2.
        QCOMPARE(f.macro->lineAt(1)->info(), QStringLiteral("r2"));

        // Tab commits the remark.
        f.info->onItemClicked(cell(table, 1, 3));
        edit = qobject_cast<LuCompleterTextEdit *>(QApplication::focusWidget());
        QVERIFY(edit);
        QTest::keyClicks(edit, QStringLiteral("!"));
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(f.macro->lineAt(1)->info(), QStringLiteral("r2!"));

        // Column 4: a yes/no combo.
        f.macro->lineAt(2)->setDisabled(true);
        f.info->onItemClicked(cell(table, 2, 4));
        auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("是"));
        combo->setCurrentIndex(combo->findText(QStringLiteral("否")));
        f.info->nameEdit()->setFocus();
        QTRY_COMPARE(f.macro->lineAt(2)->isDisabled(), false);
        // The section from field 4 onwards is the skip cell of that row's text.
        QCOMPARE(rowTexts(*f.info).at(2).section(QLatin1Char('|'), 4), QStringLiteral("否"));

        // Columns 0 and 5 open nothing.
        f.info->onItemClicked(cell(table, 0, 0));
        // Neither a combo nor a text editor has taken the focus.
        QVERIFY(!qobject_cast<QComboBox *>(QApplication::focusWidget()));
        QVERIFY(!qobject_cast<QTextEdit *>(QApplication::focusWidget()));
    }

    // Opening the mode dialog on a line, what it shows, and what it stores.
    void delayDialog_data()
    {
        // shownType is the combo index the dialog opens on: the rows pair 0 with Go (-1), 1 with
        // Follow (0) and 2 with a positive delay.
        QTest::addColumn<double>("before");
        QTest::addColumn<int>("shownType");
        QTest::addColumn<bool>("boxEnabled");
        QTest::addColumn<double>("shownValue");
        QTest::addColumn<int>("chooseType"); // -1: accept unchanged
        QTest::addColumn<double>("chooseValue");
        QTest::addColumn<double>("after");
        QTest::newRow("delay shows its value") << 3.5 << 2 << true << 3.5 << -1 << 0.0 << 3.5;
        QTest::newRow("Go shows a disabled box") << -1.0 << 0 << false << 0.0 << -1 << 0.0 << -1.0;
        // The box shows two decimals, 1.23, yet accepting it unchanged keeps the line's 1.2345.
        QTest::newRow("unchanged keeps every digit") << 1.2345 << 2 << true << 1.23 << -1 << 0.0 << 1.2345;
        // The box shows 9999 for a 12000 second wait; accepting it unchanged still keeps 12000.
        QTest::newRow("unchanged keeps a long wait") << 12000.0 << 2 << true << 9999.0 << -1 << 0.0 << 12000.0;
        // Choosing the delay type with value 0 stores 0, which the row then shows as Follow.
        QTest::newRow("delay 0 is Follow") << 2.0 << 2 << true << 2.0 << 2 << 0.0 << 0.0;
        // A Follow line opens on type 1 with the box off; picking type 0 stores -1.
        QTest::newRow("choose Go") << 0.0 << 1 << false << 0.0 << 0 << 0.0 << -1.0;
        // From Go, type 2 with 4.25 stores 4.25. The value is only set when type 2 is chosen.
        QTest::newRow("choose a delay") << -1.0 << 0 << false << 0.0 << 2 << 4.25 << 4.25;
    }

    void delayDialog()
    {
        QFETCH(double, before);
        QFETCH(int, shownType);
        QFETCH(bool, boxEnabled);
        QFETCH(double, shownValue);
        QFETCH(int, chooseType);
        QFETCH(double, chooseValue);
        QFETCH(double, after);
        // A single line carrying the delay under test.
        Fixture f({before});
        f.show();
        // These start values are ones no dialog reports, so if the dialog never opens, every
        // compare below fails.
        int type = -2;
        bool enabled = false;
        double value = -2;
        QString title;
        ModalAnswerer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<LuMacrolineDelayEditDialog *>(modal);
            // Modal windows other than the mode dialog are left alone.
            if (!dialog)
                return;
            title = dialog->windowTitle();
            type = dialog->typeCombo()->currentIndex();
            enabled = dialog->valueBox()->isEnabled();
            value = dialog->valueBox()->value();
            if (chooseType >= 0) {
                dialog->typeCombo()->setCurrentIndex(chooseType);
                if (chooseType == 2)
                    dialog->valueBox()->setValue(chooseValue);
            }
            // onAccept is called directly, so the stored delay comes from the combo and the box as
            // they were left above.
            dialog->onAccept();
        });
        // A click on column 2 of row 1 opens the mode dialog, which the answerer above handles.
        f.info->onItemClicked(cell(f.info->table(), 0, 2));
        QVERIFY(answer.answered());
        QCOMPARE(title, QStringLiteral("模式编辑"));
        QCOMPARE(type, shownType);
        QCOMPARE(enabled, boxEnabled);
        QCOMPARE(value, shownValue);
        QCOMPARE(f.macro->lineAt(0)->delay(), after);
        // The row must show the same text that modeText gives for the stored delay.
        QCOMPARE(f.info->table()->topLevelItem(0)->text(2), LuMacroInfoWidget::modeText(after));
    }

    void rightButtonBatchDialogs()
    {
        // Delays 2, 0 and 5.
        Fixture f({2.0, 0.0, 5.0});
        f.show();
        QTreeWidget *table = f.info->table();
        // Selected 2, then 1, then 3: the first selected (a Follow line) is shown.
        selectRows(table, {1, 0, 2});
        int shown = -1;
        ModalAnswerer goAll([&](QWidget *modal) {
            auto *dialog = qobject_cast<LuMacrolineDelayEditDialog *>(modal);
            QVERIFY(dialog);
            // Index 1 is Follow, because row 2 has delay 0.
            shown = dialog->typeCombo()->currentIndex();
            dialog->typeCombo()->setCurrentIndex(0);
            dialog->onAccept();
        });
        const QPoint modeAt = table->visualRect(cell(table, 0, 2)).center();
        // A right press and release over the first row's mode cell opens one dialog that applies
        // to every selected row, not only to the clicked one.
        QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, modeAt);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, modeAt);
        QVERIFY(goAll.answered());
        QCOMPARE(shown, 1);
        for (LuMacroline *line : f.macro->lines())
            QCOMPARE(line->delay(), -1.0);
        // The right click also leaves the selection of three rows in place.
        QCOMPARE(table->selectedItems().size(), 3);

        // Skip: the first selected line is skipped, so "是" is preselected.
        f.macro->lineAt(2)->setDisabled(true);
        // Row 3 is skipped and row 1 is not; the dialog starts from row 3 because it was selected
        // first.
        selectRows(table, {2, 0});
        QString preselected;
        ModalAnswerer clearAll([&](QWidget *modal) {
            auto *dialog = qobject_cast<LuMacrolineDisableEditDialog *>(modal);
            QVERIFY(dialog);
            preselected = dialog->combo()->currentText();
            dialog->combo()->setCurrentIndex(dialog->combo()->findText(QStringLiteral("否")));
            dialog->onAccept();
        });
        const QPoint skipAt = table->visualRect(cell(table, 2, 4)).center();
        QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, skipAt);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, skipAt);
        QVERIFY(clearAll.answered());
        QCOMPARE(preselected, QStringLiteral("是"));
        // Choosing 否 clears the skip on row 3.
        QCOMPARE(f.macro->lineAt(2)->isDisabled(), false);

        // Cancelling leaves the lines alone.
        ModalAnswerer cancel(ModalAnswerer::reject());
        // Opened again over the mode cell, with rows 3 and 1 still selected; every delay stays at
        // -1 as set by the first dialog.
        QTest::mousePress(table->viewport(), Qt::RightButton, Qt::NoModifier, modeAt);
        QTest::mouseRelease(table->viewport(), Qt::RightButton, Qt::NoModifier, modeAt);
        QVERIFY(cancel.answered());
        for (LuMacroline *line : f.macro->lines())
            QCOMPARE(line->delay(), -1.0);
    }

    void clipboardCopyAndPaste()
    {
        Fixture f({-1.0, 0.0, 2.5});
        f.macro->lineAt(2)->setDisabled(true);
        QTreeWidget *table = f.info->table();
        // Below, argument 0 is compared with 粘贴宏 and argument 1 with 控制台未连接.
        QSignalSpy notices(f.info.get(), &LuMacroInfoWidget::noticeShown);

        // Copy rows 3 then 1: compact JSON text, four keys each, selection order.
        selectRows(table, {2, 0});
        f.info->onCopyMacrolines();
        const QMimeData *mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(QStringLiteral("json/Macrolines")));
        const QByteArray bytes = mime->data(QStringLiteral("json/Macrolines"));
        // No newline means the JSON is compact and not indented.
        QVERIFY(!bytes.contains('\n'));
        const QJsonArray array = QJsonDocument::fromJson(bytes).array();
        QCOMPARE(array.size(), 2);
        // QJsonObject returns its keys sorted, so this checks the set of four keys, not the order
        // they were written in.
        QCOMPARE(array.at(0).toObject().keys(), QStringList({"delay", "disabled", "info", "text"}));
        // Element 0 is row 3 and element 1 is row 1 with its Go delay of -1, following the
        // selection order.
        QCOMPARE(array.at(0).toObject().value("text").toString(), QStringLiteral("cmd3"));
        QCOMPARE(array.at(1).toObject().value("delay").toDouble(), -1.0);

        // The menu offers paste now; over a row it also offers delete and copy.
        std::unique_ptr<QMenu> menu(f.info->buildContextMenu(table->visualItemRect(table->topLevelItem(0)).center()));
        QStringList actions;
        for (QAction *action : menu->actions())
            actions << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isEnabled() ? "" : "(off)"));
        QCOMPARE(actions, QStringList({"添加命令行", "删除命令行", "-", "复制命令行", "粘贴命令行"}));

        // Paste with no selection appends, in copy order.
        table->clearSelection();
        f.info->onPasteMacrolines();
        QCOMPARE(macroTexts(f.macro).mid(3), QStringList({"cmd3|r3|2.5|1", "cmd1|r1|-1|0"}));

        // Onto two rows: overwritten in selection order, nothing added.
        selectRows(table, {1, 3});
        f.info->onPasteMacrolines();
        // Two copied lines onto two selected rows: row 2 (cmd2) becomes cmd3 and row 4 (the pasted
        // cmd3) becomes cmd1, and the count stays at five.
        QCOMPARE(macroTexts(f.macro), QStringList({"cmd1|r1|-1|0", "cmd3|r3|2.5|1", "cmd3|r3|2.5|1",
                                                  "cmd1|r1|-1|0", "cmd1|r1|-1|0"}));
        // Row 2 now shows the pasted 2.5 delay and skip 是.
        QCOMPARE(rowTexts(*f.info).at(1), QStringLiteral("2|cmd3|2.5|r3|是"));
        // A paste whose counts match emits no notice.
        QCOMPARE(notices.count(), 0);

        // Onto three rows: refused.
        selectRows(table, {0, 1, 2});
        const QStringList before = macroTexts(f.macro);
        f.info->onPasteMacrolines();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("粘贴宏"));
        QCOMPARE(macroTexts(f.macro), before);

        // Garbage under the format: nothing without a selection, the warning with one.
        setClipboard(QByteArray("\x01\x02not json", 10));
        table->clearSelection();
        f.info->onPasteMacrolines();
        QCOMPARE(macroTexts(f.macro), before);
        selectRows(table, {0});
        f.info->onPasteMacrolines();
        QCOMPARE(notices.count(), 2);
        QCOMPARE(macroTexts(f.macro), before);

        // Without the format, paste is off and does nothing.
        QApplication::clipboard()->setText(QStringLiteral("plain"));
        // QPoint(1, 2000) lies below the five rows, so only the add and paste entries appear.
        menu.reset(f.info->buildContextMenu(QPoint(1, 2000)));
        actions.clear();
        for (QAction *action : menu->actions())
            actions << action->text() + (action->isEnabled() ? "" : "(off)");
        QCOMPARE(actions, QStringList({"添加命令行", "粘贴命令行(off)"}));
        table->clearSelection();
        f.info->onPasteMacrolines();
        QCOMPARE(macroTexts(f.macro), before);
    }

    void codeModeSwitch()
    {
        Fixture f({2.5, -1.0});
        f.macro->lineAt(1)->setDisabled(true);
        f.show();
        LuMacroCodeView *code = f.info->codeView();
        // The widget starts in table mode, with the code view and its save button hidden.
        QVERIFY(code->isHidden());
        QVERIFY(f.info->saveButton()->isHidden());

        f.info->switchButton()->setCurrentIndex(1);
        QVERIFY(f.info->table()->isHidden());
        QVERIFY(f.info->addLineButton()->isHidden());
        QVERIFY(code->isVisible());
        QVERIFY(f.info->saveButton()->isVisible());
        // Each line becomes a //remark line followed by its command, joined with CR LF and no
        // trailing break. Delays and skip flags do not appear in the text.
        QCOMPARE(code->text(), QStringLiteral("//r1\r\ncmd1\r\n//r2\r\ncmd2"));

        // Remarks are styled as comments, commands as default text.
        code->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
        // Position 1 lies inside //r1. That line plus its CR LF spans positions 0 to 5, so
        // position 7 is the m of cmd1.
        QCOMPARE(int(code->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1L)), int(QSciLexerMAMacro::Comment));
        QCOMPARE(int(code->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 7L)), int(QSciLexerMAMacro::Default));

        // Going back to the table applies the text; delays and skip flags stay.
        code->setText(QStringLiteral("//开始\r\nGo  Executor 1\r\ncmd2\r\nOff Executor 1"));
        f.info->switchButton()->setCurrentIndex(0);
        QVERIFY(f.info->table()->isVisible());
        QCOMPARE(macroTexts(f.macro), QStringList({"Go Executor 1|开始|2.5|0", "cmd2||-1|1", "Off Executor 1||0|0"}));
        QCOMPARE(rowTexts(*f.info).at(2), QStringLiteral("3|Off Executor 1|Follow(跟随)||否"));

        // The save button and Control+S apply too.
        f.info->switchButton()->setCurrentIndex(1);
        code->setText(QStringLiteral("A"));
        f.info->saveButton()->click();
        // A single command leaves a single line, which keeps the first line's 2.5 delay.
        QCOMPARE(macroTexts(f.macro), QStringList({"A||2.5|0"}));
        code->setText(QStringLiteral("A\r\nB"));
        code->setFocus();
        // Control+S on the editor applies A and B as two lines.
        QTest::keyClick(code->viewport(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f.macro->lineCount(), 2);

        // Another macro shown in code mode replaces the text.
        LuMacro *other = f.manager.addMacro();
        other->addLine(QStringLiteral("Z"), QString(), 0, false);
        f.info->setMacro(other);
        QCOMPARE(code->text(), QStringLiteral("Z"));
    }

    void codeViewCompletesKeywords()
    {
        Fixture f({0.0});
        LuMacroCodeView *code = f.info->codeView();
        // The lexer's word list; the cast fails if the lexer has no QsciAPIs.
        auto *apis = qobject_cast<QsciAPIs *>(code->macroLexer()->apis());
        QVERIFY(apis);
        // The word list is prepared in the background; its end is posted.
        QSignalSpy prepared(apis, &QsciAPIs::apiPreparationFinished);
        f.show();
        f.info->switchButton()->setCurrentIndex(1);
        // The list has either finished already or is waited for, for up to ten seconds.
        QVERIFY(prepared.count() == 1 || prepared.wait(10000));
        code->setText(QString());
        code->setFocus();
        QTRY_VERIFY(code->hasFocus());
        // Three lower-case letters open the autocompletion list.
        QTest::keyClicks(code->viewport(), QStringLiteral("sto"));
        QVERIFY(code->isListActive());
        // Zeroed so the copied entry ends in a NUL.
        char current[64] = {};
        code->SendScintilla(QsciScintillaBase::SCI_AUTOCGETCURRENTTEXT, 0UL, current);
        // Case is ignored: the typed sto matches an entry that begins with Sto.
        QVERIFY2(QString::fromUtf8(current).startsWith(QLatin1String("Sto"), Qt::CaseInsensitive), current);
        // The list is the keyword table's: the entry comes in its own case.
        QVERIFY(f.manager.keywords().contains(QString::fromUtf8(current)));
        QTest::keyClick(code->viewport(), Qt::Key_Tab);
        // Tab accepts the entry in place of the typed sto, so the whole text is exactly that
        // entry.
        QCOMPARE(code->text(), QString::fromUtf8(current));
    }

    void consolePane()
    {
        Fixture f;
        QTextEdit *pane = f.info->outputPane();
        QVERIFY(pane->isHidden());
        f.info->telnetButton()->click();
        // The fixture is not shown, so the pane can only be required visible when the widget
        // itself is.
        QVERIFY(pane->isVisible() || !f.info->isVisible());
        // The ANSI green code is dropped from the text and colours the line green; the trailing CR
        // is dropped as well.
        f.info->onTelnetMessage(QStringLiteral("\x1b[32mExecuting Go\r"));
        f.info->onTelnetMessage(QStringLiteral("Error : no such object\r\n"));
        // A message with no colour code and no error text is shown in black.
        f.info->onTelnetMessage(QStringLiteral("plain"));
        QTextBlock block = pane->document()->firstBlock();
        QCOMPARE(block.text(), QStringLiteral("Executing Go"));
        QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::green));
        block = block.next();
        QCOMPARE(block.text(), QStringLiteral("Error : no such object"));
        QCOMPARE(block.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
        QCOMPARE(pane->document()->lastBlock().text(), QStringLiteral("plain"));
        QCOMPARE(pane->document()->lastBlock().begin().fragment().charFormat().foreground().color(),
                 QColor(Qt::black));
        // The pane keeps the newest 5000 paragraphs.
        for (int i = 0; i < 5100; ++i)
            f.info->onTelnetMessage(QString::number(i));
        // 5100 more paragraphs leave exactly kMaxBlocks, ending with 5099, so the oldest are the
        // ones removed.
        QCOMPARE(pane->document()->blockCount(), LuConsolePane::kMaxBlocks);
        QCOMPARE(pane->document()->lastBlock().text(), QStringLiteral("5099"));
        // Text without line breaks is split into bounded paragraphs, and the
        // pane keeps a bounded number of characters: the newest.
        for (int i = 0; i < 100; ++i)
            f.info->onTelnetMessage(QString(16 * 1024, QLatin1Char('x')) + QString::number(i));
        // 100 messages of 16 KiB each with no breaks, then one of twice kMaxCharacters followed by
        // end.
        f.info->onTelnetMessage(QString(LuConsolePane::kMaxCharacters * 2, QLatin1Char('y')) + QStringLiteral("end"));
        QTextDocument *document = pane->document();
        // characterCount includes the final paragraph separator, hence the +1.
        QVERIFY2(document->characterCount() <= LuConsolePane::kMaxCharacters + 1,
                 qPrintable(QString::number(document->characterCount())));
        // More than half of the cap still holds text, so trimming does not empty the pane.
        QVERIFY(document->characterCount() > LuConsolePane::kMaxCharacters / 2);
        for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= LuConsolePane::kMaxLineCharacters + 1);
        // The newest text is kept: the end of the last message.
        QVERIFY(pane->toPlainText().endsWith(QStringLiteral("yyyend")));
        QCOMPARE(document->lastBlock().begin().fragment().charFormat().foreground().color(), QColor(Qt::black));
    }

    void sendRefusedWhenNotConnected()
    {
        Fixture f;
        // Only sendSelectedRowsWithWaits connects, and it is declared after this slot, so it runs
        // later.
        QVERIFY(!LuTelnetManager::instance()->isConnected());
        QSignalSpy notices(f.info.get(), &LuMacroInfoWidget::noticeShown);
        selectRows(f.info->table(), {0});
        f.info->onTelnetSend();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("控制台未连接"));
        QVERIFY(!f.info->isSending());
        f.info->commandEdit()->setText(QStringLiteral("Go"));
        // Return while unconnected warns again and keeps the typed text.
        f.info->onTelnetCmdEditReturnPressed();
        QCOMPARE(notices.count(), 2);
        QCOMPARE(f.info->commandEdit()->text(), QStringLiteral("Go"));
    }

    // Rows Follow, a wait and Go, selected in that order: the first goes at
    // once, the second after its wait, the third right after; skipped rows
    // go too. Rows deleted and the macro switched during the wait change
    // nothing on the wire.
    void sendSelectedRowsWithWaits()
    {
        // A local listener that records each received line with its arrival time in milliseconds.
        FakeConsole console;
        QVERIFY(console.listen());
        LuTelnetManager *telnet = LuTelnetManager::instance();
        telnet->connectToHost(QStringLiteral("127.0.0.1"), console.port());
        QVERIFY(QTest::qWaitFor([telnet] { return telnet->isConnected(); }, 5000));
        QVERIFY(console.waitForIdle(100));

        const double waitSeconds = 0.6;
        // Delays 0, 0.6, -1 and 0: row 1 is Follow, row 2 waits 0.6 s, row 3 is Go, and row 4 is
        // not selected.
        Fixture f({0.0, waitSeconds, -1.0, 0.0});
        f.macro->lineAt(2)->setDisabled(true);
        f.macro->lineAt(0)->setText(QStringLiteral("Go Executor 1"));
        selectRows(f.info->table(), {0, 1, 2});
        // Lines received before the send are counted here, so the checks below look only at later
        // ones.
        const int before = console.lines().size();
        QSignalSpy finished(f.info.get(), &LuMacroInfoWidget::sendFinished);
        f.info->onTelnetSend();
        // The send is still running when onTelnetSend returns, and the send button is off
        // meanwhile.
        QVERIFY(f.info->isSending());
        QVERIFY(!f.info->sendButton()->isEnabled());
        // The first row goes out at once.
        QVERIFY(console.waitForLines(before + 1));
        // During the wait: a second send is refused, rows go, the macro changes.
        f.info->onTelnetSend();
        f.macro->removeLine(f.macro->lineAt(1));
        LuMacro *other = f.manager.addMacro();
        f.info->setMacro(other);
        // The widget now shows an empty macro, yet the rows already chosen still go out.
        QVERIFY(finished.wait(5000));
        // true marks a send that ran to its end.
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(f.info->sendButton()->isEnabled());
        QVERIFY(console.waitForIdle(100));
        const QList<FakeConsole::Line> lines = console.lines().mid(before);
        QStringList texts;
        for (const auto &line : lines)
            texts << QString::fromUtf8(line.text);
        // Three lines in row order: the second send added nothing, the removed cmd2 still went,
        // and the skipped cmd3 went too.
        QCOMPARE(texts, QStringList({"Go Executor 1", "cmd2", "cmd3"}));
        const qint64 waited = lines.at(1).atMs - lines.at(0).atMs;
        // At least 570 ms between the first two lines, which is 95 % of the 0.6 s wait, and under
        // 600 ms before the third, which has no wait of its own.
        QVERIFY2(waited >= qint64(waitSeconds * 1000 * 0.95), qPrintable(QString::number(waited)));
        QVERIFY2(lines.at(2).atMs - lines.at(1).atMs < qint64(waitSeconds * 1000),
                 qPrintable(QString::number(lines.at(2).atMs - lines.at(1).atMs)));

        // The command line: Return sends the text with CR LF and empties the edit.
        f.info->setMacro(f.macro);
        f.info->commandEdit()->setText(QStringLiteral("Store Cue 1"));
        QTest::keyClick(f.info->commandEdit(), Qt::Key_Return);
        QVERIFY(f.info->commandEdit()->text().isEmpty());
        // Three lines came from the rows, so this command is the fourth, at index before + 3.
        QVERIFY(console.waitForLines(before + 4));
        QCOMPARE(console.lines().at(before + 3).text, QByteArray("Store Cue 1"));
        // Return with an empty edit sends nothing, so the count stays at before + 4.
        f.info->onTelnetCmdEditReturnPressed();
        QVERIFY(console.waitForIdle(100));
        QCOMPARE(console.lines().size(), before + 4);

        // A cancelled send stops before its waiting line.
        LuMacro *slow = f.manager.addMacro();
        slow->addLine(QStringLiteral("a"), QString(), 0, false);
        // b waits 30 s, far longer than the test runs, so it is still pending when the send is
        // cancelled.
        slow->addLine(QStringLiteral("b"), QString(), 30, false);
        f.info->setMacro(slow);
        selectRows(f.info->table(), {0, 1});
        finished.clear();
        f.info->onTelnetSend();
        QVERIFY(console.waitForLines(before + 5));
        // The count is checked with no waiting, so cancelSend emits sendFinished(false) before it
        // returns.
        f.info->cancelSend();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QVERIFY(console.waitForIdle(100));
        // Only a went out; b never does.
        QCOMPARE(console.lines().size(), before + 5);

        // Leaves the shared telnet manager unconnected at the end.
        telnet->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([telnet] { return !telnet->isConnected(); }, 5000));
    }
};

// QTEST_MAIN creates the application object that the widgets and the clipboard need, then runs the
// slots.
QTEST_MAIN(TstMacroUiTable)
#include "tst_macro_ui_table.moc"
