/*
 * Builds the small widgets the dialogs share, and the base dialog whose OK is decided by a
 * callback. Line edits and editable lists get an UpperValidator that upper-cases every edit and,
 * given a predicate, refuses characters. fit_text sizes an edit through the style's own size
 * calculation. OkDialog hands OK to its `ok` callback, and the returned DialogOutcome decides
 * whether a box appears, the channel field takes the focus, or the dialog closes. CAmdTextEdit
 * never edits its own text: each typed or committed character goes through OnChar to the owner's
 * append and undo hooks.
 */
#include "ui/qt/dialog_widgets.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeView>
#include <QVBoxLayout>

#include "db/ale_chars.h"
#include "platform/station.h"

namespace vesk {

// Upper-cases the whole input in place so the field shows the change, then tests each character. A
// single refused character makes the edit Invalid, so Qt keeps the earlier text. With no
// predicate, every upper-cased text is Acceptable, and the cursor position is not touched.
QValidator::State UpperValidator::validate(QString& input, int&) const {
  input = input.toUpper();
  if (allowed_)
    for (QChar c : input)
      if (!allowed_(c)) return Invalid;
  return Acceptable;
}

// The validator is the edit's QObject child, so it is freed with the edit; a null `allowed` only
// upper-cases.
QLineEdit* upper_edit(int max_length, QWidget* parent, bool (*allowed)(QChar)) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(max_length);
  edit->setValidator(new UpperValidator(allowed, edit));
  return edit;
}

// The chooser deletes itself when closed, so callers connect to its signals and open it rather
// than keeping the pointer.
QFileDialog* station_file_dialog(QWidget* parent, const QString& title, const QString& filter) {
  auto* chooser = new QFileDialog(parent, title, QString::fromStdString(station().dir().string()), filter);
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  // The size, type and date take the room their texts need; the name the rest.
  if (auto* view = chooser->findChild<QTreeView*>()) {
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Set after the header-wide mode, so column 0, the name, overrides it and takes the width left
    // over.
    view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  return chooser;
}

QLineEdit* amd_field(QWidget* parent) {
  QLineEdit* edit = upper_edit(kDialogAmdMax, parent);
  // Measured on a run of kDialogAmdMax letters N, so a field filled to its limit fits without
  // scrolling.
  fit_text(edit, QString(kDialogAmdMax, 'N'));
  return edit;
}

void no_completion(QComboBox* combo) {
  // A combo that is not editable has no completer or insert policy worth changing, so it is left
  // as it is.
  if (!combo->isEditable()) return;
  combo->setCompleter(nullptr);
  // Return in the field takes the text; it never becomes an entry of the list.
  combo->setInsertPolicy(QComboBox::NoInsert);
}

QComboBox* upper_combo(const std::vector<std::string>& entries, int max_length, QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  QStringList items;
  // Entries are read as Latin-1 bytes; sort() is case sensitive and orders by code point.
  for (const std::string& e : entries) items << QString::fromLatin1(e.c_str());
  items.sort();
  combo->addItems(items);
  // Index -1 leaves the field empty instead of showing the first sorted entry.
  combo->setCurrentIndex(-1);
  combo->lineEdit()->setMaxLength(max_length);
  // No predicate, so after upper-casing any character passes; only the line edit's length limit
  // applies.
  combo->setValidator(new UpperValidator(nullptr, combo));
  // Called after setEditable(true), since no_completion returns early on a combo that is not
  // editable.
  no_completion(combo);
  combo->setMinimumWidth(160);
  return combo;
}

namespace {

int width_for_text(const QLineEdit* edit, const QString& text) {
  // As the edit measures itself: the text, its inner margins (2 px a side), the cursor, the
  // text margins, then the style's frame around them.
  const QFontMetrics fm(edit->font());
  const QMargins tm = edit->textMargins();
  // For example, a text 100 px wide with no text margins gives 100 + 4 + 1 = 105 px before the
  // frame is added.
  const int inner = fm.horizontalAdvance(text) + 2 * 2 + 1 + tm.left() + tm.right();
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  // The style's frame width counts only when the edit draws a frame.
  option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
  option.midLineWidth = 0;
  option.state |= QStyle::State_Sunken;
  option.features = QStyleOptionFrame::None;
  // The style grows the content size by its frame and padding; only the width is used.
  return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, fm.height()), edit).width();
}

}  // namespace

void fit_text(QLineEdit* edit, const QString& text) {
  // The longer text by character count is measured, so an edit that already holds more than the
  // sample is sized for its own text.
  const QString shown = edit->text().size() > text.size() ? edit->text() : text;
  edit->setMinimumWidth(width_for_text(edit, shown));
}

// toLatin1 turns characters outside Latin-1 into '?'.
std::string text_of(const QLineEdit* edit) { return edit->text().toLatin1().toStdString(); }
std::string text_of(const QComboBox* combo) { return combo->currentText().toLatin1().toStdString(); }

// `form` is the top layout; subclasses fill it before calling add_buttons, which appends the
// button row last.
OkDialog::OkDialog(const char* title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  setModal(true);
  form = new QVBoxLayout(this);
}

void OkDialog::add_buttons() {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK goes through the overridden accept so `ok` can keep the dialog open; Cancel closes it
  // directly.
  connect(buttons, &QDialogButtonBox::accepted, this, &OkDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addWidget(buttons);
}

void OkDialog::accept() {
  // With no `ok` bound, a default-constructed DialogOutcome is used, and its defaults decide what
  // happens.
  const DialogOutcome outcome = ok ? ok() : DialogOutcome{};
  if (!outcome.box_text.empty()) {
    // A refusal's warning sits over the dialog, which stays open; other boxes over the window.
    auto* box = new QMessageBox(outcome.close ? QMessageBox::Critical : QMessageBox::Warning,
                                QString::fromLatin1(outcome.box_caption.c_str()),
                                QString::fromLatin1(outcome.box_text.c_str()), QMessageBox::Ok,
                                outcome.close ? parentWidget() : this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block and the box deletes itself, so accept carries on at once.
    box->open();
  }
  if (!outcome.close) {
    // The channel field gets the focus only when the outcome asks for it and a subclass has set
    // the field.
    if (outcome.focus_channel && channel_field != nullptr) channel_field->setFocus();
    return;
  }
  QDialog::accept();
}

// Only the TWS button is read; anything that is not TWS counts as TIS.
Termination TerminationChoice::value() const { return tws->isChecked() ? Termination::Tws : Termination::Tis; }

TerminationChoice add_termination(OkDialog* dialog, Termination preset) {
  TerminationChoice t;
  auto* group = new QGroupBox("Termination", dialog);
  auto* row = new QHBoxLayout(group);
  t.tis = new QRadioButton("TIS", group);
  t.tws = new QRadioButton("TWS", group);
  row->addWidget(t.tis);
  row->addWidget(t.tws);
  (preset == Termination::Tis ? t.tis : t.tws)->setChecked(true);
  dialog->form->addWidget(group);
  return t;
}

CAmdTextEdit::CAmdTextEdit(QWidget* parent) : QLineEdit(parent) {
  // Drops are refused here and in the drag handlers, so no text can reach the edit that way.
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, true);
}

void CAmdTextEdit::OnChar(unsigned code) {
  // Only ASCII codes are upper-cased; 0x08 is unchanged by toupper and reaches the Backspace test.
  if (code < 0x80) code = static_cast<unsigned>(std::toupper(static_cast<int>(code)));
  // For example, 'a' (0x61) becomes 'A' (0x41) and is appended if ale_char_in_64set accepts it.
  // 0xFFFF, passed for characters beyond Latin-1, matches neither test and is dropped.
  if (code < 0x80 && ale_char_in_64set(static_cast<int>(code))) {
    if (hooks.append) hooks.append(static_cast<char>(code));
  } else if (code == 0x08) {
    if (hooks.undo) hooks.undo();
  }
}

void CAmdTextEdit::keyPressEvent(QKeyEvent* event) {
  // Backspace never edits the text itself; it becomes the owner's undo.
  if (event->key() == Qt::Key_Backspace) {
    OnChar(0x08);
    return;
  }
  // Paste, cut and every other editing key are the filter's too: only typed characters count.
  const QString text = event->text();
  if (event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut) || text.isEmpty() ||
      (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    // Ignoring these keys lets them propagate to the dialog. Every other filtered key stays
    // accepted and never reaches QLineEdit.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Tab)
      event->ignore();  // the dialog's own keys
    return;
  }
  // Characters above 0xFF become 0xFFFF so they can never match an accepted code.
  for (QChar c : text) OnChar(c.unicode() < 0x100 ? c.unicode() : 0xFFFF);
}

void CAmdTextEdit::inputMethodEvent(QInputMethodEvent* event) {
  // Only the committed string counts, and QLineEdit's handler is skipped, so preedit text is never
  // inserted.
  for (QChar c : event->commitString()) OnChar(c.unicode() < 0x100 ? c.unicode() : 0xFFFF);
  event->accept();
}

// Ignored drops and context menus never reach QLineEdit, so neither can insert text.
void CAmdTextEdit::dropEvent(QDropEvent* event) { event->ignore(); }
void CAmdTextEdit::dragEnterEvent(QDragEnterEvent* event) { event->ignore(); }
void CAmdTextEdit::contextMenuEvent(QContextMenuEvent* event) { event->ignore(); }

}  // namespace vesk
