#pragma once

#include <QStringList>

class QWidget;

// Finds texts a user cannot read whole on a shown window: the texts of
// labels, buttons, combo box items, item view cells, tab titles, group box
// titles and line edit placeholders that are wider than the room their widget
// gives them, word-wrapped labels and fixed-height text boxes whose lines do
// not fit their height, and tab bars that need scroll arrows. Measures with
// each widget's own font metrics and style, so it works offscreen.
//
// Elided by design (not reported): a widget or item that carries its full
// text as its tool tip, when it cannot simply be made wider: a label, button
// or placeholder with that tool tip, an item in a list view, or a cell of the
// column that stretches to the view's width. The other columns of a tree or
// table are sized by the program and must hold their texts.
//
// One line per cut text: where it is, the text, and the widths.
QStringList cutTexts(QWidget *top);

// cutTexts over every page: each tab widget in the window shows each of its
// tabs in turn (nested tab widgets too, on every page of their parent), and
// what is shown is checked; the current tabs are put back afterwards. Lines
// found on several pages are listed once. Tabs whose page has one of the
// object names in skip are not opened (a web page, say: nothing of ours).
QStringList cutTextsOnEveryTab(QWidget *top, const QStringList &skip = QStringList());

// For the screenshot drivers: writes each line to standard error as
// "cut: <line>"; true when there is none.
bool reportCutTexts(const QStringList &cuts);
