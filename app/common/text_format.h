#pragma once

#include <QString>

// Texts that the grids, the dialogs and the reports write alike, so a figure never reads one way
// on screen and another on paper.

// A stored percentage as the grids and the dialogs show it: "0.15", "2", "-1.5".
QString PercentText(double percent);
