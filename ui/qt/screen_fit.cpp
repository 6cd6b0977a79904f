#include "ui/qt/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace vesk {

namespace {

QScreen* screen_of(const QWidget* near) {
  if (near != nullptr && near->window()->screen() != nullptr) return near->window()->screen();
  return QGuiApplication::primaryScreen();
}

// The dialog's laid-out fields go into a scrolling area; a button box at the foot of its
// layout stays below it, always in view.
void scroll_fields(QDialog* dialog) {
  QLayout* fields = dialog->layout();
  if (fields == nullptr) return;
  QDialogButtonBox* buttons = nullptr;
  for (int i = 0; i < fields->count(); ++i)
    if (auto* b = qobject_cast<QDialogButtonBox*>(fields->itemAt(i)->widget())) buttons = b;
  auto* content = new QWidget;
  content->setLayout(fields);  // takes the layout off the dialog with every widget in it
  if (buttons != nullptr) fields->removeWidget(buttons);
  auto* scroll = new QScrollArea(dialog);
  scroll->setObjectName("screen_fit_scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(scroll, 1);
  if (buttons != nullptr) {
    auto* foot = new QHBoxLayout;
    const QMargins m = fields->contentsMargins();
    foot->setContentsMargins(m.left(), 0, m.right(), m.bottom());
    foot->addWidget(buttons);
    column->addLayout(foot);
  }
}

}  // namespace

QMargins screen_frame_margins(const QWidget* near) {
  // A dialog's frame is not known before it is shown; the main window's is, and the window
  // manager frames its dialogs alike.
  QMargins widest;
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (const QWidget* w : windows) {
    if (!w->isVisible() || w->windowHandle() == nullptr) continue;
    const QMargins m = w->windowHandle()->frameMargins();
    if (m.top() > widest.top()) widest = m;
  }
  if (near != nullptr && near->windowHandle() != nullptr && near->isVisible()) {
    const QMargins own = near->windowHandle()->frameMargins();
    if (!own.isNull()) return own;
  }
  return widest;
}

QRect screen_room(const QWidget* near) {
  const QScreen* s = screen_of(near);
  const QRect available = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  return available.marginsRemoved(screen_frame_margins(near));
}

void screen_show_main_window(QWidget* window, QSize comfortable) {
  const QScreen* s = screen_of(window);
  const QRect available = s != nullptr ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  // The frame is not known before the window is shown: a room with space to spare for any
  // frame takes the comfortable size, a smaller one the whole work area.
  constexpr int kFrameAllowance = 64;
  if (available.width() >= comfortable.width() + kFrameAllowance &&
      available.height() >= comfortable.height() + kFrameAllowance) {
    window->resize(comfortable);
    window->show();
    return;
  }
  window->resize(available.size());
  window->showMaximized();
}

void screen_fit_dialog(QDialog* dialog) {
  if (dialog->property("screen_fitted").toBool()) return;
  dialog->setProperty("screen_fitted", true);
  const QRect room = screen_room(dialog->parentWidget() != nullptr ? dialog->parentWidget() : dialog);
  if (room.isEmpty()) return;
  QSize need = dialog->size().expandedTo(dialog->minimumSizeHint());
  if (need.width() <= room.width() && need.height() <= room.height()) return;
  // The file and print choosers and the message boxes lay themselves out anew at any size.
  const bool own_layout = qobject_cast<QMessageBox*>(dialog) == nullptr && qobject_cast<QFileDialog*>(dialog) == nullptr &&
                          dialog->layout() != nullptr && dialog->minimumSizeHint().width() > 0;
  if (own_layout &&
      (dialog->minimumSizeHint().width() > room.width() || dialog->minimumSizeHint().height() > room.height())) {
    const QSize whole = dialog->sizeHint();
    scroll_fields(dialog);
    dialog->layout()->activate();  // the dialog's minimum size becomes the new layout's
    // As large as the fields want, with room for the scroll bars, within the room.
    const int bar = dialog->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    need = whole + QSize(bar + 2, bar + 2);
  }
  const QSize size = need.boundedTo(room.size());
  // Centred over the window that opened it, inside the room.
  const QWidget* parent = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
  const QPoint centre = parent != nullptr && parent->isVisible() ? parent->geometry().center() : room.center();
  QRect placed(QPoint(0, 0), size);
  placed.moveCenter(centre);
  placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - size.width() + 1)));
  placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - size.height() + 1)));
  dialog->setGeometry(placed);
}

void screen_keep_frame_inside(QDialog* dialog) {
  const QWindow* window = dialog->windowHandle();
  if (window == nullptr || window->frameMargins().isNull()) return;
  dialog->setProperty("screen_frame_pending", false);
  const QScreen* s = screen_of(dialog);
  if (s == nullptr) return;
  const QRect available = s->availableGeometry();
  const QMargins m = window->frameMargins();
  const QRect room = available.marginsRemoved(m);
  QRect client = dialog->geometry();
  if (room.contains(client)) return;
  client.setSize(client.size().boundedTo(room.size()).expandedTo(dialog->minimumSize()));
  client.moveLeft(std::clamp(client.left(), room.left(), std::max(room.left(), room.right() - client.width() + 1)));
  client.moveTop(std::clamp(client.top(), room.top(), std::max(room.top(), room.bottom() - client.height() + 1)));
  dialog->setGeometry(client);
}

bool ScreenFitFilter::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && watched->isWidgetType()) {
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog != nullptr && dialog->isWindow()) {
      if (type == QEvent::Show && !dialog->property("screen_fitted").toBool()) {
        screen_fit_dialog(dialog);
        dialog->setProperty("screen_frame_pending", true);
      } else if (type != QEvent::Show && dialog->property("screen_frame_pending").toBool()) {
        // Once the window manager has framed the dialog, the frame too lies on the screen.
        screen_keep_frame_inside(dialog);
      }
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace vesk
