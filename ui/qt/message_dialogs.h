// The message and file dialogs, the Quick AMD dialog and the AQC-ALE order dialogs. Each OK
// hands its fields to the Qt-free functions of ui/message_dialogs.h.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/message_dialogs.h"
#include "ui/qt/dialog_widgets.h"

namespace vesk {

// Send AMD Message: an address combo and a one-line AMD field, handed to send_amd_ok at OK.
class CSendAmdMessageDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CSendAmdMessageDlg(QWidget* parent = nullptr);
  QComboBox* address;
  QLineEdit* amd;
  // Found by its text after add_buttons; nullptr if no button reads OK.
  QPushButton* ok_button;
  // Set in the constructor from message_dialog_restriction; decides whether OK and the AMD field
  // start disabled.
  AqcRestriction restriction;
};

// The DTM and DBM dialogs: a text of up to 64000 characters, TO:, ARQ/BRD, Terminate when done.
class CTransferMessageDlg : public OkDialog {
  Q_OBJECT
 public:
  // Shared body of the two forms below; dtm picks the title, the stored mode that preselects ARQ
  // or BRD, and the restriction looked up.
  CTransferMessageDlg(bool dtm, QWidget* parent);
  QPlainTextEdit* text;
  QComboBox* address;
  QRadioButton* arq;
  QRadioButton* brd;
  QCheckBox* terminate;
  QPushButton* ok_button;
  AqcRestriction restriction;
};
// The DTM form, built with dtm true.
class CDtmMessageDlg : public CTransferMessageDlg {
  Q_OBJECT
 public:
  explicit CDtmMessageDlg(QWidget* parent = nullptr) : CTransferMessageDlg(true, parent) {}
};
// The DBM form, built with dtm false.
class CDbmMessageDlg : public CTransferMessageDlg {
  Q_OBJECT
 public:
  explicit CDbmMessageDlg(QWidget* parent = nullptr) : CTransferMessageDlg(false, parent) {}
};

// File Transfer: the other station, FS-1052 or ALE DBM, and a chosen file.
class CFileTransferDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CFileTransferDlg(QWidget* parent = nullptr);
  QComboBox* address;
  QRadioButton* fs1052;
  QRadioButton* dbm;
  QPushButton* file_button;
  QLabel* file;
  QPushButton* ok_button;
  // Set only from the chooser's selection; empty until a file is chosen.
  std::string path;
  AqcRestriction restriction;
};

// MIL-STD 188-110 message: text, TO:, ARQ/BRD and Terminate as in the transfer forms, plus MILS-TX
// and MILS-RX, which act when clicked rather than through OK.
class CMil110MessageDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CMil110MessageDlg(QWidget* parent = nullptr);
  QPlainTextEdit* text;
  QComboBox* address;
  QRadioButton* arq;
  QRadioButton* brd;
  QCheckBox* terminate;
  QPushButton* mils_tx;
  QPushButton* mils_rx;
  QPushButton* ok_button;
};

// TNC message: a text and a TO: address.
class CTncMessageDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CTncMessageDlg(QWidget* parent = nullptr);
  QPlainTextEdit* text;
  QComboBox* address;
};

// The address collection of Quick AMD and the order dialogs.
class AddressCollection : public QWidget {
  Q_OBJECT
 public:
  explicit AddressCollection(QWidget* parent);
  // The addresses gathered so far; Quick AMD and the order dialogs pass it to their OK functions.
  AddressSlots slots;
  // Shows slots.line(), redrawn by refresh after each change.
  QLabel* line;
  QComboBox* add;
  QComboBox* remove;
  void refresh();
};

// Quick AMD: a coded text built by typing, undo and dictionary double-clicks, plus addresses and
// Ack This.
class CQuickAmdMessageDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CQuickAmdMessageDlg(QWidget* parent = nullptr);
  // What the AMD edit hands on: a character typed, and Undo.
  void amd_append(char c);
  void amd_undo();
  void refresh();
  // Holds the message itself; the edit only shows coded.shown().
  QuickAmdText coded;
  CAmdTextEdit* text;
  AddressCollection* addresses;
  // Dictionaries 0 to 2, side by side; a double-click in 0 adds a word, in 1 or 2 a phrase.
  QListWidget* dictionaries[3];
  QCheckBox* ack;
  QPushButton* undo;
};

// Meet Me: RX and TX frequencies in Hz, each with its LSB box, plus addresses and Ack This.
class CMeetMeDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CMeetMeDlg(QWidget* parent = nullptr);
  QLineEdit* rx;
  QLineEdit* tx;
  QCheckBox* rx_lsb;
  QCheckBox* tx_lsb;
  AddressCollection* addresses;
  QCheckBox* ack;
};

// Channel Definition: a channel from the ordered list, addresses and Ack This.
class CChannelDefinitionDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CChannelDefinitionDlg(QWidget* parent = nullptr);
  QComboBox* channel;
  AddressCollection* addresses;
  QCheckBox* ack;
};

// Slot Assignment: slot number and width, addresses and Ack This.
class CSlotAssignmentDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CSlotAssignmentDlg(QWidget* parent = nullptr);
  QLineEdit* slot;
  QLineEdit* width;
  AddressCollection* addresses;
  QCheckBox* ack;
};

// Operator ACK Request and Terminate Other Address: one address of at most 6 characters.
class COneAddressOrderDlg : public OkDialog {
  Q_OBJECT
 public:
  // terminate picks which OK function runs; title goes to OkDialog as the window title.
  COneAddressOrderDlg(const char* title, bool terminate, QWidget* parent);
  QComboBox* address;
};
class COperatorAckRequestDlg : public COneAddressOrderDlg {
  Q_OBJECT
 public:
  explicit COperatorAckRequestDlg(QWidget* parent = nullptr)
      : COneAddressOrderDlg("Operator ACK Request", false, parent) {}
};
class CTerminateOtherAddressDlg : public COneAddressOrderDlg {
  Q_OBJECT
 public:
  explicit CTerminateOtherAddressDlg(QWidget* parent = nullptr)
      : COneAddressOrderDlg("Terminate Other Address", true, parent) {}
};

// A bare confirmation: only the buttons.
class COperatorAckConfirmDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit COperatorAckConfirmDlg(QWidget* parent = nullptr);
};
class CTerminateOwnAddressDlg : public OkDialog {
  Q_OBJECT
 public:
  explicit CTerminateOwnAddressDlg(QWidget* parent = nullptr);
};

}  // namespace vesk
