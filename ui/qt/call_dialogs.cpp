/*
 * Builds the call and clear dialogs on OkDialog. Each constructor adds its fields to the dialog's
 * form, sometimes adds the TIS/TWS termination choice, then adds the buttons. Last, it sets `ok`
 * to a lambda that reads the fields' text at OK time and hands it to the matching *_call_ok or
 * *_clear_ok function. The AQC-ALE mode is read once, when a dialog is built, and decides which
 * fields start disabled. CStationsLinkedDlg is a plain read-only QDialog.
 */
#include "ui/qt/call_dialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "db/options.h"
#include "ale/words/ale_word.h"

namespace vesk {

namespace {

// Each call adds a new form layout under the dialog's form. Rows added after a grid or group box
// therefore appear below it, in the order they are built.
QFormLayout* fields(OkDialog* d) {
  auto* f = new QFormLayout;
  d->form->addLayout(f);
  return f;
}

QLineEdit* amd_edit(QWidget* parent) { return amd_field(parent); }

// Records the combo as the dialog's channel_field and keeps it at least 300 pixels wide.
QComboBox* channel_combo(OkDialog* d) {
  QComboBox* c = upper_combo(dialog_channels(), kDialogChannelTextMax, d);
  c->setMinimumWidth(300);
  d->channel_field = c;
  return c;
}

// Letters and digits only: "?" or "@" would make the selective call a global one.
QLineEdit* selector_edit(int max, QWidget* parent) {
  // `max` is 1 for the selective allcall selector and 2 for the selective anycall one.
  return upper_edit(max, parent, [](QChar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Gives one string per combo, in the combos' order, so the *_ok function sees every position (15
// for a group call, 5 for a group clear).
std::vector<std::string> texts(const std::vector<QComboBox*>& combos) {
  std::vector<std::string> out;
  for (QComboBox* c : combos) out.push_back(text_of(c));
  return out;
}

// Tested only while a constructor runs: a mode change after the dialog opens does not re-enable or
// disable its fields.
bool aqc() { return db_get_aqc_mode() == 1; }

}  // namespace

CIndividualCallDlg::CIndividualCallDlg(QWidget* parent) : OkDialog("Individual Call", parent) {
  QFormLayout* f = fields(this);
  // The offered addresses depend on the AQC-ALE mode.
  address = upper_combo(dialog_other_addresses(aqc()), kDialogAddressMax, this);
  // Starts the address empty rather than showing an entry from the list.
  address->setCurrentText("");
  amd = amd_edit(this);
  f->addRow("Address", address);
  f->addRow("AMD Text", amd);
  termination = add_termination(this, Termination::Tis);
  // In AQC-ALE mode the AMD text is off and only the TIS ending can be chosen.
  if (aqc()) {
    amd->setEnabled(false);
    termination.tws->setEnabled(false);
  }
  add_buttons();
  address->setFocus();  // the station is typed first
  // The lambda reads the widgets only when OK is pressed, so it sees what was typed last.
  ok = [this] { return individual_call_ok(text_of(address), text_of(amd), termination.value()); };
}

CNetCallDlg::CNetCallDlg(QWidget* parent) : OkDialog("Net Call", parent) {
  QFormLayout* f = fields(this);
  net = upper_combo(dialog_nets(), kDialogAddressMax, this);
  amd = amd_edit(this);
  f->addRow("Net", net);
  f->addRow("AMD Text", amd);
  termination = add_termination(this, Termination::Tis);
  if (aqc()) {
    amd->setEnabled(false);
    termination.tws->setEnabled(false);
  }
  add_buttons();
  ok = [this] { return net_call_ok(text_of(net), text_of(amd), termination.value()); };
}

CGroupCallDlg::CGroupCallDlg(QWidget* parent) : OkDialog("Group Call", parent) {
  auto* grid = new QGridLayout;
  const std::vector<std::string> others = dialog_other_addresses(false);
  // Fifteen address combos in three rows of five. For example, i = 7 goes to row 7/5 = 1, column
  // 7%5 = 2.
  for (int i = 0; i < 15; ++i) {
    QComboBox* c = upper_combo(others, kDialogAddressMax, this);
    grid->addWidget(c, i / 5, i % 5);
    addresses.push_back(c);
  }
  form->addLayout(grid);
  QFormLayout* f = fields(this);
  amd = amd_edit(this);
  f->addRow("AMD Text", amd);
  termination = add_termination(this, Termination::Tis);
  add_buttons();
  ok = [this] { return group_call_ok(texts(addresses), text_of(amd), termination.value()); };
}

CGlobalAllcallDlg::CGlobalAllcallDlg(QWidget* parent) : OkDialog("Global Allcall", parent) {
  QFormLayout* f = fields(this);
  channel = channel_combo(this);
  f->addRow("Channel", channel);
  auto* box = new QGroupBox("AMD Text", this);
  auto* row = new QVBoxLayout(box);
  amd = amd_edit(box);
  row->addWidget(amd);
  form->addWidget(box);
  termination = add_termination(this, Termination::Tws);
  if (aqc()) {
    // The ending is fixed to TWS in AQC-ALE mode, so OK always places the call.
    amd->setEnabled(false);
    termination.tis->setEnabled(false);
    termination.tws->setEnabled(false);
  }
  add_buttons();
  ok = [this] { return global_allcall_ok(text_of(channel), text_of(amd), termination.value()); };
}

CGlobalAnycallDlg::CGlobalAnycallDlg(QWidget* parent) : OkDialog("Global Anycall", parent) {
  QFormLayout* f = fields(this);
  channel = channel_combo(this);
  amd = amd_edit(this);
  f->addRow("Channel", channel);
  f->addRow("AMD Text", amd);
  // Anycalls have no termination choice, so only the AMD text depends on the mode.
  if (aqc()) amd->setEnabled(false);
  add_buttons();
  ok = [this] { return global_anycall_ok(text_of(channel), text_of(amd)); };
}

CSelectiveAllcallDlg::CSelectiveAllcallDlg(QWidget* parent) : OkDialog("Selective Allcall", parent) {
  QFormLayout* f = fields(this);
  channel = channel_combo(this);
  selector = selector_edit(1, this);
  amd = amd_edit(this);
  f->addRow("Channel", channel);
  f->addRow("Address", selector);
  f->addRow("AMD Text", amd);
  termination = add_termination(this, Termination::Tis);
  if (aqc()) {
    amd->setEnabled(false);
    termination.tws->setEnabled(false);
  }
  add_buttons();
  ok = [this] {
    return selective_allcall_ok(text_of(channel), text_of(selector), text_of(amd), termination.value());
  };
}

CSelectiveAnycallDlg::CSelectiveAnycallDlg(QWidget* parent) : OkDialog("Selective Anycall", parent) {
  QFormLayout* f = fields(this);
  channel = channel_combo(this);
  selector = selector_edit(2, this);
  amd = amd_edit(this);
  f->addRow("Channel", channel);
  f->addRow("Address", selector);
  f->addRow("AMD Text", amd);
  if (aqc()) amd->setEnabled(false);
  add_buttons();
  ok = [this] { return selective_anycall_ok(text_of(channel), text_of(selector), text_of(amd)); };
}

CIndividualClearDlg::CIndividualClearDlg(QWidget* parent) : OkDialog("Individual Clear", parent) {
  QFormLayout* f = fields(this);
  const std::vector<std::string> linked = dialog_linked_stations();
  // "@?@" is always the first entry, ahead of the linked stations. The text starts at the first
  // linked station, or empty when none are linked.
  std::vector<std::string> entries = {"@?@"};
  entries.insert(entries.end(), linked.begin(), linked.end());
  address = upper_combo(entries, kDialogAddressMax, this);
  address->setCurrentText(linked.empty() ? QString() : QString::fromLatin1(linked.front().c_str()));
  f->addRow("Address", address);
  auto* box = new QGroupBox("AMD Text", this);
  auto* row = new QVBoxLayout(box);
  amd = amd_edit(box);
  row->addWidget(amd);
  form->addWidget(box);
  // This dialog tests aqc_rx_word_is_aqc() rather than the database's AQC mode to decide whether
  // the AMD text is allowed.
  if (aqc_rx_word_is_aqc() == 1) amd->setEnabled(false);
  add_buttons();
  ok = [this] { return individual_clear_ok(text_of(address), text_of(amd)); };
}

CGroupClearDlg::CGroupClearDlg(QWidget* parent) : OkDialog("Group Clear", parent) {
  auto* row = new QHBoxLayout;
  const std::vector<std::string> others = dialog_other_addresses(false);
  for (int i = 0; i < 5; ++i) {
    QComboBox* c = upper_combo(others, kDialogAddressMax, this);
    row->addWidget(c);
    addresses.push_back(c);
  }
  form->addLayout(row);
  QFormLayout* f = fields(this);
  amd = amd_edit(this);
  f->addRow("AMD Text", amd);
  add_buttons();
  ok = [this] { return group_clear_ok(texts(addresses), text_of(amd)); };
}

CClearNetDlg::CClearNetDlg(QWidget* parent) : OkDialog("Clear Net", parent) {
  QFormLayout* f = fields(this);
  net = upper_combo(dialog_nets(), kDialogAddressMax, this);
  amd = amd_edit(this);
  f->addRow("Net", net);
  f->addRow("AMD Text", amd);
  if (aqc()) amd->setEnabled(false);
  add_buttons();
  // Focus starts in the AMD text rather than the net.
  amd->setFocus();
  ok = [this] { return clear_net_ok(text_of(net), text_of(amd)); };
}

CClearGlobalAllcallDlg::CClearGlobalAllcallDlg(QWidget* parent) : OkDialog("Clear Global Allcall", parent) {
  QFormLayout* f = fields(this);
  amd = amd_edit(this);
  f->addRow("AMD Text", amd);
  add_buttons();
  ok = [this] { return clear_global_allcall_ok(text_of(amd)); };
}

void CClearGlobalAllcallDlg::paintEvent(QPaintEvent* event) {
  OkDialog::paintEvent(event);
  // Focus goes back to the AMD text on each repaint in which it does not hold the focus.
  if (!amd->hasFocus()) amd->setFocus();
}

CStationsLinkedDlg::CStationsLinkedDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Stations Linked");
  setModal(true);
  auto* column = new QVBoxLayout(this);
  text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  // Carriage returns are dropped so that CR LF line ends show as single line breaks.
  text->setPlainText(QString::fromLatin1(dialog_stations_linked_text().c_str()).remove('\r'));
  column->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  column->addWidget(buttons);
}

}  // namespace vesk
