// The main window's bars: the tuning display, the status dialog bar and the data bar.
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/data_bar.h"
#include "ui/qt/dialog_widgets.h"
#include "ui/qt/main_frame.h"

namespace vesk {

namespace {

// Builds an opaque QColor from the display's RGB triple.
QColor qcolour(TuneRgb c) { return QColor(c.r, c.g, c.b); }

// A list `rows` rows tall: no row shows cut in half at its foot (the rest are scrolled to).
QListWidget* make_list(const QStringList& items, int rows, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->addItems(items);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setFixedWidth(56);
  // Every row is taken to be as tall as row 0. For example, 5 rows of 16 px with a 1 px frame give
  // 5 × 16 + 2 = 82 px.
  list->setFixedHeight(rows * list->sizeHintForRow(0) + 2 * list->frameWidth());
  return list;
}

}  // namespace

// ---- tuning display ----

TuningDisplay::TuningDisplay(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The fixed size means picture coordinates can be laid out for a known area.
  setFixedSize(200, 60);
}

void TuningDisplay::show_picture(const TunePicture& picture) {
  picture_ = picture;
  // Stores a copy and schedules a repaint; the drawing happens in paintEvent.
  update();
}

void TuningDisplay::paintEvent(QPaintEvent* event) {
  // The frame is drawn first. Everything after is translated to the contents origin and clipped to
  // it, so picture coordinates start at 0,0 inside the frame.
  QFrame::paintEvent(event);
  QPainter p(this);
  const QRect area = contentsRect();
  p.translate(area.topLeft());
  p.setClipRect(0, 0, area.width(), area.height());
  // While transmitting, only the banner is drawn and the stored picture is skipped.
  if (picture_.transmitting) {
    p.fillRect(0, 0, area.width(), area.height(), Qt::black);
    p.setPen(qcolour(kTuneRed));
    // The baseline sits a third of the way down plus the ascent, so the text's top lands at one
    // third.
    p.drawText(area.width() / 4, area.height() / 3 + p.fontMetrics().ascent(), "TRANSMITTING");
    return;
  }
  if (picture_.filled) p.fillRect(0, 0, area.width(), area.height(), qcolour(picture_.fill));
  for (const TuneRect& r : picture_.rects)
    p.fillRect(QRect(QPoint(r.x0, r.y0), QPoint(r.x1, r.y1)), qcolour(r.colour));
  // A line needs at least two points; each segment joins neighbouring points.
  if (picture_.line.size() > 1) {
    p.setPen(QPen(qcolour(picture_.pen), 1));
    for (std::size_t i = 1; i < picture_.line.size(); ++i)
      p.drawLine(picture_.line[i - 1].x, picture_.line[i - 1].y, picture_.line[i].x, picture_.line[i].y);
  }
}

// ---- status dialog bar ----

StatusDialogBar::StatusDialogBar(QWidget* parent) : QWidget(parent) {
  // Laid out to fit a screen 1024 px wide: the texts that change have statics of a fixed width,
  // so the bar never widens the window.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  // The letters are stacked one per line to form a narrow vertical caption.
  auto* tune_label = new QLabel("T\nU\nN\nE", this);
  row->addWidget(tune_label);
  tuning = new TuningDisplay(this);
  row->addWidget(tuning);

  auto* choice = new QVBoxLayout;
  tones = new QRadioButton("Tones", this);
  sync = new QRadioButton("Sync", this);
  auto* off = new QRadioButton("OFF", this);
  // OFF is disabled, so the operator can choose only Tones or Sync; Sync starts checked.
  off->setEnabled(false);
  sync->setChecked(true);
  choice->addWidget(tones);
  choice->addWidget(sync);
  choice->addWidget(off);
  row->addLayout(choice);

  // The order of these calls sets the left-to-right order of the groups.
  add_modem_box(row);
  add_scan_info(row);
  add_switches(row);
  add_lists(row);

  command = new QLineEdit(kFrameDoCmdText, this);
  // Refuses any lower-case ASCII letter; every other character passes.
  command->setValidator(new QRegularExpressionValidator(QRegularExpression("[^a-z]*"), command));
  do_cmd = new QPushButton("DO CMD", this);
  // The command field and DO CMD start hidden, but they already hold their place in the row.
  command->hide();
  do_cmd->hide();
  row->addWidget(command);
  row->addWidget(do_cmd);
  row->addStretch(1);
  // The fixed height matches the list heights set in add_lists.
  setFixedHeight(96);
}

void StatusDialogBar::add_modem_box(QHBoxLayout* row) {
  auto* modem = new QFrame(this);
  modem->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* modem_grid = new QGridLayout(modem);
  modem_grid->setContentsMargins(4, 2, 4, 2);
  modem_grid->setVerticalSpacing(0);
  // The caption spans both columns, above the two status lines.
  modem_grid->addWidget(new QLabel("MIL-STD-188-110A\nSerial Modem", modem), 0, 0, 1, 2);
  modem_tx = new QLabel(modem);
  modem_rx = new QLabel(modem);
  rx_error = new QLabel(modem);
  // Fixed widths stop changing texts from resizing the box.
  modem_tx->setFixedWidth(120);
  modem_rx->setFixedWidth(120);
  rx_error->setFixedWidth(60);
  modem_grid->addWidget(modem_tx, 1, 0, 1, 2);
  modem_grid->addWidget(modem_rx, 2, 0, 1, 2);
  modem_grid->addWidget(new QLabel("RX Error", modem), 3, 0);
  modem_grid->addWidget(rx_error, 3, 1);
  row->addWidget(modem);
}

void StatusDialogBar::add_scan_info(QHBoxLayout* row) {
  auto* info = new QVBoxLayout;
  info->setSpacing(0);
  recorder = new QLabel(this);
  // The recorder and transfer lines start hidden; they keep their slots in the column.
  recorder->hide();
  scan_group = new QLabel(this);
  ale_mode = new QLabel("NEITHER", this);
  // A label of up to 39 characters is shortened to the room it has (whole in its tool tip).
  scan_group->setFixedWidth(130);
  ale_mode->setFixedWidth(130);
  info->addWidget(new QLabel("Scan Group", this));
  info->addWidget(scan_group);
  info->addWidget(new QLabel("ALE Mode", this));
  info->addWidget(ale_mode);
  info->addWidget(recorder);
  transfer = new QLabel(this);
  transfer->setFixedWidth(130);
  transfer->hide();
  info->addWidget(transfer);
  row->addLayout(info);
}

void StatusDialogBar::add_switches(QHBoxLayout* row) {
  auto* switches = new QGridLayout;
  switches->setSpacing(3);
  auto make_switch = [this](const char* text) {
    auto* b = new QPushButton(text, this);
    // Each switch is checkable; show_switches sets its state from the option, and RESOURCES is a
    // plain button.
    b->setCheckable(true);
    return b;
  };
  aqc_ale = make_switch("AQC-ALE");
  sounding = make_switch("SOUNDING");
  aqc_burst = make_switch("AQC-BURST");
  linked_twx = make_switch("Linked TWX");
  resources = new QPushButton("RESOURCES", this);
  switches->addWidget(aqc_ale, 0, 0);
  switches->addWidget(sounding, 0, 1);
  switches->addWidget(aqc_burst, 1, 0);
  switches->addWidget(linked_twx, 1, 1);
  // RESOURCES spans both columns under the four switches.
  switches->addWidget(resources, 2, 0, 1, 2);
  row->addLayout(switches);
}

void StatusDialogBar::add_lists(QHBoxLayout* row) {
  auto add_list = [this, row](const char* label, QListWidget* list) {
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(new QLabel(label, this));
    column->addWidget(list);
    row->addLayout(column);
  };
  // Five rows under their captions, six for the macros: the bar's height.
  twa = make_list({"0", "60", "120", "180", "240", "300"}, 5, this);
  sclc = make_list({"0", "4", "8", "12", "16", "20"}, 5, this);
  add_list("TWA", twa);
  add_list("SCLC", sclc);
  QStringList macro_names;
  // Builds kFrameMacros names, MACRO1 upward.
  for (int i = 1; i <= kFrameMacros; ++i) macro_names << QString("MACRO%1").arg(i);
  macros = make_list(macro_names, 6, this);
  // Wider than the 56 px make_list sets, so the macro names fit.
  macros->setFixedWidth(86);
  row->addWidget(macros);
}

void StatusDialogBar::show_scan_group(const std::string& label) {
  const QString text = QString::fromLatin1(label.c_str());
  // Elided to the label's current width, the fixed 130 px, with the full text kept in the tool
  // tip.
  scan_group->setText(scan_group->fontMetrics().elidedText(text, Qt::ElideRight, scan_group->width()));
  scan_group->setToolTip(text);
}

// ---- data bar ----

DataBar::DataBar(QWidget* parent) : QWidget(parent) {
  // Two rows: the address and how to send, then the text and the buttons; narrow enough for a
  // laptop's screen with a large font.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(2);
  auto* top = new QHBoxLayout;
  auto* bottom = new QHBoxLayout;
  rows->addLayout(top);
  rows->addLayout(bottom);
  auto* address_label = new QLabel("ADDRESS", this);
  auto* text_label = new QLabel("MSG/CLI", this);
  // Both captions take the wider one's width, so the address and text fields start at the same x.
  const int label_width = std::max(address_label->sizeHint().width(), text_label->sizeHint().width());
  address_label->setMinimumWidth(label_width);
  text_label->setMinimumWidth(label_width);
  top->addWidget(address_label);
  address = upper_edit(kDataBarAddressMax, this);
  address->setMaximumWidth(150);
  top->addWidget(address);
  // The group is exclusive, so at most one mode is checked; none is checked when the bar is built.
  auto* modes = new QButtonGroup(this);
  for (auto [button, label] : {std::pair{&amd, "AMD"}, {&dtm, "DTM"}, {&dbm, "DBM"}, {&tnc, "TNC"}, {&fs1052, "FS1052"}}) {
    *button = new QRadioButton(label, this);
    modes->addButton(*button);
    top->addWidget(*button);
  }
  brd_fec = new QCheckBox("BRD/FEC", this);
  mmi_cli = new QCheckBox("MMI CLI", this);
  top->addWidget(brd_fec);
  top->addWidget(mmi_cli);
  top->addStretch(1);
  bottom->addWidget(text_label);
  text = new QLineEdit(this);
  // The edit accepts one character more than kDataBarTransferMax.
  text->setMaxLength(static_cast<int>(kDataBarTransferMax) + 1);
  // Stretch 1 gives the text field the bottom row's spare width.
  bottom->addWidget(text, 1);
  enter = new QPushButton("ENTER", this);
  send_rpt = new QPushButton("SEND RPT", this);
  // ENTER and SEND RPT start hidden, though build_data_bar connects them.
  enter->hide();
  send_rpt->hide();
  reset_modem = new QPushButton("RESET MODEM", this);
  clear_msg = new QPushButton("CLEAR MSG", this);
  reuse_last = new QPushButton("REUSE LAST", this);
  mils_brd = new QPushButton("MILS BRD", this);
  for (QPushButton* b : {reset_modem, clear_msg, reuse_last, mils_brd}) bottom->addWidget(b);
}

}  // namespace vesk
