// How the main window's bars give way on a narrow screen (a small laptop, a scaled screen, a
// large font): the status panes wrap onto a second row rather than widen the window, and the
// status dialog bar scrolls sideways rather than cut off its lists.
#pragma once

#include <QScrollArea>
#include <QWidget>
#include <vector>

namespace vesk {

// Panes side by side in their order, each at least as wide as its size hint; the stretching ones
// share what a row has to spare. Where one row is too narrow they wrap onto more rows: the
// narrowest width asked for holds them in two.
class PaneRows : public QWidget {
 public:
  explicit PaneRows(QWidget* parent = nullptr) : QWidget(parent) {}
  void add(QWidget* pane, bool stretch);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // The rows the panes take at `width`.
  int rows_at(int width) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The panes' rows at `width`: the index of the first pane of each.
  std::vector<std::size_t> row_starts(int width) const;
  int row_height() const;
  void arrange();
  struct Pane {
    QWidget* widget;
    bool stretch;
  };
  std::vector<Pane> panes_;
  static constexpr int kSpacing = 2;
};

// A bar of a fixed height that scrolls sideways when the window is narrower than the bar; the
// scroll bar adds to its height only while it shows.
class SidewaysScroll : public QScrollArea {
 public:
  SidewaysScroll(QWidget* bar, QWidget* parent);
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit_height();
};

}  // namespace vesk
