#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Where a top-level window goes so that it lies, frame and all, inside the
// screen area left free by panels: given its client rectangle, the frame
// margins the window manager adds and that free area, the client rectangle
// moved in where the frame sticks out, and made smaller only where the
// screen is too small for it.
QRect fitClientToScreen(const QRect &client, const QMargins &frame, const QRect &available);

// Keeps a shown top-level window inside its screen's free area: now, each
// time it is shown, and whenever the frame around it changes (the window
// manager's frame is known only after the window was framed). A window the
// user moves later is left where it is; maximised and full-screen windows are
// left alone.
void keepFrameOnScreen(QWidget *window);
