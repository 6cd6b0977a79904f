#include "ui/qt/main_frame.h"

#include <QCheckBox>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "command/interpreter.h"
#include "command/listings.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/fsk8.h"
#include "platform/shell.h"
#include "platform/station.h"
#include "radio/serial_output.h"
#include "ui/commands.h"
#include "ui/document.h"
#include "ui/menu_commands.h"
#include "ui/frame_actions.h"
#include "ui/qt/bar_layouts.h"
#include "ui/qt/call_dialogs.h"
#include "ui/qt/dialog_widgets.h"
#include "ui/qt/config_dialogs.h"
#include "ui/qt/db_dialogs.h"
#include "ui/qt/message_dialogs.h"
#include "ui/qt/options_dialog.h"
#include "ui/qt/radio_panel.h"
#include "ui/qt/screen_fit.h"
#include "ui/qt/views.h"
#include "ui/data_bar.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// The window's size where nothing is crowded; on a smaller screen it takes the screen's room.
constexpr QSize kComfortableSize(1180, 860);

// The "FILE ERROR: ..." texts of the lines that `run` logs, one a line (the lines still reach
// every sink).
std::string file_errors_of(const std::function<void()>& run) {
  std::function<void(LogText, const std::string&)> before;
  {
    std::lock_guard<std::mutex> lock(log_state().mutex);
    before = log_state().sink;
  }
  std::string errors;
  log_set_sink([before, &errors](LogText text, const std::string& line) {
    static constexpr char kFileError[] = "[FILE ERROR: ";
    const std::size_t at = line.find(kFileError);
    if (at != std::string::npos) {
      const std::size_t from = at + 1, end = line.rfind(']');
      errors += line.substr(from, end != std::string::npos && end > from ? end - from : std::string::npos) + "\n";
    }
    if (before) before(text, line);
  });
  run();
  log_set_sink(before);
  if (!errors.empty()) errors.pop_back();
  return errors;
}

// A status-bar pane: as wide as the widest text it can be given (its trailing blanks aside) and
// never wider, so the bar's width does not change while the station runs and no figure is cut.
class PaneLabel : public QLabel {
 public:
  PaneLabel(int width, const char* widest, QWidget* parent) : QLabel(parent), width_(width), widest_(widest) {}
  QSize minimumSizeHint() const override { return QSize(reserved(), QLabel::minimumSizeHint().height()); }
  QSize sizeHint() const override { return QSize(reserved(), QLabel::sizeHint().height()); }

 private:
  int reserved() const {
    const int frame = 2 * (frameWidth() + margin() + std::max(indent(), 0));
    return std::max(width_, fontMetrics().horizontalAdvance(QString::fromLatin1(widest_)) + frame);
  }
  int width_;
  const char* widest_;
};

}  // namespace

// ---- the frame ----

CMainFrame::CMainFrame(bool open_database, QWidget* parent) : QMainWindow(parent) {
  if (open_database) {
    // The file errors of the load ("ALE.DAT" rejected, values out of range) are told to the
    // operator in a box once the window shows, not only in the log.
    const std::string errors = file_errors_of(db_open);
    if (!errors.empty()) QTimer::singleShot(0, this, [this, errors] { warning_box(errors, "FILE ERROR"); });
  }
  setWindowTitle(kFrameStartTitle);
  setAttribute(Qt::WA_QuitOnClose, true);

  build_centre();
  build_status_bar();

  m_dlgRadioPanel = new CRadioControlPanelDlg(this);
  connect(m_dlgRadioPanel, &QDialog::finished, this, [this] { m_bRadioPanelOpen = false; });
  bind_frame_handlers();
  build_tool_bar();
  build_data_bar();
  build_menus();
  build_keys();

  connect_status_dialog_bar();

  InitDataBar();
  EnableDataBar(true);

  attach_to_station();
  // The tool bar's buttons follow the station's state (the menus are checked as they open).
  connect(&update_timer_, &QTimer::timeout, this, &CMainFrame::update_commands);
  update_timer_.start(250);
  // The texts already written (the database's load) are shown at once.
  take_posts();
  // Until it is shown: the size where nothing is crowded, or the screen's room.
  const QRect room = screen_room(this);
  resize(kComfortableSize.boundedTo(room.size()));
}

void CMainFrame::build_centre() {
  // The status dialog bar and the splitter with the two views.
  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_wndStatusDlgBar = new StatusDialogBar(centre);
  column->addWidget(new SidewaysScroll(m_wndStatusDlgBar, centre));
  m_wndSplitter = new QSplitter(Qt::Vertical, centre);
  m_dataView = new DataView(m_wndSplitter);
  m_mainView = new CALEView(m_wndSplitter);
  m_wndSplitter->addWidget(m_dataView);
  m_wndSplitter->addWidget(m_mainView);
  // The data pane takes two fifths of the room: a dozen lines at the default size.
  m_wndSplitter->setStretchFactor(0, 2);
  m_wndSplitter->setStretchFactor(1, 3);
  m_wndSplitter->setSizes({200, 300});
  column->addWidget(m_wndSplitter, 1);
  setCentralWidget(centre);
}

void CMainFrame::build_status_bar() {
  // The status bar: 18 text panes, then the key indicators.
  static constexpr int kWidths[18] = {100, 90, 10, 20, 20, 10, 18, 34, 15, 15, 8, 8, 8, 8, 15, 10, 6, 14};
  static constexpr bool kStretch[18] = {false, false, false, true, true, true, true, true, true,
                                        true,  false, false, false, false, true, true, true, true};
  static constexpr const char* kWidest[18] = {
      "FRQ 00000000 LSB-D", "HANDSHAKING", "TX", " ALWAYS", " FS1052", "1800hz", "2.25Khz", "7D1ST1SPNA", "BRDT=50",
      " BRD4800S", "I", "N", "C", "L", "MIN=4800", "FS=1023", "RC=99", "ARQ4800S"};
  // The panes close together and in a smaller type, so that the widest texts of all of them fit
  // a window 1024 px wide in one row; a narrower window has them in two.
  auto* panes = new PaneRows(this);
  QFont pane_font = panes->font();
  pane_font.setPointSizeF(pane_font.pointSizeF() * 0.85);
  panes->setFont(pane_font);
  for (int i = 0; i < 18; ++i) {
    auto* pane = new PaneLabel(kWidths[i], kWidest[i], panes);
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pane->setIndent(2);
    pane->setObjectName(QString("pane%1").arg(i));
    panes->add(pane, kStretch[i]);
    m_wndStatusBar[static_cast<std::size_t>(i)] = pane;
  }
  for (const char* key : {"CAP", "NUM", "SCRL"}) {
    auto* pane = new QLabel(key, panes);
    pane->setEnabled(false);
    panes->add(pane, false);
  }
  statusBar()->setSizeGripEnabled(false);
  statusBar()->addWidget(panes, 1);
}

void CMainFrame::connect_status_dialog_bar() {
  StatusDialogBar* bar = m_wndStatusDlgBar;
  for (auto [button, which] : switch_buttons())
    connect(button, &QPushButton::clicked, this, [this, which = which] {
      frame_toggle(which);
      show_switches();
    });
  bar->twa->viewport()->installEventFilter(this);
  bar->sclc->viewport()->installEventFilter(this);
  bar->macros->installEventFilter(this);
  // A macro runs when it is clicked or Enter is pressed on it, never by moving the selection.
  connect(bar->macros, &QListWidget::itemClicked, this,
          [bar](QListWidgetItem* item) { frame_run_macro(bar->macros->row(item)); });
  connect(bar->command, &QLineEdit::returnPressed, this, [this] {
    m_wndStatusDlgBar->do_cmd->setFocus();
    OnDoCmd();
  });
  connect(bar->do_cmd, &QPushButton::clicked, this, &CMainFrame::OnDoCmd);
  connect(bar->resources, &QPushButton::clicked, this, &CMainFrame::OnResources);
  bar->show_scan_group(db_get_scan_group_label(db_get_scan_group()));
}

void CMainFrame::attach_to_station() {
  // Worker threads reach the window only through the posts.
  batch_timer_.setSingleShot(true);
  connect(&batch_timer_, &QTimer::timeout, this, &CMainFrame::take_posts);
  since_batch_.start();
  {
    // Until detach_from_station() empties them. The message boxes of the lower layers are
    // shown on the window thread, never waited for.
    WindowPosts& posts = window_posts();
    std::lock_guard<std::mutex> lock(posts.mutex);
    posts.hooks.wake = [this] { QMetaObject::invokeMethod(this, &CMainFrame::wake, Qt::QueuedConnection); };
    posts.hooks.message_box = [this](const std::string& text) {
      QMetaObject::invokeMethod(this, [this, text] { warning_box(text); }, Qt::QueuedConnection);
    };
  }
  // The window shows every line; a sink that was there before (a harness's printer) keeps its
  // lines too.
  std::function<void(LogText, const std::string&)> before;
  {
    std::lock_guard<std::mutex> lock(log_state().mutex);
    before = log_state().sink;
  }
  previous_sink_ = before;
  log_set_sink([before](LogText text, const std::string& line) {
    window_posts_line(text, line);
    if (before) before(text, line);
  });
}

void CMainFrame::show_on_screen() { screen_show_main_window(this, kComfortableSize); }

CMainFrame::~CMainFrame() {
  detach_from_station();
  WindowPosts& posts = window_posts();
  std::lock_guard<std::mutex> lock(posts.mutex);
  posts.lines.clear();
  posts.messages = 0;
  posts.call_pending = false;
}

void CMainFrame::detach_from_station() {
  log_set_sink(previous_sink_);
  WindowPosts& posts = window_posts();
  std::lock_guard<std::mutex> lock(posts.mutex);
  posts.hooks.wake = nullptr;
  posts.hooks.message_box = nullptr;
}

void CMainFrame::shut_down() {
  if (shut_down_) return;
  shut_down_ = true;
  // The shut-down sequence, then the document's close (both inside station_app_shutdown).
  shutdown_result_ = shutdown_hook ? shutdown_hook() : 0;
}

void CMainFrame::end_without_window() {
  detach_from_station();
  shut_down();
}

void CMainFrame::warning_box(const std::string& text, const QString& caption) {
  // A box already showing the same text is not shown twice (a port that two steps of one
  // set-up fail to open).
  const QString shown = QString::fromLatin1(text.c_str());
  if (!open_boxes_.insert(shown).second) return;
  auto* box = new QMessageBox(QMessageBox::Warning, caption.isEmpty() ? QApplication::applicationName() : caption,
                              shown, QMessageBox::Ok, this);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::finished, this, [this, shown] { open_boxes_.erase(shown); });
  box->open();
}

void CMainFrame::station_started() {
  m_wndStatusDlgBar->show_scan_group(db_get_scan_group_label(db_get_scan_group()));
  update_commands();
}

void CMainFrame::wake() {
  if (batch_timer_.isActive()) return;
  const qint64 waited = since_batch_.elapsed();
  batch_timer_.start(waited >= 100 ? 0 : static_cast<int>(100 - waited));
}

void CMainFrame::take_posts() {
  since_batch_.restart();
  WindowBatch batch = window_posts_take(shown_);
  if (batch.whole) {
    m_mainView->set_whole(batch.monitor);
    m_dataView->set_whole(batch.frame);
  } else {
    std::string front, end, frame;
    for (auto& [text, line] : batch.lines) {
      if (text == LogText::Monitor)
        front.insert(0, line);  // each newer line above the one before it
      else if (text == LogText::MonitorEnd)
        end += line;
      else
        frame += line;
    }
    m_mainView->add_front(front);
    m_mainView->add_end(end);
    m_dataView->add_end(frame);
  }
  shown_.monitor_count = batch.monitor_count;
  shown_.frame_count = batch.frame_count;
  shown_.resets = batch.resets;
  if (window_batch_has(batch, WM_REFRESH_STATUS)) OnRefreshStatus();
  if (window_batch_has(batch, WM_REFRESH_AUDIO)) OnRefreshAudio();
  if (window_batch_has(batch, WM_RECORDER_STATUS)) OnRecorderStatus();
  if (window_batch_has(batch, WM_MODEM_STATUS)) OnModemStatus();
  if (window_batch_has(batch, WM_LINKED_STATION)) OnLinkedStation();
}

void CMainFrame::OnRefreshStatus() {
  // The tune display shows the transmitter's state: a release with no sound coming in (a lost
  // sound server) brings no audio refresh, so the status's refresh redraws it.
  if (m_wndStatusDlgBar->tuning->picture().transmitting != (ptt_is_active() != 0)) OnRefreshAudio();
  if (isMinimized()) {
    setWindowTitle(QString::fromLatin1(
        frame_minimised_title(report_status_pane(0), report_status_pane(1), report_status_pane(2)).c_str()));
    m_bIconTitle = true;
    return;
  }
  for (int i = 0; i < 18; ++i)
    m_wndStatusBar[static_cast<std::size_t>(i)]->setText(QString::fromLatin1(report_status_pane(i).c_str()));
  if (m_bIconTitle) {
    setWindowTitle(kFrameRestoredTitle);
    m_bIconTitle = false;
  }
  if (m_bRadioPanelOpen && m_dlgRadioPanel != nullptr) {
    ChannelRecord current{};
    const bool has = db_copy_channel(db_current_channel_number(), &current) == 0;
    m_dlgRadioPanel->ShowChannel(has ? &current : nullptr);
  }
}

void CMainFrame::OnRefreshAudio() {
  TuningDisplay* display = m_wndStatusDlgBar->tuning;
  const QRect area = display->contentsRect();
  FskState& fsk = fsk_state();
  if (ptt_is_active()) {
    display->show_picture(tune_transmitting());
  } else if (m_wndStatusDlgBar->tones->isChecked()) {
    float bins[FSK_BINS] = {};
    fsk_get_display_bins(fsk, bins);
    display->show_picture(tune_spectrum(tune_state_, bins, fsk_is_word_synced(fsk), area.width(), area.height()));
  } else {
    float energy[kTuneTimingPoints] = {};
    fsk_get_timing_energy(fsk, energy);
    display->show_picture(
        tune_timing(energy, fsk_get_symbol_phase(fsk), fsk_is_word_synced(fsk), area.width(), area.height()));
  }
}

void CMainFrame::OnRecorderStatus() {
  m_wndStatusDlgBar->recorder->setText(QString::fromLatin1(display_status_texts().recorder.c_str()));
}

void CMainFrame::OnModemStatus() {
  const LogStatusTexts t = display_status_texts();
  m_wndStatusDlgBar->modem_tx->setText(QString::fromLatin1(t.modem_tx.c_str()));
  m_wndStatusDlgBar->modem_rx->setText(QString::fromLatin1(t.modem_rx.c_str()));
  m_wndStatusDlgBar->rx_error->setText(QString::fromLatin1(t.freq_offset.c_str()));
  QLabel* transfer = m_wndStatusDlgBar->transfer;
  transfer->setText(QString::fromLatin1(t.transfer.c_str()));
  transfer->setVisible(!t.transfer.empty());
}

void CMainFrame::OnLinkedStation() {
  const LogStatusTexts t = display_status_texts();
  // The ALE mode text is posted with the same message; it goes to its static.
  if (!t.ale_mode.empty()) m_wndStatusDlgBar->ale_mode->setText(QString::fromLatin1(t.ale_mode.c_str()));
  if (ale_linked_count() > 0 && m_wndDataBar != nullptr)
    m_wndDataBar->address->setText(QString::fromLatin1(t.linked_station.c_str()));
}

namespace {
int selected_row(QListWidget* list) {
  const QList<QListWidgetItem*> items = list->selectedItems();
  return items.isEmpty() ? -1 : list->row(items.front());
}
}  // namespace

void CMainFrame::OnTwaListDblClk() { frame_choose_twa(selected_row(m_wndStatusDlgBar->twa)); }
void CMainFrame::OnSclcListDblClk() { frame_choose_sclc(selected_row(m_wndStatusDlgBar->sclc)); }

void CMainFrame::OnDoCmd() {
  QLineEdit* edit = m_wndStatusDlgBar->command;
  frame_do_cmd(edit->text().toLatin1().toStdString());
  edit->setText(kFrameDoCmdText);
}

void CMainFrame::OnResources() { frame_resources(); }

void CMainFrame::InitDataBar() {
  m_wndDataBar->amd->setChecked(true);
  for (QCheckBox* box : {m_wndDataBar->brd_fec, m_wndDataBar->mmi_cli}) box->setChecked(false);
}

void CMainFrame::OnEnter() {
  DataBar* bar = m_wndDataBar;
  DataBarFields f;
  f.address = text_of(bar->address);
  f.text = text_of(bar->text);
  f.mode = bar->amd->isChecked()      ? DataBarMode::Amd
           : bar->dtm->isChecked()    ? DataBarMode::Dtm
           : bar->dbm->isChecked()    ? DataBarMode::Dbm
           : bar->tnc->isChecked()    ? DataBarMode::Tnc
           : bar->fs1052->isChecked() ? DataBarMode::Fs1052
                                      : DataBarMode::None;
  f.broadcast = bar->brd_fec->isChecked();
  f.command = bar->mmi_cli->isChecked();
  data_bar_remember(f.text);
  const DataBarCheck check = data_bar_check(f);
  if (check.acts) window_post(DataBarEnter{f});
  if (check.clears_text) bar->text->clear();
}

void CMainFrame::OnResetModem() {
  mmi_post_engine_request(ResetModem{});
  m_wndDataBar->text->setFocus();
}

void CMainFrame::OnSendRpt() { m_wndDataBar->text->setFocus(); }

void CMainFrame::OnClearMsg() {
  display_clear_frame_pane();
  m_wndDataBar->text->setFocus();
}

void CMainFrame::OnReuseLast() {
  m_wndDataBar->text->setText(QString::fromLatin1(data_bar_last_line().c_str()));
  m_wndDataBar->text->setFocus();
}

void CMainFrame::OnMilsBrd() {
  if (!data_bar_mils_brd_allowed()) return;
  m_wndDataBar->brd_fec->setChecked(false);
  m_wndDataBar->mmi_cli->setChecked(false);
  m_wndDataBar->address->setText(QString::fromLatin1(data_bar_mils_brd().c_str()));
  m_wndDataBar->text->setFocus();
}

void CMainFrame::EnableDataBar(bool on) {
  if (m_wndDataBar != nullptr) m_wndDataBar->setEnabled(on);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  StatusDialogBar* bar = m_wndStatusDlgBar;
  if (event->type() == QEvent::MouseButtonDblClick) {
    // The entry under the pointer is the one chosen; on an empty part, the selection (if any).
    for (QListWidget* list : {bar->twa, bar->sclc}) {
      if (watched != list->viewport()) continue;
      const QModelIndex at = list->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (at.isValid()) list->setCurrentRow(at.row());
      if (list == bar->twa)
        OnTwaListDblClk();
      else
        OnSclcListDblClk();
    }
  }
  if (watched == bar->macros && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && bar->macros->currentRow() >= 0) {
      frame_run_macro(bar->macros->currentRow());
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (!shut_down_) {
    update_timer_.stop();
    const std::string errors = file_errors_of([this] { shut_down(); });
    take_posts();
    if (shutdown_result_ < 0 && !close_unattended_) {
      // "ALE.DAT" could not be saved (a read-only folder, a full disk): the window stays until
      // the operator has read why; the station has ended already.
      auto* box = new QMessageBox(QMessageBox::Critical, "FILE ERROR",
                                  QString::fromLatin1(("ALE.DAT was not saved: the changes of this run are lost.\n\n" +
                                                       errors).c_str()),
                                  QMessageBox::Ok, this);
      box->setAttribute(Qt::WA_DeleteOnClose);
      connect(box, &QMessageBox::finished, this, &QWidget::close, Qt::QueuedConnection);
      box->open();
      event->ignore();
      return;
    }
  }
  event->accept();
}

void CMainFrame::close_unattended() {
  close_unattended_ = true;
  close();
}

}  // namespace vesk
