/*
 * Builds the MIL-STD-188-141A options dialog on ConfigDialog from the OptionsView that
 * options_open returns, and turns the widgets back into an OptionsView at OK. Construction runs
 * add_switches, add_parameters, add_types and add_port_buttons in that order, which is also the
 * Tab order. The switches step hands add_types the "+" box, which it places beside the frequency
 * offset. The checks and numbers vectors keep the row order of option_checks and option_numbers,
 * so view() rebuilds the lists index for index. At OK, check_at_ok applies only while editable is
 * set and moves the focus to a named field that options_ok rejects.
 */
#include "ui/qt/options_dialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>
#include <filesystem>

#include "db/options.h"
#include "platform/shell.h"
#include "platform/station.h"
#include "ui/frame_actions.h"
#include "ui/qt/dialog_widgets.h"

namespace vesk {

namespace {

// Latin-1 in both directions, matching the std::string values the options code works with.
QString q(const std::string& s) { return QString::fromLatin1(s.c_str()); }
std::string str(const QComboBox* c) { return c->currentText().toLatin1().toStdString(); }

// An editable combo whose typed text is never added as an item, capped at max_length and without
// completion; it opens on text even when text is not one of the items.
QComboBox* combo(const std::vector<std::string>& items, int max_length, const std::string& text, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& i : items) c->addItem(q(i));
  c->lineEdit()->setMaxLength(max_length);
  no_completion(c);
  c->setCurrentText(q(text));
  return c;
}

// An information box shown without blocking and deleted when it is closed.
void box(QWidget* parent, const char* text, const char* caption) {
  auto* b = new QMessageBox(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
  b->setAttribute(Qt::WA_DeleteOnClose);
  b->open();
}

// The switches and the numbers stand in columns of eleven.
constexpr int kOptionRows = 11;

}  // namespace

CMil141OptionsDlg::CMil141OptionsDlg(QWidget* parent) : ConfigDialog("MIL-STD-188-141A Options", parent) {
  const OptionsView v = options_open();
  // Laid out for a screen of 1024 x 768: the switches above the numbers, each in rows of eleven,
  // the lists, the message of the day and the release switches beside both.
  auto* body = new QGridLayout;
  // Inserted at index 0 so the grid stands above whatever the base's column already holds.
  column->insertLayout(0, body);
  // The switches, with those of the Release Resources command in a group of their own.
  auto* switches = new QGroupBox("Enable/Disable", this);
  auto* release = new QGroupBox("Release Resources", this);
  QCheckBox* offset_added = add_switches(v, switches, release);
  body->addWidget(switches, 0, 0);
  // Parameters go under the switches in column 0, while the right-hand column spans both rows.
  body->addWidget(add_parameters(v), 1, 0);

  auto* right = new QVBoxLayout;
  body->addLayout(right, 0, 1, 2, 1);
  add_types(v, right, offset_added);
  motd = new QLineEdit(q(v.motd), this);
  motd->setMaxLength(91);  // the check at OK refuses more than 90 with a warning
  right->addWidget(new QLabel("MOTD", this));
  right->addWidget(motd);
  add_port_buttons(right);
  right->addWidget(release);
  right->addStretch(1);
  add_buttons();
  // OK runs check_at_ok, whose outcome the base acts on.
  ok = [this] { return check_at_ok(); };
}

QCheckBox* CMil141OptionsDlg::add_switches(const OptionsView& v, QGroupBox* switches, QGroupBox* release) {
  auto* switch_grid = new QGridLayout(switches);
  auto* release_column = new QVBoxLayout(release);
  const auto& check_rows = option_checks();
  int placed = 0;
  QCheckBox* offset_added = nullptr;  // stands by the frequency offset it adds or subtracts
  // checks receives one box per row of option_checks in row order, including the release switches
  // and the "+" box that stay out of the grid, so checks[i] matches v.checks[i] and view() can
  // rebuild the list.
  for (std::size_t i = 0; i < check_rows.size(); ++i) {
    const std::size_t offset = check_rows[i].offset;
    const bool releases = offset == opt::RELEASE_RADIO1 || offset == opt::RELEASE_ALT_PTT || offset == opt::RELEASE_SOUND;
    const bool emulation = offset == opt::EMULATION_ENABLED;
    // Release boxes are parented to their own group and every other one, "+" included, to the
    // switches group; the emulation switch is relabeled with an E mnemonic so Alt+E reaches it.
    auto* c = new QCheckBox(emulation ? "Radio &Emulation" : check_rows[i].text, releases ? release : switches);
    c->setChecked(v.checks[i]);
    c->setEnabled(check_rows[i].enabled);
    if (releases) {
      release_column->addWidget(c);
    } else if (std::string(check_rows[i].text) == "+") {
      offset_added = c;
    } else {
      // Filled by columns of kOptionRows: the twelfth grid switch (placed 11) lands in row 0 of
      // column 1.
      switch_grid->addWidget(c, placed % kOptionRows, placed / kOptionRows);
      ++placed;
    }
    checks.push_back(c);
  }
  switch_grid->setVerticalSpacing(2);
  return offset_added;
}

QGroupBox* CMil141OptionsDlg::add_parameters(const OptionsView& v) {
  auto* params = new QGroupBox("Parameters", this);
  auto* param_grid = new QGridLayout(params);
  const auto& number_rows = option_numbers();
  for (std::size_t i = 0; i < number_rows.size(); ++i) {
    auto* e = new QLineEdit(q(v.numbers[i]), params);
    // Seven characters at most for every number field, whatever its range.
    e->setMaxLength(7);
    // Wide enough for the field's largest value, whatever room the dialog has.
    fit_text(e, QString::number(number_rows[i].max));
    // The ATU tune level is shown but cannot be edited.
    e->setEnabled(number_rows[i].offset != opt::ATU_TUNE_LEVEL);
    // Each column of numbers takes two grid columns, label then edit. Example: i = 13 gives row 2,
    // the label in column 2 and the edit in column 3.
    const int row = static_cast<int>(i) % kOptionRows, col = static_cast<int>(i) / kOptionRows * 2;
    // The tuner's two pulse lengths carry the line they act on.
    const std::string text = number_rows[i].text;
    const std::string caption = text == "ms DTR" ? "BYPASS ms DTR" : text == "ms RTS" ? "TUNE ms RTS" : text;
    param_grid->addWidget(new QLabel(q(caption), params), row, col);
    param_grid->addWidget(e, row, col + 1);
    numbers.push_back(e);
    // fields belongs to ConfigDialog, which uses it to put the focus on a numbered field; numbers
    // is this class's list for view().
    fields.push_back(e);
  }
  param_grid->setVerticalSpacing(2);
  return params;
}

void CMil141OptionsDlg::add_types(const OptionsView& v, QVBoxLayout* right, QCheckBox* offset_added) {
  auto* rates = new QGroupBox("Scan Rate", this);
  auto* rate_row = new QHBoxLayout(rates);
  const char* rate_names[4] = {"1", "2", "5", "10"};
  for (int i = 0; i < 4; ++i) {
    scan_rates[i] = new QRadioButton(rate_names[i], rates);
    rate_row->addWidget(scan_rates[i]);
  }
  // v.scan_rate indexes the four buttons directly, so it is read as 0 to 3 for the rates 1, 2, 5
  // and 10.
  scan_rates[v.scan_rate]->setChecked(true);
  right->addWidget(rates);
  auto* types = new QFormLayout;
  radio = combo(option_radio_types(), 15, v.radio, this);
  // R2 always shows NONE and is disabled, whatever the view holds.
  radio2 = combo(option_radio_types(), 15, "NONE", this);
  radio2->setEnabled(false);
  atu = combo(option_atu_types(), 15, v.atu, this);
  ant_switch = combo(option_ant_switch_types(), 15, v.ant_switch, this);
  tnc_type = combo(option_tnc_types(), 15, v.tnc_type, this);
  tnc_baud = combo(option_tnc_bauds(), 6, v.tnc_baud, this);
  tnc_handshake = combo(option_tnc_handshakes(), 10, v.tnc_handshake, this);
  tnc_mode = combo(option_tnc_modes(), 5, v.tnc_mode, this);
  freq_offset = combo(option_freq_offsets(), 6, v.freq_offset, this);
  types->addRow("R&1", radio);  // Alt+1 reaches the radio type
  types->addRow("R2", radio2);
  types->addRow("ATU Type", atu);
  types->addRow("ANT Switch Type", ant_switch);
  types->addRow("TNC Type", tnc_type);
  types->addRow("TNC Baud", tnc_baud);
  types->addRow("TNC Handshake", tnc_handshake);
  types->addRow("TNC Radio Mode", tnc_mode);
  auto* offset_row = new QHBoxLayout;
  offset_row->addWidget(freq_offset, 1);
  // The "+" box from add_switches is reparented to the dialog and set beside the offset combo in
  // the Freq. Offset row.
  offset_added->setParent(this);
  offset_row->addWidget(offset_added);
  types->addRow("Freq. Offset Khz.", offset_row);
  right->addLayout(types);
}

void CMil141OptionsDlg::add_port_buttons(QVBoxLayout* right) {
  auto* buttons = new QGridLayout;
  radio1_port = new QPushButton("Radio 1 Comm Port", this);
  radio2_port = new QPushButton("Radio 2 Comm Port", this);
  radio_help = new QPushButton("RADIO HELP", this);
  dll_radio = new QPushButton("DLL-RADIO", this);
  // DLL-RADIO is created and wired but hidden.
  dll_radio->hide();
  buttons->addWidget(radio1_port, 0, 0);
  buttons->addWidget(radio2_port, 0, 1);
  buttons->addWidget(radio_help, 1, 0);
  buttons->addWidget(dll_radio, 1, 1);
  right->addLayout(buttons);
  // Each port dialog opens without blocking and deletes itself when closed.
  connect(radio1_port, &QPushButton::clicked, this, [this] {
    auto* d = new CRadioPortParamsDlg(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
  });
  connect(radio2_port, &QPushButton::clicked, this,
          [this] { box(this, "Radio 2 Com Port Configuration coming....", "Radio 2 Comm Port Configuration"); });
  // RADIO HELP opens the named PDF through the document location frame_help_document gives for the
  // station's directory.
  connect(radio_help, &QPushButton::clicked, this,
          [] { frame_open_document(frame_help_document(station().dir()), "vudadiravudav.pdf"); });
  connect(dll_radio, &QPushButton::clicked, this, [this] {
    auto* d = new CDllRadioFilenameDlg(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->open();
  });
}

ConfigOutcome CMil141OptionsDlg::check_at_ok() {
  // Without editable, OK changes nothing and returns a value-initialized ConfigOutcome.
  if (!editable) return ConfigOutcome{};
  // The whole view goes through options_ok; a failure names the offending field in o.field.
  const ConfigOutcome o = options_ok(view());
  if (!o.ok) {
    // Named fields map to their widgets; any other field value gives nullptr, and the outcome then
    // goes back unchanged for the base to handle.
    QWidget* focus = o.field == kFieldMotd         ? static_cast<QWidget*>(motd)
                     : o.field == kFieldRadio      ? radio
                     : o.field == kFieldTncBaud    ? tnc_baud
                     : o.field == kFieldFreqOffset ? freq_offset
                     : o.field == kFieldAtu ? atu
                     : o.field == kFieldAntSwitch ? ant_switch
                     : o.field == kFieldTncType ? tnc_type
                     : o.field == kFieldTncHandshake ? tnc_handshake
                     : o.field == kFieldTncMode ? tnc_mode
                                                   : nullptr;
    if (focus != nullptr) {
      // The base puts the focus on numbered fields; these are named.
      focus->setFocus();
      // Field -1 keeps the base from moving the focus again, while ok stays false and the warning
      // is kept.
      return ConfigOutcome{false, o.warning, -1};
    }
  }
  return o;
}

// Reads every widget back in construction order, each string through Latin-1.
OptionsView CMil141OptionsDlg::view() const {
  OptionsView v;
  for (QCheckBox* c : checks) v.checks.push_back(c->isChecked());
  // If no scan-rate button is checked, v.scan_rate keeps the value OptionsView starts with.
  for (int i = 0; i < 4; ++i)
    if (scan_rates[i]->isChecked()) v.scan_rate = i;
  for (QLineEdit* e : numbers) v.numbers.push_back(e->text().toLatin1().toStdString());
  v.motd = motd->text().toLatin1().toStdString();
  v.radio = str(radio);
  v.atu = str(atu);
  v.ant_switch = str(ant_switch);
  v.tnc_type = str(tnc_type);
  v.tnc_baud = str(tnc_baud);
  v.tnc_handshake = str(tnc_handshake);
  v.tnc_mode = str(tnc_mode);
  v.freq_offset = str(freq_offset);
  return v;
}

}  // namespace vesk
