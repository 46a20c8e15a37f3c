// What every test program includes, precompiled once for them all: QtCore and the test
// framework's core. qtest.h itself stays out: it picks its helpers by the Qt modules a test
// links (QT_GUI_LIB, QT_WIDGETS_LIB, QT_NETWORK_LIB), which differ from test to test.
#pragma once
#include <QtCore/QtCore>
#include <QtTest/qsignalspy.h>
#include <QtTest/qtestcase.h>
