// The main window's commands: its menus, tool bar, data bar and keys built from the command
// table, the handlers of the commands that open a dialog or work on the window, the File menu.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "command/interpreter.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "platform/station.h"
#include "platform/version.h"
#include "ui/commands.h"
#include "ui/document.h"
#include "ui/frame_actions.h"
#include "ui/menu_commands.h"
#include "ui/qt/call_dialogs.h"
#include "ui/qt/config_dialogs.h"
#include "ui/qt/db_dialogs.h"
#include "ui/qt/dialog_widgets.h"
#include "ui/qt/main_frame.h"
#include "ui/qt/message_dialogs.h"
#include "ui/qt/options_dialog.h"
#include "ui/qt/radio_panel.h"
#include "ui/qt/views.h"

namespace vesk {

namespace {

constexpr const char* kNewDocumentQuestion =
    "Clear the activity log and the message pane?\nTheir lines stay in the daily log files when logging to disk is on.";

}  // namespace

// actions_ is a multimap, so one id can have several actions. The first one found is kept, then
// replaced by any action not parented by the tool bar, so a menu item wins. Null when the id has
// none.
QAction* CMainFrame::action(int id) const {
  // The menu item when there is one, else the tool-bar button.
  QAction* found = nullptr;
  for (auto [it, end] = actions_.equal_range(id); it != end; ++it)
    if (found == nullptr || it->second->parent() != m_wndToolBar) found = it->second;
  return found;
}

// Every menu, tool-bar and shortcut trigger lands here. Nothing runs without a table row and a
// handler, or when command_may_run refuses the current context, so an action left enabled cannot
// bypass the rule.
void CMainFrame::run_command(int id) {
  const CommandRow* row = command_find(id);
  auto it = handlers_.find(id);
  if (row == nullptr || it == handlers_.end()) return;
  if (!command_may_run(*row, command_context_now(), true)) return;
  it->second();
}

std::array<std::pair<QPushButton*, FrameSwitch>, 4> CMainFrame::switch_buttons() const {
  const StatusDialogBar* bar = m_wndStatusDlgBar;
  // The order pairs each status-bar button with its switch; show_switches walks it.
  return {{{bar->aqc_ale, FrameSwitch::AqcAle},
           {bar->sounding, FrameSwitch::Sounding},
           {bar->aqc_burst, FrameSwitch::AqcBurst},
           {bar->linked_twx, FrameSwitch::LinkedTwx}}};
}

void CMainFrame::show_switches() {
  // A switch button shows the option as it is, whoever changed it (a command, a scan start).
  for (auto [button, which] : switch_buttons()) button->setChecked(frame_switch_on(which));
}

// Runs before each top-level menu opens and after the bars are built. An action with no handler
// passes false, so command_enabled can grey it out.
void CMainFrame::update_commands() {
  show_switches();
  const CommandContext ctx = command_context_now();
  for (auto& [id, act] : actions_) {
    const CommandRow* row = command_find(id);
    if (row != nullptr) act->setEnabled(command_enabled(*row, ctx, handlers_.count(id) != 0));
  }
}

// Each row's menu string is a '|'-separated path: the leading parts name menus and the last names
// the item. Submenus are shared by the growing key, for example "File|" and then "File|Recent|".
// Only top-level menus refresh on aboutToShow and go into menus_.
void CMainFrame::build_menus() {
  std::map<std::string, QMenu*> menus;
  for (const CommandRow& row : command_table()) {
    if (row.menu == nullptr) continue;
    const QStringList path = QString::fromLatin1(row.menu).split('|');
    QMenu* parent = nullptr;
    std::string key;
    for (int i = 0; i + 1 < path.size(); ++i) {
      key += path[i].toStdString() + "|";
      QMenu*& m = menus[key];
      if (m == nullptr) {
        m = parent == nullptr ? menuBar()->addMenu(path[i]) : parent->addMenu(path[i]);
        if (parent == nullptr) {
          connect(m, &QMenu::aboutToShow, this, &CMainFrame::update_commands);
          menus_.push_back(m);
        }
      }
      parent = m;
    }
    if (row.separator_before) parent->addSeparator();
    QString text = path.back();
    // Only the first of the ';'-separated keys is shown, after a tab that Qt draws as the shortcut
    // column; build_keys binds the keys themselves.
    if (const char* keys = command_menu_keys(row)) text += "\t" + QString::fromLatin1(keys).split(';').front();
    QAction* act = parent->addAction(text);
    const int id = row.id;
    // The id is captured by value, so each action runs its own command.
    connect(act, &QAction::triggered, this, [this, id] { run_command(id); });
    actions_.emplace(id, act);
  }
  update_commands();
}

void CMainFrame::build_tool_bar() {
  // The old bar's actions leave actions_ before the bar is deleted, since the bar owns them and
  // the map would otherwise point at freed actions.
  if (m_wndToolBar != nullptr) {
    for (auto it = actions_.begin(); it != actions_.end();)
      it = it->second->parent() == m_wndToolBar ? actions_.erase(it) : std::next(it);
    delete m_wndToolBar;
  }
  m_wndToolBar = new QToolBar("Tool Bar", this);
  m_wndToolBar->setObjectName("toolbar");
  m_wndToolBar->setAllowedAreas(Qt::AllToolBarAreas);
  m_wndToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each face is keyed by command id; a tool-bar row with no face shows "?".
  static const std::map<int, const char*> kFaces = {
      {32835, "CLR"}, {32833, "MUTE"}, {32828, "PTT"},  {32850, "<<"},    {32813, "STOP"},
      {32849, ">>"},  {32812, "SCAN"}, {139, "CALL"},   {166, "AMD"},     {156, "CLEAR"},
      {32815, "KILL"}, {32853, "RADIO"}, {32866, "VID"}, {32900, "--"},   {32906, "--"}};
  std::vector<const CommandRow*> rows;
  for (const CommandRow& row : command_table())
    if (row.tool != 0) rows.push_back(&row);
  // Rows are sorted by tool number, whose tens digit is the group, and a separator goes between
  // groups. For example, tools 11, 12 and 21 give 11 12 | 21.
  std::sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) { return a->tool < b->tool; });
  int group = 0;
  for (const CommandRow* row : rows) {
    if (group != 0 && row->tool / 10 != group) m_wndToolBar->addSeparator();
    group = row->tool / 10;
    auto face = kFaces.find(row->id);
    // Parenting the action to the tool bar is what action() and the erase loop above test.
    QAction* act = new QAction(face != kFaces.end() ? face->second : "?", m_wndToolBar);
    act->setToolTip(QString::fromLatin1(row->tool_tip));
    const int id = row->id;
    connect(act, &QAction::triggered, this, [this, id] { run_command(id); });
    m_wndToolBar->addAction(act);
    actions_.emplace(id, act);
  }
  addToolBar(Qt::TopToolBarArea, m_wndToolBar);
  update_commands();
}

void CMainFrame::build_data_bar() {
  // A bar built anew (Open Data Bar) keeps the choices and texts of the one it replaces, so a
  // send mode is always chosen.
  struct Kept {
    int mode = 0;  // the index of the checked mode button
    bool broadcast = false, command = false;
    QString address, text;
  };
  std::optional<Kept> kept;
  // The choices are read before the dock is deleted, because deleting it deletes the old bar, its
  // child.
  if (m_wndDataBar != nullptr) {
    DataBar* old = m_wndDataBar;
    const QRadioButton* modes[] = {old->amd, old->dtm, old->dbm, old->tnc, old->fs1052};
    Kept k;
    // If no mode is checked, mode stays 0 and the new bar checks AMD.
    for (int i = 0; i < 5; ++i)
      if (modes[i]->isChecked()) k.mode = i;
    k.broadcast = old->brd_fec->isChecked();
    k.command = old->mmi_cli->isChecked();
    k.address = old->address->text();
    k.text = old->text->text();
    kept = k;
  }
  // Deleting a null dock on the first build does nothing.
  delete m_wndDataBarDock;
  m_wndDataBarDock = new QToolBar("Data Bar", this);
  m_wndDataBarDock->setObjectName("databar");
  m_wndDataBarDock->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  m_wndDataBar = new DataBar(m_wndDataBarDock);
  m_wndDataBarDock->addWidget(m_wndDataBar);
  DataBar* bar = m_wndDataBar;
  // Return in either field and the ENTER button all run OnEnter.
  connect(bar->address, &QLineEdit::returnPressed, this, &CMainFrame::OnEnter);
  connect(bar->text, &QLineEdit::returnPressed, this, &CMainFrame::OnEnter);
  connect(bar->enter, &QPushButton::clicked, this, &CMainFrame::OnEnter);
  connect(bar->send_rpt, &QPushButton::clicked, this, &CMainFrame::OnSendRpt);
  connect(bar->reset_modem, &QPushButton::clicked, this, &CMainFrame::OnResetModem);
  connect(bar->clear_msg, &QPushButton::clicked, this, &CMainFrame::OnClearMsg);
  connect(bar->reuse_last, &QPushButton::clicked, this, &CMainFrame::OnReuseLast);
  connect(bar->mils_brd, &QPushButton::clicked, this, &CMainFrame::OnMilsBrd);
  addToolBar(Qt::BottomToolBarArea, m_wndDataBarDock);
  if (kept) {
    QRadioButton* modes[] = {bar->amd, bar->dtm, bar->dbm, bar->tnc, bar->fs1052};
    modes[kept->mode]->setChecked(true);
    bar->brd_fec->setChecked(kept->broadcast);
    bar->mmi_cli->setChecked(kept->command);
    bar->address->setText(kept->address);
    bar->text->setText(kept->text);
  }
}

void CMainFrame::build_keys() {
  for (const CommandRow& row : command_table()) {
    if (row.keys == nullptr) continue;
    for (const QString& key : QString::fromLatin1(row.keys).split(';')) {
      // Every ';'-separated key gets its own window-wide QShortcut, routed through run_command.
      auto* shortcut = new QShortcut(QKeySequence(key), this);
      const int id = row.id;
      // The command's update rule is checked before it runs, as for a menu item.
      connect(shortcut, &QShortcut::activated, this, [this, id] { run_command(id); });
    }
  }
}

LogView* CMainFrame::active_view() const {
  // The data view counts as active only while it has the focus; otherwise the main view does.
  if (m_dataView->hasFocus()) return m_dataView;
  return m_mainView;
}

void CMainFrame::open_document(const std::filesystem::path& document, const char* name) {
  // Whatever keeps the document from opening is said in a box as well as in the log.
  const std::string problem = frame_open_document(document, name);
  // An empty problem string means the document opened.
  if (!problem.empty()) warning_box(problem);
}

// A new document has no file: its first Save asks for one (the file opened before is kept).
// It empties both views, so the operator is asked first, No the default.
void CMainFrame::file_new() {
  auto* box = new QMessageBox(QMessageBox::Question, "New", kNewDocumentQuestion, QMessageBox::Yes | QMessageBox::No, this);
  box->setDefaultButton(QMessageBox::No);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // finished fires on every close, Escape included, so only a click on Yes clears. document_path
  // is cleared after doc_new, so the next Save asks for a file.
  connect(box, &QMessageBox::finished, this, [this, box] {
    if (box->clickedButton() != box->button(QMessageBox::Yes)) return;
    doc_new();
    document_path.clear();
  });
  box->open();
}

void CMainFrame::qrg_file_dialog(bool dump) {
  QFileDialog* dialog = station_file_dialog(this, dump ? "Dump QRG File" : "Load QRG File", "Frequency Files (*.qrg)");
  dialog->setDefaultSuffix("qrg");
  dialog->setAcceptMode(dump ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Dump accepts any name and appends .qrg when it has none; Load needs an existing file.
  dialog->setFileMode(dump ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  connect(dialog, &QFileDialog::fileSelected, this, [dump](const QString& file) {
    dump ? app_dump_qrg(file.toStdString()) : app_load_qrg(file.toStdString());
  });
  dialog->open();
}

void CMainFrame::file_open() {
  QFileDialog* dialog = station_file_dialog(this, "Open");
  dialog->setFileMode(QFileDialog::ExistingFile);
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
    const std::filesystem::path path = file.toStdString();
    // document_path changes only on success, so after a failed open Save still targets the earlier
    // file.
    if (doc_open(path)) {
      document_path = path;
    } else {
      auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                  "Cannot open " + file + ": not a document file.", QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
  });
  dialog->open();
}

void CMainFrame::file_save() {
  // save_to is copied into the chooser's slot, so it outlives this call. document_path is set only
  // after a successful write.
  auto save_to = [this](const std::filesystem::path& path) {
    if (doc_save(path, log_monitor_text())) {
      document_path = path;
    } else {
      auto* box = new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                                  "Cannot save " + QString::fromStdString(path.string()), QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    }
  };
  // With a known path, Save writes at once; otherwise it becomes Save As through the chooser.
  if (!document_path.empty()) {
    save_to(document_path);
    return;
  }
  QFileDialog* dialog = station_file_dialog(this, "Save As");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  connect(dialog, &QFileDialog::fileSelected, this, [save_to](const QString& file) { save_to(file.toStdString()); });
  dialog->open();
}

void CMainFrame::file_print() {
  // The printer is made on the heap so it outlives this call. It is used when the dialog is
  // accepted and freed when the self-deleting dialog is destroyed.
  auto* printer = new QPrinter;
  auto* dialog = new QPrintDialog(printer, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Only the main view is printed.
  connect(dialog, &QDialog::accepted, this, [this, printer] { m_mainView->print(printer); });
  connect(dialog, &QObject::destroyed, [printer] { delete printer; });
  dialog->open();
}

namespace {

// The menu commands that open a dialog (some dialogs have two).
struct DialogCommandRow {
  int id;
  void (CMainFrame::*open)();
};

// Several ids open the same dialog; for example, 139 carries the CALL face on the tool bar, and
// each id gets its own handler.
constexpr DialogCommandRow kDialogCommands[] = {
    {32779, &CMainFrame::show_dialog<CIndividualCallDlg>},
    {139, &CMainFrame::show_dialog<CIndividualCallDlg>},
    {32780, &CMainFrame::show_dialog<CNetCallDlg>},
    {32781, &CMainFrame::show_dialog<CGroupCallDlg>},
    {32782, &CMainFrame::show_dialog<CGlobalAllcallDlg>},
    {32783, &CMainFrame::show_dialog<CSelectiveAllcallDlg>},
    {32784, &CMainFrame::show_dialog<CGlobalAnycallDlg>},
    {32785, &CMainFrame::show_dialog<CSelectiveAnycallDlg>},
    {32786, &CMainFrame::show_dialog<CIndividualClearDlg>},
    {156, &CMainFrame::show_dialog<CIndividualClearDlg>},
    {32787, &CMainFrame::show_dialog<CClearNetDlg>},
    {32788, &CMainFrame::show_dialog<CGroupClearDlg>},
    {32789, &CMainFrame::show_dialog<CClearGlobalAllcallDlg>},
    {32825, &CMainFrame::show_dialog<CStationsLinkedDlg>},
    {32820, &CMainFrame::show_dialog<CSendAmdMessageDlg>},
    {166, &CMainFrame::show_dialog<CSendAmdMessageDlg>},
    {32927, &CMainFrame::show_dialog<CSendAmdMessageDlg>},
    {32817, &CMainFrame::show_dialog<CDtmMessageDlg>},
    {32930, &CMainFrame::show_dialog<CDtmMessageDlg>},
    {32818, &CMainFrame::show_dialog<CDbmMessageDlg>},
    {32928, &CMainFrame::show_dialog<CDbmMessageDlg>},
    {32862, &CMainFrame::show_dialog<CMil110MessageDlg>},
    {32929, &CMainFrame::show_dialog<CMil110MessageDlg>},
    {32845, &CMainFrame::show_dialog<CFileTransferDlg>},
    {32931, &CMainFrame::show_dialog<CFileTransferDlg>},
    {32939, &CMainFrame::show_dialog<CTncMessageDlg>},
    {32895, &CMainFrame::show_dialog<CQuickAmdMessageDlg>},
    {32897, &CMainFrame::show_dialog<CTerminateOtherAddressDlg>},
    {32898, &CMainFrame::show_dialog<CTerminateOwnAddressDlg>},
    {32899, &CMainFrame::show_dialog<COperatorAckRequestDlg>},
    {32905, &CMainFrame::show_dialog<COperatorAckConfirmDlg>},
    {32902, &CMainFrame::show_dialog<CMeetMeDlg>},
    {32903, &CMainFrame::show_dialog<CChannelDefinitionDlg>},
    {32904, &CMainFrame::show_dialog<CSlotAssignmentDlg>},
    {32867, &CMainFrame::show_dialog<CMil110OptionsDlg>},
    {32823, &CMainFrame::show_dialog<CGotoChannelDlg>},
    {32796, &CMainFrame::show_dialog<CAddChannelDlg>},
    {32772, &CMainFrame::show_dialog<CDeleteChannelDlg>},
    {32773, &CMainFrame::show_dialog<CSelectChannelDlg>},
    {32809, &CMainFrame::show_dialog<CChannelsInfoDlg>},
    {32798, &CMainFrame::show_dialog<CAddOtherAddressDlg>},
    {32799, &CMainFrame::show_dialog<CAddNetAddressDlg>},
    {32797, &CMainFrame::show_dialog<CAddOwnAddressDlg>},
    {32801, &CMainFrame::show_dialog<CDeleteOtherAddressDlg>},
    {32802, &CMainFrame::show_dialog<CDeleteNetAddressDlg>},
    {32800, &CMainFrame::show_dialog<CDeleteOwnAddressDlg>},
    {32804, &CMainFrame::show_dialog<CSelectOtherAddressDlg>},
    {32803, &CMainFrame::show_dialog<CSelectOwnAddressDlg>},
    {32807, &CMainFrame::show_dialog<CListOtherAddressesDlg>},
    {32808, &CMainFrame::show_dialog<CListNetAddressDlg>},
    {32806, &CMainFrame::show_dialog<COwnAddressesInfoDlg>},
    {32834, &CMainFrame::show_dialog<CResetDynamicAddressesDlg>},
    {32821, &CMainFrame::show_dialog<CAmdReceivedDlg>},
    {32933, &CMainFrame::show_dialog<CAmdReceivedDlg>},
    {32822, &CMainFrame::show_dialog<CLinkingProtectionKeysDlg>},
    {32860, &CMainFrame::show_dialog<CEncryptionKeyDlg>},
    {32863, &CMainFrame::show_dialog<CFs1052OptionsDlg>},
    {32896, &CMainFrame::show_dialog<CSoundcardConfigDlg>},
    {32855, &CMainFrame::show_dialog<CTcpIpConfigDlg>},
    {32839, &CMainFrame::show_dialog<CRecorderParametersDlg>},
    {32836, &CMainFrame::show_dialog<CTracingDlg>},
    {32859, &CMainFrame::show_dialog<CEmailConfigDlg>},
};

// The menu commands the station runs as they are, without the window.
struct StationCommandRow {
  int id;
  void (*run)();
};

// Captureless lambdas convert to plain function pointers, so they sit in the constexpr table
// beside named functions.
constexpr StationCommandRow kStationCommands[] = {
    {32901, [] { mmi_post_engine_request(ResetModem{}); }},
    {32812, app_start_scan},
    {32813, app_stop_scan},
    {32831, app_toggle_scan},
    {32849, [] { app_step(true); }},
    {32850, [] { app_step(false); }},
    {32815, app_kill},
    {32835, app_clear_screen},
    {32833, app_mute_toggle},
    {32826, [] { app_mute(true); }},
    {32827, [] { app_mute(false); }},
    {32828, app_push_to_talk},
    {32866, app_voice_id},
};

}  // namespace

// Replaces handlers_ whole: first the window's own commands, then both tables. Table entries are
// assigned with operator[], so any id also listed above ends with the table's handler.
void CMainFrame::bind_frame_handlers() {
  auto dock_tool_bar = [this] {
    // Puts the existing bar back in the top area and shows it, undoing a hide or a move.
    addToolBar(Qt::TopToolBarArea, m_wndToolBar);
    m_wndToolBar->show();
  };
  // The commands that work on the window itself.
  handlers_ = {
      {57665, [this] { close(); }},
      {32908, [this] { active_view()->selectAll(); }},
      {57634,
       [this] {
         // The main view's selection wins; with no selection in either view, nothing is copied.
         if (m_mainView->textCursor().hasSelection())
           m_mainView->copy();
         else if (m_dataView->textCursor().hasSelection())
           m_dataView->copy();
       }},
      {57643, [] {}},
      {32942, dock_tool_bar},
      {32907, dock_tool_bar},
      {32945,
       [this] {
         // Rebuilt rather than only shown, so the actions and faces come fresh from the command
         // table.
         build_tool_bar();
         m_wndToolBar->show();
       }},
      {32940,
       [this] {
         addToolBar(Qt::BottomToolBarArea, m_wndDataBarDock);
         m_wndDataBarDock->show();
       }},
      {32941,
       [this] {
         // build_data_bar carries the old bar's choices and texts into the new one before it is
         // enabled.
         build_data_bar();
         EnableDataBar(true);
       }},
      {32932,
       [this] {
         // Ctrl+Q: only while claimed, linked and in AQC-ALE mode.
         if (db_get_resources() == 1 && ale_link_state() == ALE_STATE_LINKED_IDLE && db_get_aqc_mode() == 1)
           open_dialog<CQuickAmdMessageDlg>();
       }},
      {32853,
       [this] {
         // The flag is set before the panel initialises and opens without blocking.
         m_bRadioPanelOpen = true;
         m_dlgRadioPanel->OnInitDialog();
         m_dlgRadioPanel->open();
       }},
      {32810, [this] { open_dialog<CMil141OptionsDlg>()->editable = true; }},
      {32894,
       [this] {
         auto* d = open_dialog<CGroupSetupDlg>();
         // The scan group label is refreshed whenever the dialog finishes, whether by OK or
         // Cancel.
         connect(d, &QDialog::finished, this, [this] {
           m_wndStatusDlgBar->show_scan_group(db_get_scan_group_label(db_get_scan_group()));
         });
       }},
      {32917,
       [this] {
         // Application-modal, No the default; it blocks no worker and no code waits for it.
         auto* box = new QMessageBox(QMessageBox::Critical, kResetAmdCaption, kResetAmdText,
                                     QMessageBox::Yes | QMessageBox::No, this);
         box->setDefaultButton(QMessageBox::No);
         box->setWindowModality(Qt::ApplicationModal);
         box->setAttribute(Qt::WA_DeleteOnClose);
         // finished fires on every close; only Yes passes true, while No or Escape pass false.
         connect(box, &QMessageBox::finished, this, [box] { app_reset_amd(box->clickedButton() == box->button(QMessageBox::Yes)); });
         box->open();
       }},
      {32814, [this] { qrg_file_dialog(false); }},
      {32819, [this] { qrg_file_dialog(true); }},
      {57664,
       [this] {
         auto* about = new CAboutDlg(this);
         // The About box deletes itself when closed, so nothing keeps the pointer.
         about->setAttribute(Qt::WA_DeleteOnClose);
         about->open();
       }},
      {32936, [this] { open_document(station().dir() / "ZUVOVID.EXE", "ZUVOVID.EXE"); }},
      {57670, [this] { open_document(frame_help_document(station().dir()), "vudadiravudav.pdf"); }},
      {57600, [this] { file_new(); }},
      {57601, [this] { file_open(); }},
      {57603, [this] { file_save(); }},
      {57607, [this] { file_print(); }},
      {57680, [this] { (m_mainView->hasFocus() ? static_cast<QWidget*>(m_dataView) : m_mainView)->setFocus(); }},
      {57681, [this] { (m_dataView->hasFocus() ? static_cast<QWidget*>(m_mainView) : m_dataView)->setFocus(); }},
  };
  // The member pointer is copied into each lambda and called on this window.
  for (const DialogCommandRow& row : kDialogCommands) handlers_[row.id] = [this, open = row.open] { (this->*open)(); };
  // Station commands ignore the window; each plain function pointer becomes the std::function
  // handler.
  for (const StationCommandRow& row : kStationCommands) handlers_[row.id] = row.run;
}

// ---- About ----

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About VESK-ALE");
  auto* row = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  // The style's standard computer icon, drawn at 48 × 48.
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  const std::string release =
      std::string("VESK-ALE Standard Edition (SE) v") + vesk_release() + " [Build " + vesk_build() + "]";
  for (const char* line : {release.c_str(), "MIL-STD-188-141A H.F Link Establishment Controller",
                           "MIL-STD-188-110A Serial Tone Modem", "FED-STD-1052 Appendix B  Data Link Controller"})
    column->addWidget(new QLabel(line, this));
  auto* ok = new QPushButton("OK", this);
  // As the default button, OK answers Return.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok, 0, Qt::AlignRight);
  row->addLayout(column);
}

}  // namespace vesk
