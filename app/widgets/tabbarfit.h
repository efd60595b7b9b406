#pragma once

class QTabWidget;

// Keeps every tab of the tab widget in view without scroll arrows. Where the
// titles with the style's own side padding are wider than the tab widget,
// the padding is narrowed first (down to a few pixels), then the titles' font
// is made smaller (down to four fifths), and as a last resort the titles are
// elided with the full title as the tab's tool tip. Titles that fit keep the
// style's own look. Follows the tab widget's width.
void fitTabsToWidth(QTabWidget *tabs);
