#pragma once

#include "testchart/core/drawtestchart.h"

#include <QImage>

// The chart renderer as it stood before rendering moved off the GUI thread
// and dense grids lost their labels, kept whole and unchanged as the measure
// the renderer is compared with pixel by pixel. Not used by the program.
QImage referenceTestChart(const TestChartSettings &settings);
