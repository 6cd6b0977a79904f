/*
 * Builds the manual radio control panel and the two small dialogs it uses. CRadioControlPanelDlg
 * keeps its state in panel, which the keypad, step, mode and control buttons hand to panel_*
 * functions. Every button made by add_button calls refresh afterwards to redraw the mode and entry
 * displays from panel. The constructor only lays out the three columns; OnInitDialog runs after it
 * to start the panel, set the volume slider and the default step, and fit the columns to the
 * screen. CGotoChannelDlg stays open while goto_channel_ok refuses the channel, and CAreYouSureDlg
 * confirms saving a channel.
 */
#include "ui/qt/radio_panel.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "db/options.h"
#include "radio/dispatch.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "ui/call_dialogs.h"
#include "ui/frame_actions.h"
#include "ui/message_dialogs.h"
#include "ui/qt/dialog_widgets.h"
#include "ui/qt/screen_fit.h"

namespace vesk {

namespace {
QString q(const std::string& s) { return QString::fromLatin1(s.c_str()); }
}  // namespace

CRadioControlPanelDlg::CRadioControlPanelDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Manual Radio Asset Control Panel");
  setModal(true);
  // panel's record is blanked before any button can act on it.
  panel.record = panel_blank_record();
  auto* top = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  top->addLayout(left);
  mode_display = new QLabel(this);
  entry_display = new QLabel(this);
  // Both displays are fixed-height sunken panels, the mode display above the entry display.
  for (QLabel* l : {mode_display, entry_display}) {
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumWidth(160);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    left->addWidget(l);
  }
  add_keypad(left);
  add_steps(left);
  middle = new QVBoxLayout;
  top->addLayout(middle);
  add_modes(middle);
  right = new QVBoxLayout;
  top->addLayout(right);
  add_controls(right);
}

void CRadioControlPanelDlg::fit_columns() {
  auto* top = static_cast<QHBoxLayout*>(layout());
  // The three columns side by side where the screen has the room; else the controls go under
  // the modes, so that every button is in view without scrolling sideways.
  const bool wrapped = middle->indexOf(right) >= 0;
  if (wrapped) {
    middle->removeItem(right);
    top->addLayout(right);
  }
  // activate makes sizeHint reflect the current arrangement before it is compared with the
  // screen's room.
  top->activate();
  // When the three columns are wider than screen_room allows, the controls move under the modes in
  // the middle column.
  if (top->sizeHint().width() > screen_room(this).width()) {
    top->removeItem(right);
    middle->addLayout(right);
    top->activate();
  }
  // Resizes the dialog to the arrangement chosen.
  adjustSize();
}

void CRadioControlPanelDlg::add_button(QGridLayout* grid, const char* face, int r, int c, std::function<void()> act) {
  auto* b = new QPushButton(face, this);
  // Enter closes the panel as QUIT does: a button clicked before does not take it.
  b->setAutoDefault(false);
  grid->addWidget(b, r, c);
  // Each click runs the action and then redraws the displays, so every button made here keeps them
  // current.
  connect(b, &QPushButton::clicked, this, [this, act] {
    act();
    refresh();
  });
  // Kept by face without ampersands: "&UP" is stored as "UP".
  buttons[QString(face).remove('&').toStdString()] = b;
}

void CRadioControlPanelDlg::add_keypad(QVBoxLayout* left) {
  auto* keypad = new QGridLayout;
  const char* keys = "789456123*0";
  for (int i = 0; i < 11; ++i) {
    const char k = keys[i];
    // Three keys per row from "789456123*0": 7 8 9 in row 0, 4 5 6 in row 1, 1 2 3 in row 2, then
    // * at (3, 0) and 0 at (3, 1), leaving (3, 2) for CLR.
    add_button(keypad, i == 9 ? "*" : std::string(1, k).c_str(), i / 3, i % 3, [this, k] { panel_key(panel, k); });
  }
  add_button(keypad, "CLR", 3, 2, [this] { panel_clear(panel); });
  add_button(keypad, "DEL", 4, 0, [this] { panel_delete(panel); });
  // ENT, Khz and Mhz enter the typed number with a multiplier of 1, 1000 or 1000000.
  add_button(keypad, "ENT", 4, 1, [this] { panel_enter(panel, 1); });
  add_button(keypad, "Khz", 4, 2, [this] { panel_enter(panel, 1000); });
  add_button(keypad, "Mhz", 5, 0, [this] { panel_enter(panel, 1000000); });
  add_button(keypad, "&UP", 5, 1, [this] { panel_up(panel); });
  add_button(keypad, "&DOWN", 5, 2, [this] { panel_down(panel); });
  left->addLayout(keypad);
}

void CRadioControlPanelDlg::add_steps(QVBoxLayout* left) {
  auto* step_box = new QGroupBox(" F STEP", this);
  auto* step_grid = new QGridLayout(step_box);
  const std::pair<const char*, int> step_rows[] = {{"1 Hz", 1},        {"10 Hz", 10},       {"100 Hz", 100},
                                                   {"1 KHz", 1000},    {"10 Khz", 10000},   {"100 Khz", 100000},
                                                   {"1 Mhz", 1000000}, {"10 Mhz", 10000000}};
  int i = 0;
  // Eight steps in rows of four, 1 Hz to 1 KHz in row 0 and 10 Khz to 10 Mhz in row 1; steps maps
  // each value in Hz to its button for OnInitDialog.
  for (auto [face, hz] : step_rows) {
    auto* b = new QRadioButton(face, step_box);
    step_grid->addWidget(b, i / 4, i % 4);
    ++i;
    steps[hz] = b;
    const int step = hz;
    // A step click only sets panel.step and, unlike add_button, does not call refresh.
    connect(b, &QRadioButton::clicked, this, [this, step] { panel.step = step; });
  }
  left->addWidget(step_box);
}

void CRadioControlPanelDlg::add_modes(QVBoxLayout* middle) {
  auto* mode_box = new QGroupBox("OPERATING MODE", this);
  auto* mode_grid = new QGridLayout(mode_box);
  const std::pair<const char*, PanelMode> modes[] = {
      {"LSB", PanelMode::Lsb},   {"USB", PanelMode::Usb},     {"CW", PanelMode::Cw},      {"FM", PanelMode::Fm},
      {"AM/SAM", PanelMode::AmSam}, {"CW-R", PanelMode::CwR}, {"PKT-U", PanelMode::PktU}, {"DIG-U", PanelMode::DigU},
      {"DIG-L", PanelMode::DigL}, {"AM-N", PanelMode::AmN},   {"CW-N", PanelMode::CwN},   {"FM-N/W", PanelMode::FmNW},
      {"F/PSK", PanelMode::FPsk}, {"ISB", PanelMode::Isb}};
  int i = 0;
  // Fourteen modes in rows of four; the last row holds F/PSK and ISB.
  for (auto [face, mode] : modes) {
    const PanelMode m = mode;
    add_button(mode_grid, face, i / 4, i % 4, [this, m] { panel_mode(panel, m); });
    ++i;
  }
  middle->addWidget(mode_box);
}

void CRadioControlPanelDlg::add_controls(QVBoxLayout* right) {
  auto* scan_box = new QGroupBox("SCANNING/CHANNEL SELECTION", this);
  auto* scan_grid = new QGridLayout(scan_box);
  add_button(scan_grid, "&START", 0, 0, [this] { panel_start_scan(panel); });
  add_button(scan_grid, "S&TOP", 0, 1, [] { panel_stop_scan(); });
  add_button(scan_grid, "PAUSE", 0, 2, [] { panel_stop_scan(); });
  add_button(scan_grid, "U&P CH", 1, 0, [] { panel_channel_step(true); });
  add_button(scan_grid, "D&N CH", 1, 1, [] { panel_channel_step(false); });
  right->addWidget(scan_box);
  auto* other = new QGridLayout;
  add_button(other, "MUTE", 0, 0, [] { panel_mute(); });
  // The channel is saved only if the confirmation is accepted, and the confirmation frees itself
  // on close; add_button's refresh runs as the box opens, not after the save.
  add_button(other, "SAVE CHANNEL", 0, 1, [this] {
    auto* sure = new CAreYouSureDlg(this);
    sure->setAttribute(Qt::WA_DeleteOnClose);
    connect(sure, &QDialog::accepted, this, [this] { panel_save_channel(panel); });
    sure->open();
  });
  command = new QLineEdit(kFrameDoCmdText, this);
  command->setValidator(new UpperValidator(nullptr, command));
  other->addWidget(command, 1, 0);
  add_button(other, "DO CMD", 1, 1, [this] { do_command(); });
  // Enter in the field sends its line (elsewhere Enter closes the panel, as QUIT does).
  command->installEventFilter(this);
  right->addLayout(other);
  rx_vol = new QGroupBox("RX VOL", this);
  auto* vol = new QVBoxLayout(rx_vol);
  slider = new QSlider(Qt::Vertical, rx_vol);
  slider->setMinimumHeight(80);  // a handle's travel, also with the controls under the modes
  vol->addWidget(slider);
  right->addWidget(rx_vol);
  // Each slider move goes to panel_slider with the radio type and model read again at that moment.
  connect(slider, &QSlider::valueChanged, this,
          [](int position) { panel_slider(db_get_radio_type(), kenwood_model(), position); });
  auto* quit = new QPushButton("QUIT", this);
  // QUIT is the default button, so Enter anywhere but the command field accepts and closes the
  // panel.
  quit->setDefault(true);
  connect(quit, &QPushButton::clicked, this, &QDialog::accept);
  right->addWidget(quit);
}

void CRadioControlPanelDlg::do_command() {
  // Sends the line, then resets the field to kFrameDoCmdText for the next command.
  frame_do_cmd(command->text().toLatin1().toStdString());
  command->setText(kFrameDoCmdText);
}

bool CRadioControlPanelDlg::eventFilter(QObject* watched, QEvent* event) {
  // Only Enter or Return pressed in the command field is taken; every other event goes on to
  // QDialog.
  if (watched == command && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      do_command();
      refresh();
      return true;  // taken here: the default button (QUIT) does not get it
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CRadioControlPanelDlg::OnInitDialog() {
  // panel_start runs before refresh, so the first redraw shows the started panel.
  panel_start(panel);
  command->setText(kFrameDoCmdText);
  const int max = panel_slider_max(db_get_radio_type(), kenwood_model());
  // The RX VOL box is shown only when the radio type and model give a slider range above 0.
  rx_vol->setVisible(max > 0);
  if (max > 0) {
    // Signals are blocked so that setting the range and value does not send a level back through
    // panel_slider.
    const QSignalBlocker quiet(slider);
    slider->setRange(0, max);
    // The slider runs opposite to the stored AF level: with max 255 and a level of 55 it sits at
    // 200.
    slider->setValue(max - radio_load_af_level());
  }
  // setChecked does not emit clicked, so this marks 1 KHz without assigning panel.step.
  steps[1000]->setChecked(true);
  refresh();
  // Fitting comes last, once the slider box's visibility and the display texts set the final
  // sizes.
  fit_columns();
}

void CRadioControlPanelDlg::ShowChannel(const ChannelRecord* channel) {
  // Loads the channel into panel and redraws the displays from it.
  panel_show_channel(panel, channel);
  refresh();
}

void CRadioControlPanelDlg::refresh() {
  // The two displays show panel's mode text and entry through Latin-1.
  mode_display->setText(q(panel.mode_text));
  entry_display->setText(q(panel.entry));
}

CGotoChannelDlg::CGotoChannelDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Goto Channel");
  setModal(true);
  auto* column = new QVBoxLayout(this);
  channel = upper_combo(order_channels(), kDialogChannelTextMax, this);
  channel->setMinimumWidth(300);
  // Opens with no channel text, so the user types or picks one.
  channel->setCurrentText("");
  auto* row = new QFormLayout;
  row->addRow("Channel", channel);
  column->addLayout(row);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Wired to this class's accept so OK goes through goto_channel_ok.
  connect(buttons, &QDialogButtonBox::accepted, this, &CGotoChannelDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

void CGotoChannelDlg::accept() {
  bool closes = true;
  // goto_channel_ok may clear closes; the dialog then stays open with the focus back on the
  // channel.
  goto_channel_ok(channel->currentText().toLatin1().toStdString(), &closes);
  if (!closes) {
    channel->setFocus();
    return;
  }
  QDialog::accept();
}

// A plain OK/Cancel question; the panel saves the channel only on accepted.
CAreYouSureDlg::CAreYouSureDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Are you sure !");
  setModal(true);
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel("Save the tuned frequency as a new channel?", this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

}  // namespace vesk
