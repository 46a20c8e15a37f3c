#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Windows open whole on small screens and large scale factors: at every show that the program
// asks for, a window taller or wider than its screen's work area is cut down to it and
// centred there, and a window that fits is moved, when it hangs over an edge, until it lies
// inside. What cannot shrink below its minimum size is left to the window's own layout
// (a grid that takes the space, a form that scrolls), so the minimum sizes must fit too.
void KeepOnScreen(QWidget *window);

// What KeepOnScreen does at a show, done now.
void FitToWorkArea(QWidget *window);

// The screen area a window may cover: the available geometry of the screen it opens on (its
// parent's, or its own).
QRect WorkAreaOf(const QWidget *window);

// The frame the window system draws round the window: the real one once the window has been
// shown, else the style's title bar and borders, so that the first opening leaves room for
// them too.
QMargins FrameMarginsOf(const QWidget *window);
