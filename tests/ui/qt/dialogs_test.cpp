// The data bar's and the call dialogs' widgets, offscreen: the AMD text edit's filter, upper
// case and limits of the fields, a refused channel keeping its dialog open, each dialog from
// its command.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QPointer>
#include <QGroupBox>
#include <QLabel>
#include <QScrollBar>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>

#include "ale/link/link_state.h"
#include "command/host_port.h"
#include "command/interpreter.h"
#include "db/options.h"
#include "tests/ui/qt/qt_fixture.h"
#include "ui/data_bar.h"
#include "ui/qt/call_dialogs.h"
#include "ui/qt/config_dialogs.h"
#include "ale/engine/requests.h"
#include "db/tables.h"
#include "ui/commands.h"
#include "ui/db_dialogs.h"
#include <QToolBar>
#include <QAction>
#include "ui/qt/db_dialogs.h"
#include "ui/qt/message_dialogs.h"
#include "ui/qt/options_dialog.h"
#include "ui/qt/radio_panel.h"
#include "command/listings.h"
#include "ui/qt/dialog_widgets.h"
#include "ui/qt/screen_fit.h"
#include <QDialogButtonBox>
#include <QScrollArea>
#include <QScreen>
#include "db/scan.h"
#include "ui/options_dialog.h"

namespace vesk {
namespace {

// An owner that keeps the coded text: each character and 0x80; Undo removes one byte.
struct CodedText {
  // Each accepted character is stored followed by a 0x80 byte, and undo removes a single byte, so
  // one character with its marker takes two undos: "A\x80B\x80" becomes "A\x80" after two.
  std::string coded;
  // Must point at the edit before any hook fires, because refresh writes into it; the test sets it
  // before the first OnChar.
  CAmdTextEdit* edit = nullptr;
  // Rebuilds the whole shown text from coded on every change, leaving out each 0x80 byte, so
  // "A\x80B\x80" is shown as "AB"; fromLatin1 turns each remaining byte into one character.
  void refresh() {
    std::string shown;
    for (char c : coded)
      if (c != '\x80') shown += c;
    edit->setText(QString::fromLatin1(shown.c_str()));
  }
  // Called through the edit's append hook for a character the filter accepted, already upper case;
  // the marker is added here, not by the edit.
  void amd_append(char c) {
    coded += c;
    coded += '\x80';
    refresh();
  }
  // On an empty text nothing is removed, but the shown text is still rebuilt.
  void amd_undo() {
    if (!coded.empty()) coded.pop_back();
    refresh();
  }
};

// Checks the filter byte by byte first, then the same filter as reached through real key, paste
// and input-method events.
TEST(AmdTextEdit, EveryByteThroughTheFilter) {
  test::qt_app();
  CodedText owner;
  CAmdTextEdit edit;
  edit.hooks.append = [&owner](char c) { owner.amd_append(c); };
  edit.hooks.undo = [&owner] { owner.amd_undo(); };
  owner.edit = &edit;
  // Coded is cleared before each code, so each expectation sees only what that one OnChar added.
  for (unsigned code = 0; code < 256; ++code) {
    owner.coded.clear();
    edit.OnChar(code);
    // Lower-case letters are raised by 32 before the range check: 'a' (0x61) becomes 'A' (0x41)
    // and is taken, while '{' (0x7B) is not a letter, stays 0x7B and is refused.
    unsigned upper = code >= 'a' && code <= 'z' ? code - 32 : code;
    // Only 0x20 to 0x5F gets through, each as the byte and a marker; control codes, 0x60 and up
    // (after raising) and every byte from 0x80 add nothing.
    if (upper >= 0x20 && upper <= 0x5F)
      EXPECT_EQ(owner.coded, (std::string{static_cast<char>(upper), '\x80'})) << code;
    else
      EXPECT_EQ(owner.coded, "") << code;
  }
  // Typed through the widget: "a" adds "A" and 0x80; "{" nothing; Backspace is Undo.
  owner.coded.clear();
  // Key clicks go to the widget given, but focus is set so the edit handles them as typed keys.
  edit.setFocus();
  // The '{' is refused in the middle of the text without stopping the 'b' that follows it.
  QTest::keyClicks(&edit, "a{b");
  EXPECT_EQ(owner.coded, std::string("A\x80" "B\x80"));
  EXPECT_EQ(edit.text(), "AB");
  // Each Backspace reaches the owner as one undo, removing one byte; two remove "B" and its marker
  // together.
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  EXPECT_EQ(owner.coded, std::string("A\x80"));
  // Paste, an input method's text and navigation keys add nothing of their own.
  QApplication::clipboard()->setText("ZZZ");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&edit, Qt::Key_Home);
  EXPECT_EQ(owner.coded, std::string("A\x80"));
  // An input method's committed text is fed through the same per-character filter: the 'q' arrives
  // as "Q" with a marker and the second character adds nothing.
  QInputMethodEvent im;
  im.setCommitString("q\xe9");
  QApplication::sendEvent(&edit, &im);
  EXPECT_EQ(owner.coded, std::string("A\x80Q\x80"));
  EXPECT_EQ(edit.text(), "AQ");
}

// Each test gets a fresh main frame from the fixture, used as the dialogs' parent.
class DialogWidgets : public test::FrameFixture {};

TEST_F(DialogWidgets, FieldsAreUpperCaseWithTheirLimits) {
  CIndividualCallDlg dialog(frame_.get());
  dialog.show();
  // Eighteen characters are typed; the address keeps its first fifteen, upper case.
  QTest::keyClicks(dialog.address->lineEdit(), "bravo1234567890xyz");
  EXPECT_EQ(dialog.address->currentText(), "BRAVO1234567890");
  // A hundred letters typed give ninety, so the AMD field stops at ninety characters.
  QTest::keyClicks(dialog.amd, QString(100, 'q'));
  EXPECT_EQ(dialog.amd->text(), QString(90, 'Q'));
  CSelectiveAnycallDlg selective(frame_.get());
  selective.show();
  // '?' and '@' are refused, 'a' and 'b' are raised, and 'c' finds the field full at two.
  QTest::keyClicks(selective.selector, "a?b@c");
  EXPECT_EQ(selective.selector->text(), "AB") << "letters and digits, two at most";
}

// A dialog larger than the screen (1600 x 1000 here) opens within it: its fields scroll, its OK
// and Cancel stay in view.
TEST_F(DialogWidgets, DialogLargerThanTheScreenScrollsWithinIt) {
  // Installed on the whole application before the dialog is shown, and removed at the end so later
  // tests in the run open their dialogs without it.
  ScreenFitFilter fit;
  QApplication::instance()->installEventFilter(&fit);
  auto* dialog = new OkDialog("Too Large", frame_.get());
  // Closing deletes the dialog and with it the field, its child.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* field = new QLineEdit(dialog);
  // A minimum size wider and taller than the screen forces the filter to shrink the dialog and
  // wrap its fields in a scroll area.
  field->setMinimumSize(2000, 1400);
  dialog->form->addWidget(field);
  dialog->add_buttons();
  dialog->show();
  // Lets the show and the filter's resize take effect before geometry is read.
  QApplication::processEvents();
  const QRect screen = dialog->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(dialog->geometry())) << dialog->width() << " x " << dialog->height();
  EXPECT_NE(dialog->findChild<QScrollArea*>("screen_fit_scroll"), nullptr);
  const QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  // The button box's rectangle is mapped into the dialog's coordinates and must lie wholly inside
  // it, so OK and Cancel are not scrolled away with the fields.
  EXPECT_TRUE(dialog->rect().contains(QRect(buttons->mapTo(dialog, QPoint(0, 0)), buttons->size())));
  EXPECT_TRUE(field->isVisible());
  dialog->close();
  QApplication::instance()->removeEventFilter(&fit);
}

// Enter in the manual panel's command field sends its line and leaves the panel open (the field
// starts anew); elsewhere Enter closes the panel, as QUIT does.
TEST_F(DialogWidgets, EnterInThePanelsCommandFieldSendsTheLine) {
  CRadioControlPanelDlg panel(frame_.get());
  // Builds the panel's widgets and state as the real open path does, before it is shown.
  panel.OnInitDialog();
  panel.show();
  QApplication::processEvents();
  panel.command->setFocus();
  // The field already holds the "CMD " prefix, and typed letters are raised, so "status" reads
  // "CMD STATUS".
  QTest::keyClicks(panel.command, "status");
  EXPECT_EQ(panel.command->text(), "CMD STATUS");
  // Return here sends the line and resets the field to its prefix instead of closing.
  QTest::keyClick(panel.command, Qt::Key_Return);
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.command->text(), "CMD ");
  // Return on any other control of the panel closes it.
  panel.buttons.at("USB")->setFocus();
  QTest::keyClick(panel.buttons.at("USB"), Qt::Key_Return);
  EXPECT_FALSE(panel.isVisible());
}

TEST_F(DialogWidgets, BadChannelKeepsTheDialogOpen) {
  // The dialog is opened through the frame as the menu would open it.
  auto* dialog = frame_->open_dialog<CGlobalAnycallDlg>();
  dialog->channel->setCurrentText("XYZ");
  // A channel text naming no channel is refused on OK; the dialog stays and focus goes back to the
  // channel list or its line edit.
  dialog->accept();
  EXPECT_TRUE(dialog->isVisible());
  QWidget* focus = dialog->focusWidget();
  EXPECT_TRUE(focus == dialog->channel || focus == dialog->channel->lineEdit());
  // An empty channel is a different case from a bad one: OK then closes the dialog without placing
  // a call.
  dialog->channel->setCurrentText("");
  dialog->accept();
  EXPECT_FALSE(dialog->isVisible()) << "an empty channel closes without a call";
}

TEST_F(DialogWidgets, EachDialogFromItsCommand) {
  // Normal (non-AQC) mode, with the link stopped from scanning, is the state every row below is
  // opened in.
  db_set_aqc_mode(0);
  const struct {
    int id;
    const char* title;
  } rows[] = {{32779, "Individual Call"}, {32780, "Net Call"},          {32781, "Group Call"},
              {32782, "Global Allcall"},  {32783, "Selective Allcall"}, {32784, "Global Anycall"},
              {32785, "Selective Anycall"}, {139, "Individual Call"},  {32825, "Stations Linked"}};
  ale_set_link_state(ALE_STATE_SCANNING_STOPPED);
  for (const auto& r : rows) {
    frame_->run_command(r.id);
    // The dialog each command opens is modal, so it is found as the active modal widget and closed
    // before the next command, else the next lookup would find the old one.
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_NE(shown, nullptr) << r.id;
    EXPECT_EQ(shown->windowTitle(), r.title);
    shown->close();
  }
  // The clears need a link; a guarded command does nothing while the resources are released.
  frame_->run_command(32786);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Clear > Individual is for a link";
  // After entering the linked state a clear command does open its dialog.
  ale_enter_linked();
  frame_->run_command(156);
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget()->windowTitle(), "Individual Clear");
  QApplication::activeModalWidget()->close();
  // With the resources released, a guarded command is dropped before any dialog opens.
  db_set_resources(0);
  frame_->run_command(32789);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogWidgets, DataBarEnterAndReuseLast) {
  DataBar* bar = frame_->m_wndDataBar;
  // A new data bar starts with AMD chosen.
  EXPECT_TRUE(bar->amd->isChecked()) << "the data bar's defaults";
  db_set_listen_mode(0);
  // With the MMI command line chosen, the typed text is run as a station command rather than sent.
  bar->mmi_cli->setChecked(true);
  bar->text->setFocus();
  QTest::keyClicks(bar->text, "enable listen");
  QTest::keyClick(bar->text, Qt::Key_Return);
  EXPECT_EQ(bar->text->text(), "") << "the line empties at once";
  // The line is only queued on Enter; the executor is stepped until empty so the listen mode is
  // set before it is read.
  while (mmi_executor_step()) {
  }
  EXPECT_EQ(db_get_listen_mode(), 1);
  // Reuse Last puts back the line sent before, kept after the field was emptied.
  bar->reuse_last->click();
  EXPECT_EQ(bar->text->text(), "enable listen");
  // Open Data Bar builds it anew with the choices and texts of the one it replaces: a send
  // mode stays chosen.
  bar->dbm->setChecked(true);
  bar->brd_fec->setChecked(true);
  bar->mmi_cli->setChecked(false);
  bar->address->setText("BRAVO");
  // The bar is rebuilt, so the pointer is fetched again from the frame; the old one is not used
  // after this.
  frame_->run_command(32941);
  DataBar* again = frame_->m_wndDataBar;
  EXPECT_TRUE(again->dbm->isChecked());
  EXPECT_TRUE(again->brd_fec->isChecked());
  EXPECT_FALSE(again->mmi_cli->isChecked());
  EXPECT_EQ(again->address->text(), "BRAVO");
  EXPECT_EQ(again->text->text(), "enable listen");
}

// Pictures of every call and clear dialog (the clears need a link, which no menu run has).
TEST_F(DialogWidgets, PicturesOfEachDialog) {
  // Pictures go into the build tree's artefacts folder, created if missing.
  const std::filesystem::path out = std::filesystem::path(VESK_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(out);
  // Shows the widget, lets it lay out, saves a grab of it and deletes it; each dialog is made
  // fresh with the frame as its parent so nothing outlives the lambda.
  auto save = [&](QWidget* w, const char* name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString((out / name).string()))) << name;
    delete w;
  };
  QWidget* parent = frame_.get();
  save(new CIndividualCallDlg(parent), "offscreen-individual-call.png");
  save(new CNetCallDlg(parent), "offscreen-net-call.png");
  save(new CGroupCallDlg(parent), "offscreen-group-call.png");
  save(new CGlobalAllcallDlg(parent), "offscreen-global-allcall.png");
  save(new CGlobalAnycallDlg(parent), "offscreen-global-anycall.png");
  save(new CSelectiveAllcallDlg(parent), "offscreen-selective-allcall.png");
  save(new CSelectiveAnycallDlg(parent), "offscreen-selective-anycall.png");
  save(new CIndividualClearDlg(parent), "offscreen-individual-clear.png");
  save(new CGroupClearDlg(parent), "offscreen-group-clear.png");
  save(new CClearNetDlg(parent), "offscreen-clear-net.png");
  save(new CClearGlobalAllcallDlg(parent), "offscreen-clear-global-allcall.png");
  save(new CStationsLinkedDlg(parent), "offscreen-stations-linked.png");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class MessageDialogWidgets : public test::FrameFixture {};

TEST_F(MessageDialogWidgets, AqcRestrictionsWhileNotLinked) {
  // AQC mode while only scanning, so sending AMD and DBM is not allowed yet.
  db_set_aqc_mode(1);
  ale_set_link_state(ALE_STATE_SCANNING);
  auto* amd = frame_->open_dialog<CSendAmdMessageDlg>();
  // OK and the AMD field are disabled at once, while the warning box is raised later from the
  // event loop.
  EXPECT_FALSE(amd->ok_button->isEnabled());
  EXPECT_FALSE(amd->amd->isEnabled());
  // Polls the event loop until the warning box appears as the dialog's child.
  QTRY_VERIFY(amd->findChild<QMessageBox*>() != nullptr);
  EXPECT_EQ(amd->findChild<QMessageBox*>()->windowTitle(), "AQC-ALE Send AMD Warning");
  amd->close();
  auto* dbm = frame_->open_dialog<CDbmMessageDlg>();
  EXPECT_FALSE(dbm->ok_button->isEnabled());
  dbm->close();
  // Linked: no restriction.
  ale_enter_linked();
  auto* dtm = frame_->open_dialog<CDtmMessageDlg>();
  EXPECT_TRUE(dtm->ok_button->isEnabled());
  dtm->close();
}

// Call > Individual and Send AMD open with the cursor in the address; an address the engine
// would refuse (this station knows no other) keeps the dialog and what was typed, with a box.
TEST_F(MessageDialogWidgets, CallAndSendAmdStartInTheAddressAndKeepARefusedText) {
  db_set_aqc_mode(0);
  ale_set_link_state(ALE_STATE_SCANNING);
  auto* call = frame_->open_dialog<CIndividualCallDlg>();
  auto* send = frame_->open_dialog<CSendAmdMessageDlg>();
  const struct {
    QDialog* dialog;
    QComboBox* address;
    QLineEdit* amd;
  } cases[] = {{call, call->address, call->amd}, {send, send->address, send->amd}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialog->windowTitle().toStdString());
    // The cursor starts in the address, either in the combo box or in its line edit.
    EXPECT_TRUE(c.dialog->focusWidget() == c.address || c.dialog->focusWidget() == c.address->lineEdit());
    QTest::keyClicks(c.address->lineEdit(), "nobody");
    QTest::keyClicks(c.amd, "hello");
    // OK with an address the station does not know: the dialog must stay with both typed texts
    // kept, upper case, and show a box naming the address.
    c.dialog->accept();
    EXPECT_TRUE(c.dialog->isVisible());
    EXPECT_EQ(c.address->currentText(), "NOBODY");
    EXPECT_EQ(c.amd->text(), "HELLO");
    QMessageBox* box = c.dialog->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains("UNKNOWN ADDRESS NOBODY")) << box->text().toStdString();
    box->close();
    c.dialog->reject();
  }
}

TEST_F(MessageDialogWidgets, QuickAmdTypedAndPicked) {
  // One other address is added so the quick dialog's address list has an entry to add.
  mmi_run_line(std::string("ADD OTHER BRAVO"));
  auto* d = frame_->open_dialog<CQuickAmdMessageDlg>();
  d->text->setFocus();
  // The quick dialog's text goes through the same coded owner as above: two letters, each followed
  // by a marker.
  QTest::keyClicks(d->text, "ab");
  EXPECT_EQ(d->coded.coded, std::string("A\x80" "B\x80"));
  EXPECT_EQ(d->text->text(), "AB");
  // Two Backspaces remove "B" and its marker, one byte each.
  QTest::keyClick(d->text, Qt::Key_Backspace);
  QTest::keyClick(d->text, Qt::Key_Backspace);
  EXPECT_EQ(d->text->text(), "A");
  QListWidget* words = d->dictionaries[0];
  // The first dictionary list must hold thirty words.
  ASSERT_EQ(words->count(), 30);
  const QPoint first = words->visualItemRect(words->item(0)).center();
  // A click selects the first word and a double-click adds it: coded gains the word's bytes after
  // "A\x80".
  QTest::mouseClick(words->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(words->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(d->coded.coded, std::string("A\x80\x02\x20\x80", 5));
  d->addresses->add->setCurrentIndex(0);
  // The activated signal is emitted directly, as a pick from the list would; the address is
  // appended to the line with a space before it.
  d->addresses->add->activated(0);
  EXPECT_EQ(d->addresses->line->text(), " BRAVO");
  d->close();
}

TEST_F(MessageDialogWidgets, PicturesOfEachDialog) {
  const std::filesystem::path out = std::filesystem::path(VESK_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(out);
  auto save = [&](QWidget* w, const char* name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString((out / name).string()))) << name;
    delete w;
  };
  QWidget* p = frame_.get();
  save(new CSendAmdMessageDlg(p), "offscreen-send-amd.png");
  save(new CDtmMessageDlg(p), "offscreen-dtm-message.png");
  save(new CDbmMessageDlg(p), "offscreen-dbm-message.png");
  save(new CFileTransferDlg(p), "offscreen-file-transfer.png");
  save(new CMil110MessageDlg(p), "offscreen-mil110-message.png");
  save(new CTncMessageDlg(p), "offscreen-tnc-message.png");
  save(new CQuickAmdMessageDlg(p), "offscreen-quick-amd.png");
  save(new CMeetMeDlg(p), "offscreen-meet-me.png");
  save(new CChannelDefinitionDlg(p), "offscreen-channel-definition.png");
  save(new CSlotAssignmentDlg(p), "offscreen-slot-assignment.png");
  save(new COperatorAckRequestDlg(p), "offscreen-operator-ack-request.png");
  save(new COperatorAckConfirmDlg(p), "offscreen-operator-ack-confirm.png");
  save(new CTerminateOtherAddressDlg(p), "offscreen-terminate-other.png");
  save(new CTerminateOwnAddressDlg(p), "offscreen-terminate-own.png");
}

TEST_F(MessageDialogWidgets, EachDialogFromItsCommandOrKey) {
  // AQC mode, a link, signalling mode 1 and TWX mode 1 are set together so every message dialog in
  // the table is allowed to open.
  db_set_aqc_mode(1);
  ale_enter_linked();
  ale_set_signalling_mode(1);
  db_set_twx_mode(1);
  const struct {
    int id;
    const char* title;
  } rows[] = {{32820, "Send AMD Message"}, {32927, "Send AMD Message"}, {32817, "Enter DTM Message"},
              {32930, "Enter DTM Message"}, {32818, "Enter DBM Message"}, {32928, "Enter DBM Message"},
              {32862, "Enter MIL-STD 188-110 Message"}, {32929, "Enter MIL-STD 188-110 Message"},
              {32845, "File Transfer Dialog"}, {32931, "File Transfer Dialog"}, {32939, "Enter TNC Message"},
              {32895, "Quick AMD Message"}, {32932, "Quick AMD Message"}, {32897, "Terminate Other Address"},
              {32898, "Terminate Own Address"}, {32899, "Operator ACK Request"}, {32905, "Operator ACK Confirm"},
              {32902, "Meet Me"}, {32903, "Channel Definition"}, {32904, "Slot Assignment"}};
  for (const auto& r : rows) {
    frame_->run_command(r.id);
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_NE(shown, nullptr) << r.id;
    EXPECT_EQ(shown->windowTitle(), r.title) << r.id;
    shown->close();
  }
  // Ctrl+Q in a normal link (the AQC-ALE switch off) opens nothing.
  ale_set_signalling_mode(0);
  db_set_aqc_mode(0);
  frame_->run_command(32932);
  QWidget* shown = QApplication::activeModalWidget();
  EXPECT_EQ(shown, nullptr) << shown->windowTitle().toStdString();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class ConfigDialogWidgets : public test::FrameFixture {};

TEST_F(ConfigDialogWidgets, DatarateMenuLineMicPairAndFields) {
  auto* mil110 = frame_->open_dialog<CMil110OptionsDlg>();
  // The data-rate button opens a menu, polled until it is shown.
  mil110->datarate->click();
  QTRY_VERIFY(mil110->datarate_menu->isVisible());
  // The menu has thirteen rates; the fifth sets the button text to "300L" and stores it at once.
  ASSERT_EQ(mil110->datarate_menu->actions().size(), 13);
  mil110->datarate_menu->actions()[4]->trigger();  // "300 BPS LONG"
  EXPECT_EQ(mil110->datarate->text(), "300L");
  EXPECT_EQ(db_get_data_rate(), "300L");
  // Choosing the 1200 carrier disables the fourth symbol button and checks the first.
  mil110->carrier[kCarrier1200]->click();
  EXPECT_FALSE(mil110->symbol[3]->isEnabled());
  EXPECT_TRUE(mil110->symbol[0]->isChecked());
  // Cancel does not undo what the buttons already stored, so the centre frequency stays 1200.
  mil110->reject();
  EXPECT_EQ(db_get_modem_centre_freq(), 1200) << "Cancel keeps what the buttons stored";

  auto* sound = frame_->open_dialog<CSoundcardConfigDlg>();
  // Line in and mic in are exclusive: clicking one unchecks the other.
  sound->line_in->click();
  EXPECT_FALSE(sound->mic_in->isChecked());
  sound->mic_in->click();
  EXPECT_FALSE(sound->line_in->isChecked());
  // The input device list ends with the default device entry, its text starting with a space.
  EXPECT_EQ(sound->input->itemText(sound->input->count() - 1), " Default Device");
  sound->reject();

  auto* tcp = frame_->open_dialog<CTcpIpConfigDlg>();
  tcp->address[0]->clear();
  // The address field holds at most three characters, so "2567" becomes "256".
  QTest::keyClicks(tcp->address[0], "2567");
  EXPECT_EQ(tcp->address[0]->text(), "256");
  // 256 is refused on OK: the dialog stays and focus returns to the first address field.
  tcp->accept();
  EXPECT_TRUE(tcp->isVisible()) << "256 is refused, the dialog stays open";
  EXPECT_EQ(tcp->focusWidget(), tcp->address[0]);
  tcp->reject();
}

// In a run whose host port -P chose, the dialog's fields are what ALE.DAT holds, a line under
// them names the port the run uses, and OK stores the fields as shown.
TEST_F(ConfigDialogWidgets, TcpIpInARunOfMinusPShowsWhatIsStored) {
  // The port is stored in network byte order, so it is written with htons and read back with
  // ntohs.
  db_set_tcp_port(htons(5412));
  db_set_tcp_autostart(0);
  // Sets the run's port as -P5411 would, while ALE.DAT holds 5412 and autostart off.
  host_set_port_choice(5411);
  auto* tcp = frame_->open_dialog<CTcpIpConfigDlg>();
  EXPECT_EQ(tcp->port->text(), "5412");
  EXPECT_FALSE(tcp->enabled->isChecked());
  ASSERT_NE(tcp->run_note, nullptr);
  EXPECT_TRUE(tcp->run_note->text().contains("on port 5411 (-P5411)")) << tcp->run_note->text().toStdString();
  // OK stores the fields as shown, 5412 and off, not the port the run uses.
  tcp->accept();
  EXPECT_FALSE(tcp->isVisible());
  EXPECT_EQ(ntohs(db_get_tcp_port()), 5412);
  EXPECT_EQ(db_get_tcp_autostart(), 0);
  // -1 clears the -P choice, so a later dialog (and later tests) see a run without -P.
  host_set_port_choice(-1);
  tcp = frame_->open_dialog<CTcpIpConfigDlg>();
  EXPECT_EQ(tcp->run_note, nullptr) << "a run with no -P has no such line";
  tcp->reject();
}

TEST_F(ConfigDialogWidgets, PicturesOfEachDialog) {
  const std::filesystem::path out = std::filesystem::path(VESK_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(out);
  auto save = [&](QWidget* w, const char* name) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString((out / name).string()))) << name;
    delete w;
  };
  QWidget* p = frame_.get();
  save(new CMil110OptionsDlg(p), "offscreen-mil110-options.png");
  save(new CFs1052OptionsDlg(p), "offscreen-fs1052-options.png");
  save(new CSoundcardConfigDlg(p), "offscreen-soundcard.png");
  save(new CTcpIpConfigDlg(p), "offscreen-tcpip.png");
  save(new CEmailConfigDlg(p), "offscreen-email.png");
  save(new CFtpConfigDlg(p), "offscreen-ftp.png");
  save(new CRadioPortParamsDlg(p), "offscreen-radio-port-params.png");
  save(new CDllRadioFilenameDlg(p), "offscreen-dll-radio-filename.png");
  save(new CTracingDlg(p), "offscreen-tracing.png");
  save(new CRecorderParametersDlg(p), "offscreen-recorder.png");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class PanelWidgets : public test::FrameFixture {};

TEST_F(PanelWidgets, KeypadSliderAndOptions) {
  // With radio type 149 the panel shows the receive volume control and a slider up to 255.
  db_set_radio_type(149);
  frame_->run_command(32853);  // Tools > Radio Control
  CRadioControlPanelDlg* panel = frame_->m_dlgRadioPanel;
  ASSERT_TRUE(panel->isVisible());
  EXPECT_TRUE(frame_->m_bRadioPanelOpen);
  EXPECT_TRUE(panel->rx_vol->isVisibleTo(panel));
  EXPECT_EQ(panel->slider->maximum(), 255);
  // Keyed "14", then "*", then "235", then Mhz: the display reads " 14235000" and the panel record
  // holds 14,235,000 Hz.
  for (const char* face : {"1", "4", "*", "2", "3", "5", "Mhz"}) panel->buttons.at(face)->click();
  EXPECT_EQ(panel->entry_display->text(), " 14235000");
  EXPECT_EQ(panel->panel.record.rx_freq_hz, 14235000);
  // A status refresh while digits are keyed leaves them.
  panel->buttons.at("7")->click();
  // A status refresh is posted and delivered through the frame; the keyed digits must survive it.
  report_post_status_refresh();
  frame_->take_posts();
  EXPECT_EQ(panel->entry_display->text(), "7");
  // Accept closes the panel and clears the frame's open flag.
  panel->accept();
  EXPECT_FALSE(frame_->m_bRadioPanelOpen);
  // Kenwood type 51 with a model that reports no level: no slider.
  db_set_radio_type(51);
  frame_->run_command(32853);
  EXPECT_FALSE(panel->rx_vol->isVisibleTo(panel));
  panel->accept();

  auto* options = frame_->open_dialog<CMil141OptionsDlg>();
  // The radio list is made editable so a keyword can be typed into it.
  options->editable = true;
  options->radio->setCurrentText("");
  QTest::keyClicks(options->radio->lineEdit(), "FT100");
  // Typed "FT100" is stored as type 133 and the dialog closes.
  options->accept();
  EXPECT_FALSE(options->isVisible());
  EXPECT_EQ(db_get_radio_type(), 133);
}

TEST_F(PanelWidgets, Pictures) {
  const std::filesystem::path out = std::filesystem::path(VESK_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(out);
  // The frame's own radio panel is saved with keep set, since the frame still uses it; only
  // dialogs made here are deleted.
  auto save = [&](QWidget* w, const char* name, bool keep = false) {
    w->show();
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString((out / name).string()))) << name;
    if (!keep) delete w;
  };
  frame_->m_dlgRadioPanel->OnInitDialog();
  save(frame_->m_dlgRadioPanel, "offscreen-radio-panel.png", true);
  frame_->m_dlgRadioPanel->hide();
  save(new CGotoChannelDlg(frame_.get()), "offscreen-goto-channel.png");
  save(new CAreYouSureDlg(frame_.get()), "offscreen-are-you-sure.png");
  save(new CMil141OptionsDlg(frame_.get()), "offscreen-mil141-options.png");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class DbDialogWidgets : public test::FrameFixture {};

TEST_F(DbDialogWidgets, EachDialogFromItsCommandAndPictures) {
  // An own and an other address are added so the address dialogs have entries to show.
  mmi_run_line(std::string("ADD OWN ALFA"));
  mmi_run_line(std::string("ADD OTHER BRAVO"));
  const struct {
    int id;
    const char* title;
    const char* png;
  } rows[] = {{32796, "Add Channel", "add-channel"},
              {32772, "Delete Channel", "delete-channel"},
              {32773, "Select Channel to Modify", "select-channel"},
              {32809, "Channels Information", "channels-info"},
              {32894, "Current Group Setup", "group-setup"},
              {32798, "Add Other Address", "add-other"},
              {32799, "Add Net Address", "add-net"},
              {32797, "Add Own Address", "add-own"},
              {32801, "Delete Other Address", "delete-other"},
              {32802, "Delete Net Address", "delete-net"},
              {32800, "Delete Own Address", "delete-own"},
              {32804, "Select Address", "select-other"},
              {32803, "Select Address", "select-own"},
              {32807, "List Other Addresses", "list-other"},
              {32808, "List Net Address", "list-net"},
              {32806, "Own Addresses ", "own-info"},
              {32834, "Reset Dynamic Other Addresses", "reset-dynamic"},
              {32821, "AMD Received ", "amd-received"},
              {32933, "AMD Received ", "amd-received-key"},
              {32822, "Linking Protection Keys", "lp-keys"},
              {32860, "Data Transfer Encryption Key", "encryption-key"}};
  const std::filesystem::path out = std::filesystem::path(VESK_BINARY_DIR) / "artefacts";
  std::filesystem::create_directories(out);
  for (const auto& r : rows) {
    frame_->run_command(r.id);
    QWidget* shown = QApplication::activeModalWidget();
    ASSERT_NE(shown, nullptr) << r.id;
    EXPECT_EQ(shown->windowTitle(), r.title) << r.id;
    QApplication::processEvents();
    // Each shown dialog is saved under the picture name of its row before it is closed.
    shown->grab().save(QString::fromStdString((out / (std::string("offscreen-") + r.png + ".png")).string()));
    shown->close();
  }
  // The opened-by-others dialogs.
  for (QDialog* d : std::initializer_list<QDialog*>{new CAddressInfoDlg(0, 1, frame_.get()), new CNetAddressesInfoDlg(-1, frame_.get()),
                                                    new CModifyChannelDlg(1, frame_.get()), new CEditGroupLabelDlg(0, frame_.get()),
                                                    new CModifyOtherAddressDlg("BRAVO", frame_.get()),
                                                    new CModifyOwnAddressDlg("ALFA", frame_.get())}) {
    d->show();
    QApplication::processEvents();
    d->grab().save(QString::fromStdString((out / ("offscreen-" + d->windowTitle().toStdString() + ".png")).string()));
    delete d;
  }
}

TEST_F(DbDialogWidgets, KeyFieldsAndRefusals) {
  auto* keys = frame_->open_dialog<CLinkingProtectionKeysDlg>();
  // Sixteen characters are typed: they are raised to upper case and cut to fourteen, keeping the
  // 'G'.
  QTest::keyClicks(keys->keys[0], "12345g78abcdefff");
  EXPECT_EQ(keys->keys[0]->text(), "12345G78ABCDEF") << "upper case, 14 at most";
  // The 'G' is not a hexadecimal digit, so OK is refused and the dialog stays.
  keys->accept();
  EXPECT_TRUE(keys->isVisible()) << "a non-hexadecimal digit is refused";
  // Fourteen hexadecimal digits are taken and the dialog closes.
  keys->keys[0]->setText("12345678ABCDEF");
  keys->accept();
  EXPECT_FALSE(keys->isVisible());
  auto* enc = frame_->open_dialog<CEncryptionKeyDlg>();
  // A four-digit key is refused on OK as well.
  enc->key->setText("0123");
  enc->accept();
  EXPECT_TRUE(enc->isVisible());
  enc->reject();
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

class MenuWidgets : public test::FrameFixture {
 protected:
  // The enabled state of the tool-bar button of a command.
  bool tool_enabled(int id) {
    // A command's tool-bar button is found by matching its tooltip to the command table's tooltip
    // text.
    for (QAction* a : frame_->m_wndToolBar->actions())
      if (a->toolTip() == QString::fromLatin1(command_find(id)->tool_tip)) return a->isEnabled();
    // No matching button reads as disabled.
    return false;
  }
};

TEST_F(MenuWidgets, ScanCommandsFollowTheScanState) {
  // Commands are enabled or disabled only when update_commands runs, so it is called after each
  // change of the scan state.
  db_set_scan_active();
  frame_->update_commands();
  EXPECT_FALSE(frame_->action(32812)->isEnabled());
  EXPECT_FALSE(frame_->action(32849)->isEnabled());
  EXPECT_FALSE(tool_enabled(32850));
  // While scanning only Stop Scan is enabled; after the scan is cleared the other commands are
  // enabled and Stop Scan is not.
  EXPECT_TRUE(frame_->action(32813)->isEnabled());
  db_clear_scan_active();
  frame_->update_commands();
  EXPECT_TRUE(frame_->action(32812)->isEnabled());
  EXPECT_TRUE(frame_->action(32849)->isEnabled());
  // The tool-bar Step Back follows the scan state while the menu entry stays disabled in both
  // states.
  EXPECT_TRUE(tool_enabled(32850)) << "the tool bar's Step Back works";
  EXPECT_FALSE(frame_->action(32847)->isEnabled()) << "Scan > Step Back is always greyed";
  EXPECT_FALSE(frame_->action(32813)->isEnabled());
}

TEST_F(MenuWidgets, GuardsWhileReleased) {
  EngineRequest r;
  // Drains earlier engine requests so the checks below see only those made here.
  while (api_take_request(&r)) {
  }
  db_set_resources(0);
  // With resources released, Start Scan queues no engine request.
  frame_->run_command(32812);  // Start Scan: nothing, and nothing said
  EXPECT_FALSE(api_take_request(&r));
  db_set_scan_active();
  frame_->run_command(32813);  // Stop Scan is not guarded: the radio's scan stops, then the link's
  // Stop Scan runs through the command executor, which is stepped empty before the queue is read.
  while (mmi_executor_step()) {
  }
  ASSERT_TRUE(api_take_request(&r));
  EXPECT_TRUE(std::holds_alternative<StopScanning>(r)) << engine_request_text(r);
}

TEST_F(MenuWidgets, ResetAmdBox) {
  AmdStoreEntry entry{};
  entry.valid = 1;
  std::snprintf(entry.text, sizeof entry.text, "KEEP");
  // The box is answered No, then Yes; an entry is stored before each so the result of each answer
  // is checked on its own.
  for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    db_store_amd(entry);
    frame_->run_command(32917);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "RESET AMD DATABASE");
    // No is the default button, so Enter keeps the database.
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
    box->button(answer)->click();
    QApplication::processEvents();
    // "KEEP" survives only when the answer was No.
    EXPECT_EQ(info_amd_received().find("KEEP") != std::string::npos, answer == QMessageBox::No);
  }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Twelve channels, so that "1" is the start of channels 1, 10, 11 and 12 in the sorted lists.
class TypedTextWidgets : public test::FrameFixture {
 protected:
  TypedTextWidgets() {
    mmi_run_line(std::string("ADD OWN ALFA"));
    // Channels at 4 MHz up to 15 MHz in 1 MHz steps, one for each n from 1 to 12.
    for (int n = 1; n <= 12; ++n) mmi_run_line("ADD CHANNEL " + std::to_string(3000000 + n * 1000000));
  }
  // Types into an editable list as an operator would, then presses Enter in it.
  static void type_and_enter(QComboBox* combo, const char* text) {
    // The dialog active and the list focused, as for an operator's keys.
    for (int i = 0; i < 100 && !combo->lineEdit()->hasFocus(); ++i) {
      QApplication::setActiveWindow(combo->window());
      combo->setFocus();
      QTest::qWait(10);
    }
    EXPECT_TRUE(combo->lineEdit()->hasFocus());
    // Clears the list's text so only what is typed counts.
    combo->setCurrentText("");
    QTest::keyClicks(combo->lineEdit(), text);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QApplication::processEvents();
    // Drains what OK queued for the command executor, so the database shows the result when this
    // returns.
    while (mmi_executor_step()) {  // what OK handed to the command executor
    }
  }
  template <class Dialog>
  static bool closed(const QPointer<Dialog>& dialog) {
    // The dialog counts as closed if it was deleted, leaving the guarded pointer null, or is only
    // hidden.
    return dialog.isNull() || !dialog->isVisible();
  }
};

// What is typed is what is taken: no list entry completes it.
TEST_F(TypedTextWidgets, TypedTextIsNotCompletedFromTheList) {
  ASSERT_EQ(db_channel_in_use(12), 1);
  ale_set_link_state(ALE_STATE_SCANNING_STOPPED);
  QPointer<CGlobalAllcallDlg> allcall = frame_->open_dialog<CGlobalAllcallDlg>();
  // "1" is also the start of "10", "11" and "12"; the call must use channel 1 as typed.
  type_and_enter(allcall->channel, "1");
  EXPECT_TRUE(closed(allcall));
  EXPECT_EQ(db_current_channel_number(), 1) << "the allcall goes out on channel 1, not 10";

  // The current channel is moved away from 1 first, so reaching channel 1 shows that the goto took
  // effect.
  db_select_channel(5);
  QPointer<CGotoChannelDlg> go = frame_->open_dialog<CGotoChannelDlg>();
  type_and_enter(go->channel, "1");
  EXPECT_TRUE(closed(go));
  EXPECT_EQ(db_current_channel_number(), 1);

  QPointer<CDeleteChannelDlg> del = frame_->open_dialog<CDeleteChannelDlg>();
  // Only channel 1 is deleted, channel 10 stays in use.
  type_and_enter(del->pick, "1");
  EXPECT_TRUE(closed(del));
  EXPECT_EQ(db_channel_in_use(1), 0);
  EXPECT_EQ(db_channel_in_use(10), 1);

  // Radio types: a typed keyword selects its own number, also where a longer one begins with it.
  const struct {
    const char* typed;
    int type;
  } radios[] = {{"FT100", 133}, {"RF350", 96}, {"IC706", 6}, {"NONE", 133}};
  for (const auto& r : radios) {
    QPointer<CMil141OptionsDlg> options = frame_->open_dialog<CMil141OptionsDlg>();
    options->editable = true;
    type_and_enter(options->radio, r.typed);
    EXPECT_TRUE(closed(options)) << r.typed;
    EXPECT_EQ(db_get_radio_type(), r.type) << r.typed;
  }
  // An entry picked from the list is taken whole.
  auto* pick = frame_->open_dialog<CDeleteChannelDlg>();
  // Picks the first entry starting with "10" and accepts it directly, so channel 10 is removed.
  pick->pick->setCurrentIndex(pick->pick->findText("10", Qt::MatchStartsWith));
  pick->accept();
  EXPECT_EQ(db_channel_in_use(10), 0);
}

// A refused entry typed into an editable list stays out of the list; Tab leaves a message text
// without typing into it; the file chooser opens in the station folder.
TEST_F(TypedTextWidgets, TypedEntriesTabsAndTheFileChooser) {
  QPointer<CDeleteChannelDlg> del = frame_->open_dialog<CDeleteChannelDlg>();
  // The entry count is kept to show that the refused text is not added to the list.
  const int entries = del->pick->count();
  type_and_enter(del->pick, "999");
  // Closes whatever message box the refusal raised before checking that the dialog stays.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) != nullptr) w->close();
  ASSERT_FALSE(closed(del)) << "channel 999 is refused";
  EXPECT_EQ(del->pick->count(), entries);
  EXPECT_EQ(del->pick->findText("999"), -1);
  del->reject();

  // The link state is set before the message dialogs are opened.
  ale_set_link_state(ALE_STATE_SCANNING_STOPPED);
  std::vector<std::pair<QDialog*, QPlainTextEdit*>> messages;
  auto* dtm = frame_->open_dialog<CDtmMessageDlg>();
  auto* dbm = frame_->open_dialog<CDbmMessageDlg>();
  auto* mil110 = frame_->open_dialog<CMil110MessageDlg>();
  messages = {{dtm, dtm->text}, {dbm, dbm->text}, {mil110, mil110->text}};
  // For each message dialog, Tab must move focus out of the text rather than insert into it, so
  // "CD" goes elsewhere and the text stays "AB".
  for (auto [dialog, text] : messages) {
    for (int i = 0; i < 100 && !text->hasFocus(); ++i) {
      QApplication::setActiveWindow(dialog);
      text->setFocus();
      QTest::qWait(10);
    }
    ASSERT_TRUE(text->hasFocus()) << dialog->windowTitle().toStdString();
    QTest::keyClicks(text, "AB");
    QTest::keyClick(text, Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "CD");
    EXPECT_EQ(text->toPlainText(), "AB") << dialog->windowTitle().toStdString();
    EXPECT_FALSE(text->hasFocus());
    dialog->reject();
  }

  auto* transfer = frame_->open_dialog<CFileTransferDlg>();
  // The file button opens the chooser as a child of the dialog.
  transfer->file_button->click();
  auto* chooser = transfer->findChild<QFileDialog*>();
  ASSERT_NE(chooser, nullptr);
  // Both paths are made canonical, so a symbolic link in the temporary folder does not make equal
  // folders differ.
  EXPECT_EQ(std::filesystem::canonical(chooser->directory().absolutePath().toStdString()),
            std::filesystem::canonical(dir_.path()));
  chooser->reject();
  transfer->reject();
}

// The pickers say what they pick; the channel table shows every column without scrolling.
TEST_F(TypedTextWidgets, PickersAreLabelledAndTheChannelTableIsWhole) {
  const struct {
    int id;  // Channels > Delete, Channels > Modify, Channels > Goto, Addresses > Modify > Other
    const char* label;
  } pickers[] = {{32772, "Channel"}, {32773, "Channel"}, {32823, "Channel"}, {32804, "Address"}};
  for (const auto& p : pickers) {
    frame_->run_command(p.id);
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr) << p.id;
    auto* field = dialog->findChild<QComboBox*>();
    QString label;
    // Searches every form layout of the dialog for the label of its first combo box; the last one
    // found is kept.
    for (auto* form : dialog->findChildren<QFormLayout*>())
      if (auto* l = qobject_cast<QLabel*>(form->labelForField(field))) label = l->text();
    EXPECT_EQ(label, p.label) << p.id;
    dialog->close();
  }

  auto* info = frame_->open_dialog<CChannelsInfoDlg>();
  QApplication::processEvents();
  // The table shows a yes or no column for the channels.
  EXPECT_TRUE(info->text->toPlainText().contains("  YES") || info->text->toPlainText().contains("  NO "));
  // A horizontal scroll maximum of 0 means every column fits in the width.
  EXPECT_EQ(info->text->horizontalScrollBar()->maximum(), 0) << "no column is cut off";
  // The header is at least as wide as its own text.
  EXPECT_GE(info->header->width(), QFontMetrics(info->header->font()).horizontalAdvance(info->header->text()));
  info->reject();
}

// Add Net without a net name: the one warning, no empty box after it.
TEST_F(TypedTextWidgets, AddNetWithoutANameShowsOneBox) {
  auto* net = frame_->open_dialog<CAddNetAddressDlg>();
  // A slot is filled but the net name is left empty.
  net->slots[0]->setCurrentText("ALFA");
  net->accept();
  QApplication::processEvents();
  EXPECT_TRUE(net->isVisible()) << "the dialog stays open with its contents";
  QStringList boxes;
  // Collects the texts of all visible message boxes: exactly one must be the missing-name warning
  // and none may be empty.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) boxes << box->text();
  EXPECT_EQ(boxes.count("Missing NET Address"), 1);
  EXPECT_FALSE(boxes.contains("")) << "no box without a text";
  // Closes every message box, shown or not, before the dialog is rejected.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMessageBox*>(w) != nullptr) w->close();
  net->reject();
}

// Every number field of the station options shows its largest value whole, the release
// switches stand in their titled group.
TEST_F(TypedTextWidgets, OptionNumbersShowTheirLargestValueWhole) {
  auto* options = frame_->open_dialog<CMil141OptionsDlg>();
  QApplication::processEvents();
  // The dialog has one number field for each option in the shared table, in the same order.
  ASSERT_EQ(options->numbers.size(), option_numbers().size());
  for (std::size_t i = 0; i < options->numbers.size(); ++i) {
    QLineEdit* e = options->numbers[i];
    // Each field gets its option's largest value as text.
    const QString text = QString::number(option_numbers()[i].max);
    e->setText(text);
    // Unscrolled, the cursor moves by the text's width from its start to its end.
    e->setCursorPosition(0);
    // Repaints so the cursor position is laid out before its rectangle is read.
    e->repaint();
    // The cursor rectangle's left edge is read at the start and at the end; in an unscrolled field
    // they differ by exactly the text's width, while a narrow field would scroll and change that
    // difference.
    const int start = e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    e->setCursorPosition(static_cast<int>(text.size()));
    e->repaint();
    EXPECT_EQ(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - start, QFontMetrics(e->font()).horizontalAdvance(text))
        << option_numbers()[i].text << " " << e->width() << " px";
  }
  QGroupBox* release = nullptr;
  // Finds the group titled "Release Resources"; the last group with that title wins.
  for (auto* g : options->findChildren<QGroupBox*>())
    if (g->title() == "Release Resources") release = g;
  ASSERT_NE(release, nullptr);
  QStringList inside;
  for (auto* c : release->findChildren<QCheckBox*>()) inside << c->text();
  // The group must hold exactly these three check boxes, in this order.
  EXPECT_EQ(inside, (QStringList{"Radio 1 Com Port", "Radio 1 ALT PTT", "PC Sound Device"}));
  options->reject();
}

}  // namespace
}  // namespace vesk
