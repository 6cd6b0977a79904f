/*
 * Builds the Qt faces of the message, file-transfer, Quick AMD and AQC-ALE order dialogs on
 * OkDialog. Each constructor lays its widgets into the base's form and calls add_buttons. It then
 * stores in ok a lambda that reads the fields only when OK is pressed and hands them, as Latin-1
 * strings, to a Qt-free *_ok function. The dialogs that can be restricted in AQC-ALE mode look up
 * their OK button after add_buttons and pass it to restrict, which may disable it and post an
 * error box. AddressCollection is the shared widget that keeps an AddressSlots list and shows it
 * as one line.
 */
#include "ui/qt/message_dialogs.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QMessageBox>
#include <QTimer>
#include <QVBoxLayout>

#include "ale/link/link_state.h"
#include "db/options.h"

namespace vesk {

namespace {

// The upper-case combo from upper_combo over m.entries, opened on m.preset; an empty preset leaves
// the text empty, which the Send AMD constructor reads to choose where the focus starts.
QComboBox* address_combo(const MessageAddresses& m, int max, QWidget* parent) {
  QComboBox* c = upper_combo(m.entries, max, parent);
  c->setCurrentText(QString::fromLatin1(m.preset.c_str()));
  return c;
}

// A multi-line text that holds at most `max` characters, as the control's limit.
QPlainTextEdit* message_text(int max, QWidget* parent) {
  auto* t = new QPlainTextEdit(parent);
  // Tab moves to the next field; a message never holds a tab typed by a slip of the hand.
  t->setTabChangesFocus(true);
  // The document counts one character more than its plain text (the closing paragraph separator),
  // hence the -1. Example with max 5: pasting seven letters gives a count of 8, so the text is cut
  // to its first five and the cursor put at 5. setPlainText fires this handler again, which now
  // finds 5 and returns, so the cut happens once.
  QObject::connect(t, &QPlainTextEdit::textChanged, t, [t, max] {
    if (t->document()->characterCount() - 1 <= max) return;
    QTextCursor c = t->textCursor();
    const QString cut = t->toPlainText().left(max);
    t->setPlainText(cut);
    c.setPosition(static_cast<int>(cut.size()));
    t->setTextCursor(c);
  });
  t->setMinimumSize(420, 120);
  return t;
}

// The field's text as a std::string through Latin-1, the form the Qt-free functions receive;
// characters outside Latin-1 do not come through unchanged.
std::string text_of(const QPlainTextEdit* t) { return t->toPlainText().toLatin1().toStdString(); }

// The start-up restriction in AQC-ALE mode: OK disabled, the box shown without blocking.
void restrict(OkDialog* d, const AqcRestriction& r, QPushButton* ok) {
  // Without ok_disabled nothing is touched; with it OK is disabled even when no text is given, and
  // only a non-empty text also brings up the box.
  if (!r.ok_disabled) return;
  ok->setEnabled(false);
  if (r.text.empty()) return;
  // Posted with a zero delay so the box opens from the event loop after the constructor has
  // returned; r is captured by value because the reference does not outlive this call, and
  // WA_DeleteOnClose frees the box when it is dismissed.
  QTimer::singleShot(0, d, [d, r] {
    auto* box = new QMessageBox(QMessageBox::Critical, QString::fromLatin1(r.caption.c_str()),
                                QString::fromLatin1(r.text.c_str()), QMessageBox::Ok, d);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  });
}

// The first child push button whose text, with mnemonic ampersands removed, is OK, so "&OK"
// matches too; nullptr when none does. Each constructor here calls it after add_buttons, since it
// only finds buttons that already exist.
QPushButton* ok_button_of(OkDialog* d) {
  for (QPushButton* b : d->findChildren<QPushButton*>())
    if (b->text().remove('&') == "OK") return b;
  return nullptr;
}

}  // namespace

CSendAmdMessageDlg::CSendAmdMessageDlg(QWidget* parent) : OkDialog("Send AMD Message", parent) {
  auto* f = new QFormLayout;
  form->addLayout(f);
  const MessageAddresses m = message_dialog_addresses(false, true);
  address = address_combo(m, kDialogAddressMax, this);
  f->addRow("Address", address);
  auto* box = new QGroupBox("AMD Text", this);
  auto* row = new QVBoxLayout(box);
  amd = amd_field(box);
  row->addWidget(amd);
  form->addWidget(box);
  add_buttons();
  ok_button = ok_button_of(this);
  restriction = message_dialog_restriction(MessageDialog::SendAmd);
  // A restriction that disables OK also disables the AMD field, so the text cannot be edited while
  // OK is off.
  if (restriction.ok_disabled) amd->setEnabled(false);
  restrict(this, restriction, ok_button);
  // The address first, unless the link's station is in it already.
  (address->currentText().isEmpty() ? static_cast<QWidget*>(address) : amd)->setFocus();
  // Read at OK time, not now: the address and AMD text as they stand when OK is pressed go to
  // send_amd_ok.
  ok = [this] { return send_amd_ok(vesk::text_of(address), vesk::text_of(amd)); };
}

CTransferMessageDlg::CTransferMessageDlg(bool dtm, QWidget* parent)
    : OkDialog(dtm ? "Enter DTM Message" : "Enter DBM Message", parent) {
  text = message_text(kMessageTextMax, this);
  form->addWidget(text);
  auto* f = new QFormLayout;
  form->addLayout(f);
  address = address_combo(message_dialog_addresses(true, false), kDialogAddressMax, this);
  f->addRow("TO:", address);
  auto* row = new QHBoxLayout;
  arq = new QRadioButton("ARQ", this);
  brd = new QRadioButton("BRD", this);
  // A stored mode of 1 preselects ARQ and any other value BRD; the DTM dialog reads the DTM mode,
  // the DBM dialog the DBM mode.
  terminate = new QCheckBox("Terminate when done", this);
  ((dtm ? db_get_dtm_mode() : db_get_dbm_mode()) == 1 ? arq : brd)->setChecked(true);
  row->addWidget(arq);
  row->addWidget(brd);
  row->addWidget(terminate);
  form->addLayout(row);
  add_buttons();
  ok_button = ok_button_of(this);
  restriction = message_dialog_restriction(dtm ? MessageDialog::Dtm : MessageDialog::Dbm);
  restrict(this, restriction, ok_button);
  text->setFocus();
  // brd's state is what is passed; arq is only its other state, since the two auto-exclusive radio
  // buttons share a parent.
  ok = [this, dtm] {
    return transfer_message_ok(dtm, text_of(text), vesk::text_of(address), brd->isChecked(), terminate->isChecked());
  };
}

CFileTransferDlg::CFileTransferDlg(QWidget* parent) : OkDialog("File Transfer Dialog", parent) {
  auto* f = new QFormLayout;
  form->addLayout(f);
  address = address_combo(message_dialog_addresses(false, false), kDialogAddressMax, this);
  f->addRow("Other Station Address", address);
  auto* row = new QHBoxLayout;
  fs1052 = new QRadioButton("FS-1052", this);
  dbm = new QRadioButton("ALE DBM", this);
  // FS-1052 is offered only where a transfer on it can go out.
  const bool modem = file_transfer_modem_offered();
  // When FS-1052 is not offered it is disabled and ALE DBM is preselected instead, so the dialog
  // opens with an enabled choice checked.
  fs1052->setEnabled(modem);
  (modem ? fs1052 : dbm)->setChecked(true);
  row->addWidget(fs1052);
  row->addWidget(dbm);
  form->addLayout(row);
  auto* file_row = new QHBoxLayout;
  file_button = new QPushButton("File", this);
  // Enter is OK once a file is chosen (the focus back on this button), not the chooser again.
  file_button->setAutoDefault(false);
  file = new QLabel(this);
  file_row->addWidget(file_button);
  file_row->addWidget(file, 1);
  form->addLayout(file_row);
  // The chooser opens without blocking; path and the label change only when a file is actually
  // selected, so a cancelled chooser leaves an earlier choice, or the empty path, in place.
  connect(file_button, &QPushButton::clicked, this, [this] {
    QFileDialog* chooser = station_file_dialog(this, "File", "All files (*.*)");
    chooser->setFileMode(QFileDialog::ExistingFile);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString& chosen) {
      path = chosen.toStdString();
      file->setText(chosen);
    });
    chooser->open();
  });
  add_buttons();
  ok_button = ok_button_of(this);
  // OK becomes the default button so Enter sends once a file is chosen; this is skipped when
  // ok_button_of found none.
  if (ok_button != nullptr) ok_button->setDefault(true);
  restriction = message_dialog_restriction(MessageDialog::FileTransfer);
  restrict(this, restriction, ok_button);
  // dbm's state picks ALE DBM over FS-1052; path goes as it is, empty if no file was chosen.
  ok = [this] { return file_transfer_ok(vesk::text_of(address), path, dbm->isChecked()); };
}

CMil110MessageDlg::CMil110MessageDlg(QWidget* parent) : OkDialog("Enter MIL-STD 188-110 Message", parent) {
  // Runs before any widget is built, so each opening of the dialog starts with the report cleared.
  fs1052_report_clear();
  text = message_text(kMessageTextMax, this);
  form->addWidget(text);
  auto* f = new QFormLayout;
  form->addLayout(f);
  address = address_combo(message_dialog_addresses(true, false), kDialogAddressMax, this);
  f->addRow("TO:", address);
  auto* row = new QHBoxLayout;
  arq = new QRadioButton("ARQ", this);
  brd = new QRadioButton("BRD", this);
  terminate = new QCheckBox("Terminate when done", this);
  brd->setChecked(true);
  mils_tx = new QPushButton("MILS-TX", this);
  mils_rx = new QPushButton("MILS-RX", this);
  for (QWidget* w : std::initializer_list<QWidget*>{arq, brd, terminate, mils_tx, mils_rx}) row->addWidget(w);
  form->addLayout(row);
  // With the data-link mode at 0, ARQ/BRD, Terminate and the address are disabled while the text
  // stays enabled.
  if (db_get_data_link_mode() == 0)
    for (QWidget* w : std::initializer_list<QWidget*>{arq, brd, terminate, address}) w->setEnabled(false);
  // MILS-TX and MILS-RX need ale_is_idle to return exactly 1; any other value disables both.
  if (ale_is_idle() != 1) {
    mils_tx->setEnabled(false);
    mils_rx->setEnabled(false);
  }
  add_buttons();
  ok_button = ok_button_of(this);
  restrict(this, message_dialog_restriction(MessageDialog::Mil110), ok_button);
  text->setFocus();
  ok = [this] { return mil110_ok(text_of(text), vesk::text_of(address), brd->isChecked(), terminate->isChecked()); };
  connect(mils_tx, &QPushButton::clicked, this, [this] {
    // Terminate is ticked before the transmit and stays ticked if the dialog remains open. The
    // dialog closes as accepted only when mil110_tx reports close, through QDialog::accept, so the
    // ok lambda is not run.
    terminate->setChecked(true);
    const DialogOutcome o = mil110_tx(text_of(text), vesk::text_of(address), brd->isChecked());
    if (o.close) QDialog::accept();
  });
  connect(mils_rx, &QPushButton::clicked, this, [this] {
    // Only the address is handed on, and the dialog then closes as rejected whatever mil110_rx
    // does.
    mil110_rx(vesk::text_of(address));
    reject();
  });
}

CTncMessageDlg::CTncMessageDlg(QWidget* parent) : OkDialog("Enter TNC Message", parent) {
  text = message_text(kMessageTextMax, this);
  form->addWidget(text);
  auto* f = new QFormLayout;
  form->addLayout(f);
  address = address_combo(message_dialog_addresses(false, false), kDialogAddressMax, this);
  f->addRow("TO:", address);
  add_buttons();
  text->setFocus();
  ok = [this] { return tnc_message_ok(text_of(text)); };
}

// Both combos start from the same list of other addresses and are not editable, so only listed
// addresses can be added or deleted; activated fires on a user's choice, and each choice updates
// slots before the line is redrawn.
AddressCollection::AddressCollection(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  line = new QLabel(this);
  line->setFrameStyle(QFrame::Box | QFrame::Plain);
  line->setMinimumHeight(24);
  column->addWidget(line);
  auto* row = new QFormLayout;
  const std::vector<std::string> others = dialog_other_addresses(false);
  add = upper_combo(others, kDialogAddressMax, this);
  remove = upper_combo(others, kDialogAddressMax, this);
  add->setEditable(false);
  remove->setEditable(false);
  row->addRow("Add Address", add);
  row->addRow("Delete Address", remove);
  column->addLayout(row);
  connect(add, &QComboBox::activated, this, [this](int i) {
    slots.add(add->itemText(i).toLatin1().toStdString());
    refresh();
  });
  connect(remove, &QComboBox::activated, this, [this](int i) {
    slots.remove(remove->itemText(i).toLatin1().toStdString());
    refresh();
  });
}

// Redraws the boxed line from slots; called after each add or delete, not from the constructor.
void AddressCollection::refresh() { line->setText(QString::fromLatin1(slots.line().c_str())); }

CQuickAmdMessageDlg::CQuickAmdMessageDlg(QWidget* parent) : OkDialog("Quick AMD Message", parent) {
  // The edit's hooks pass each typed character and each undo to coded, and refresh then sets the
  // edit's text from coded.shown(), so what is shown is coded's rendering.
  text = new CAmdTextEdit(this);
  text->hooks.append = [this](char c) { amd_append(c); };
  text->hooks.undo = [this] { amd_undo(); };
  form->addWidget(text);
  addresses = new AddressCollection(this);
  form->addWidget(addresses);
  auto* lists = new QGridLayout;
  for (int d = 0; d < 3; ++d) {
    lists->addWidget(new QLabel(QString("Dictionary %1").arg(d), this), 0, d);
    dictionaries[d] = new QListWidget(this);
    for (const std::string& e : quick_amd_dictionary(d)) dictionaries[d]->addItem(QString::fromLatin1(e.c_str()));
    lists->addWidget(dictionaries[d], 1, d);
    // The row of the double-clicked entry is the index handed on: Dictionary 0 adds a word, 1 and
    // 2 add a phrase with their number. Example: the third row of Dictionary 2 gives
    // coded.add_phrase(2, 2).
    connect(dictionaries[d], &QListWidget::itemDoubleClicked, this, [this, d](QListWidgetItem* item) {
      const int i = dictionaries[d]->row(item);
      if (d == 0)
        coded.add_word(i);
      else
        coded.add_phrase(d, i);
      refresh();
    });
  }
  form->addLayout(lists);
  auto* row = new QHBoxLayout;
  ack = new QCheckBox("Ack This", this);
  undo = new QPushButton("Undo", this);
  row->addWidget(ack);
  row->addWidget(undo);
  form->addLayout(row);
  // The Undo button and the edit's undo hook take the same path through amd_undo.
  connect(undo, &QPushButton::clicked, this, [this] { amd_undo(); });
  add_buttons();
  // The coded text, the collected address slots and Ack This go to quick_amd_ok as they stand at
  // OK.
  ok = [this] { return quick_amd_ok(coded, addresses->slots, ack->isChecked()); };
}

void CQuickAmdMessageDlg::amd_append(char c) {
  coded.type(c);
  refresh();
}
void CQuickAmdMessageDlg::amd_undo() {
  coded.undo();
  refresh();
}
// Replaces the whole edit text from coded.shown(); amd_append, amd_undo and the dictionary
// double-clicks each end here.
void CQuickAmdMessageDlg::refresh() { text->setText(QString::fromLatin1(coded.shown().c_str())); }

namespace {
// A line edit that starts at 0 and accepts only integers from 0 to max; the validator is parented
// to the edit and is deleted with it.
QLineEdit* number_edit(int max, QWidget* parent) {
  auto* e = new QLineEdit("0", parent);
  e->setValidator(new QIntValidator(0, max, e));
  return e;
}
}  // namespace

CMeetMeDlg::CMeetMeDlg(QWidget* parent) : OkDialog("Meet Me", parent) {
  auto* grid = new QGridLayout;
  // Each frequency is capped at 99999999 Hz; both go on as text to meet_me_ok together with their
  // LSB ticks.
  rx = number_edit(99999999, this);
  tx = number_edit(99999999, this);
  rx_lsb = new QCheckBox("LSB", this);
  tx_lsb = new QCheckBox("LSB", this);
  grid->addWidget(new QLabel("RX Frequency (Hz)", this), 0, 0);
  grid->addWidget(rx, 0, 1);
  grid->addWidget(rx_lsb, 0, 2);
  grid->addWidget(new QLabel("TX Frequency (Hz)", this), 1, 0);
  grid->addWidget(tx, 1, 1);
  grid->addWidget(tx_lsb, 1, 2);
  form->addLayout(grid);
  addresses = new AddressCollection(this);
  form->addWidget(addresses);
  ack = new QCheckBox("Ack This", this);
  form->addWidget(ack);
  add_buttons();
  ok = [this] {
    return meet_me_ok(vesk::text_of(rx), rx_lsb->isChecked(), vesk::text_of(tx), tx_lsb->isChecked(), addresses->slots,
                      ack->isChecked());
  };
}

CChannelDefinitionDlg::CChannelDefinitionDlg(QWidget* parent) : OkDialog("Channel Definition", parent) {
  auto* f = new QFormLayout;
  form->addLayout(f);
  // The ordered channel list, at most kDialogChannelTextMax characters; the same combo is also
  // stored in channel_field.
  channel = upper_combo(order_channels(), kDialogChannelTextMax, this);
  channel->setMinimumWidth(300);
  channel_field = channel;
  f->addRow("Channel", channel);
  addresses = new AddressCollection(this);
  form->addWidget(addresses);
  ack = new QCheckBox("Ack This", this);
  form->addWidget(ack);
  add_buttons();
  ok = [this] { return channel_definition_ok(vesk::text_of(channel), addresses->slots, ack->isChecked()); };
}

CSlotAssignmentDlg::CSlotAssignmentDlg(QWidget* parent) : OkDialog("Slot Assignment", parent) {
  auto* f = new QFormLayout;
  form->addLayout(f);
  // Slot number and width are bounded by their own maxima and go to slot_assignment_ok as text.
  slot = number_edit(kSlotNumberMax, this);
  width = number_edit(kSlotWidthMax, this);
  f->addRow("Slot Number", slot);
  f->addRow("Slot Width (TW)", width);
  addresses = new AddressCollection(this);
  form->addWidget(addresses);
  ack = new QCheckBox("Ack This", this);
  form->addWidget(ack);
  add_buttons();
  ok = [this] {
    return slot_assignment_ok(vesk::text_of(slot), vesk::text_of(width), addresses->slots, ack->isChecked());
  };
}

COneAddressOrderDlg::COneAddressOrderDlg(const char* title, bool terminate, QWidget* parent) : OkDialog(title, parent) {
  auto* f = new QFormLayout;
  form->addLayout(f);
  // Offers the linked stations, limited to kAqcAddressMax characters, with the text cleared so no
  // station is preselected.
  address = upper_combo(dialog_linked_stations(), kAqcAddressMax, this);
  address->setCurrentText("");
  f->addRow("Address", address);
  add_buttons();
  // terminate, fixed at construction, picks the function run at OK: terminate_other_ok for
  // Terminate Other Address, operator_ack_request_ok otherwise.
  ok = [this, terminate] {
    return terminate ? terminate_other_ok(vesk::text_of(address)) : operator_ack_request_ok(vesk::text_of(address));
  };
}

// No fields: OK only runs operator_ack_confirm_ok.
COperatorAckConfirmDlg::COperatorAckConfirmDlg(QWidget* parent) : OkDialog("Operator ACK Confirm", parent) {
  add_buttons();
  ok = [] { return operator_ack_confirm_ok(); };
}

// Like the ACK confirm, a bare confirmation whose OK runs terminate_own_ok.
CTerminateOwnAddressDlg::CTerminateOwnAddressDlg(QWidget* parent) : OkDialog("Terminate Own Address", parent) {
  add_buttons();
  ok = [] { return terminate_own_ok(); };
}

}  // namespace vesk
