#pragma once

#include <QWidget>

// Fills a page whose subsystem has not been delivered yet with one centred
// notice, so the tab is visibly empty rather than looking broken.
void fillPlaceholderPage(QWidget *page);
