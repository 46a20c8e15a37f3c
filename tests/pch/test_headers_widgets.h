// The precompiled headers of the test programs that link the windows: those of every test,
// with QtWidgets and QtGui.
#pragma once
#include "test_headers_core.h"
#include <QtWidgets/QtWidgets>
