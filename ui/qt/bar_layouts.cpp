/*
 * Lays out the status panes in rows that wrap at the widget's width, and keeps a
 * sideways-scrolling bar at a height that includes its scroll bar only while that scroll bar is
 * needed. PaneRows finds its row breaks from each pane's size hint alone. It lays the panes out
 * only from resizeEvent: arrange() fixes the widget's height to the row count and gives each row's
 * spare width to its stretching panes. SidewaysScroll works out its fixed height once when it is
 * built and again on every resize, from the bar's minimum height and minimum size hint.
 */
#include "ui/qt/bar_layouts.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace vesk {

// ---- status panes ----

void PaneRows::add(QWidget* pane, bool stretch) {
  // The pane becomes a child of this widget, so arrange() can place it with setGeometry.
  // updateGeometry makes the parent layout ask again for the changed size hints.
  pane->setParent(this);
  panes_.push_back({pane, stretch});
  updateGeometry();
}

// Every row gets the tallest pane's hint height, whichever row that pane lands on. With no panes
// this is 0.
int PaneRows::row_height() const {
  int h = 0;
  for (const Pane& p : panes_) h = std::max(h, p.widget->sizeHint().height());
  return h;
}

std::vector<std::size_t> PaneRows::row_starts(int width) const {
  // There is always at least one row, even with no panes.
  std::vector<std::size_t> starts = {0};
  int used = 0;
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    const int w = panes_[i].widget->sizeHint().width();
    // A pane opens a new row only when the current row already holds something. A pane wider than
    // `width` therefore sits alone on its own row and no empty row is made. For example, at width
    // 100 with panes 60, 30 and 50: 60+2+30 = 92 fits, and 92+2+50 does not, so the starts are {0,
    // 2}.
    if (used > 0 && used + kSpacing + w > width) {
      starts.push_back(i);
      used = w;
    } else {
      used += (used > 0 ? kSpacing : 0) + w;
    }
  }
  return starts;
}

int PaneRows::rows_at(int width) const { return static_cast<int>(row_starts(width).size()); }

QSize PaneRows::sizeHint() const {
  int w = 0;
  // This is the single-row width. With widths 60, 30 and 50 it is 60+2+30+2+50 = 144.
  for (const Pane& p : panes_) w += (w > 0 ? kSpacing : 0) + p.widget->sizeHint().width();
  return {w, row_height()};
}

QSize PaneRows::minimumSizeHint() const {
  // The split into two rows whose wider row is narrowest: at that width no more than two rows.
  std::vector<int> widths;
  for (const Pane& p : panes_) widths.push_back(p.widget->sizeHint().width());
  // Each pane is counted with a trailing kSpacing, so one kSpacing is taken off the wider side.
  // With 60, 30 and 50, k=1 gives max(62, 84)-2 = 82 and k=2 gives max(94, 52)-2 = 92. The answer
  // is 82, and row_starts at 82 gives two rows. With one pane the loop does not run, and the
  // answer is that pane's width.
  int best = sizeHint().width();
  for (std::size_t k = 1; k < widths.size(); ++k) {
    int first = 0, second = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) (i < k ? first : second) += widths[i] + kSpacing;
    best = std::min(best, std::max(first, second) - kSpacing);
  }
  return {best, row_height()};
}

void PaneRows::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void PaneRows::arrange() {
  const std::vector<std::size_t> starts = row_starts(width());
  const int row_h = row_height();
  const int rows = static_cast<int>(starts.size());
  // For example, 2 rows of height 20 need 2*20 + 1*2 = 42.
  const int height_needed = rows * row_h + (rows - 1) * kSpacing;
  // The status bar grows or shrinks by a row.
  if (height() != height_needed) setFixedHeight(height_needed);
  for (int r = 0; r < rows; ++r) {
    const std::size_t from = starts[static_cast<std::size_t>(r)];
    const std::size_t to = r + 1 < rows ? starts[static_cast<std::size_t>(r) + 1] : panes_.size();
    int used = 0, stretching = 0;
    for (std::size_t i = from; i < to; ++i) {
      used += (i > from ? kSpacing : 0) + panes_[i].widget->sizeHint().width();
      stretching += panes_[i].stretch ? 1 : 0;
    }
    // When the row is wider than the widget, nothing is spare and the panes keep their hint
    // widths.
    int spare = std::max(0, width() - used);
    int x = 0;
    for (std::size_t i = from; i < to; ++i) {
      int w = panes_[i].widget->sizeHint().width();
      if (panes_[i].stretch && stretching > 0) {
        // Each stretching pane takes an even share of what is still left, so the later panes
        // absorb the remainder and the row ends exactly at the right edge. For example, 7 spare
        // pixels over 2 panes gives 3, then 4.
        const int share = spare / stretching;
        w += share;
        spare -= share;
        --stretching;
      }
      panes_[i].widget->setGeometry(x, r * (row_h + kSpacing), w, row_h);
      x += w + kSpacing;
    }
  }
}

// ---- a bar that scrolls sideways ----

SidewaysScroll::SidewaysScroll(QWidget* bar, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // When the viewport is wider than the bar, the bar is widened to fill it. When it is narrower,
  // the bar keeps its minimum width and scrolls.
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The height is never taken from the layout: fit_height alone sets it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setWidget(bar);
  fit_height();
}

QSize SidewaysScroll::sizeHint() const { return {widget()->sizeHint().width(), height()}; }

void SidewaysScroll::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  fit_height();
}

void SidewaysScroll::fit_height() {
  const QWidget* bar = widget();
  // Qt's setFixedHeight also sets minimumHeight, so a bar that fixes its own height, as
  // PaneRows::arrange does, is measured by that fixed height rather than by its hint.
  const int bar_height = bar->minimumHeight() > 0 ? bar->minimumHeight() : bar->sizeHint().height();
  // Scrolling starts below the bar's minimum size hint width, not its full size hint. For a
  // PaneRows bar that is the two-row width, so the bar wraps before it scrolls.
  const bool scrolls = width() < bar->minimumSizeHint().width();
  const int needed = bar_height + (scrolls ? horizontalScrollBar()->sizeHint().height() : 0);
  if (height() != needed) setFixedHeight(needed);
}

}  // namespace vesk
