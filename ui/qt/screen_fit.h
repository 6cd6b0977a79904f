// Windows that fit the screen they open on: its available area (the desktop's panels left
// out), less the frame the window manager puts round each window. The main window opens as
// large as that room allows; a dialog taller or wider than the room gets its fields in a
// scrolling area (its OK and Cancel stay in view) and is placed inside the room.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

class QDialog;
class QWidget;

namespace vesk {

// The frame round a top-level window: that of a window already shown when the window manager
// has told it, else none (a screen without a window manager draws no frame).
QMargins screen_frame_margins(const QWidget* near);
// The room a window's client area has on the screen `near` is on: the available area less the
// frame.
QRect screen_room(const QWidget* near);

// Shows `window` as large as the room allows, up to `comfortable`; where the room is smaller,
// maximised, so that the window manager gives it its work area less the frame.
void screen_show_main_window(QWidget* window, QSize comfortable);

// Makes the dialog (not shown yet) fit the room: what does not fit scrolls.
void screen_fit_dialog(QDialog* dialog);

// Moves (and shrinks) a shown dialog whose frame, now known, would reach past the screen's
// available area.
void screen_keep_frame_inside(QDialog* dialog);

// Installed on the application: every dialog is fitted as it is first shown.
class ScreenFitFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace vesk
