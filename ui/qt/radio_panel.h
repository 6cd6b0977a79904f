// The manual radio control panel, Goto Channel and "Are you sure !", over ui/radio_panel.h.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <functional>
#include <map>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

#include "ui/radio_panel.h"

namespace vesk {

class CRadioControlPanelDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CRadioControlPanelDlg(QWidget* parent = nullptr);
  // The start sequence of each opening.
  void OnInitDialog();
  void ShowChannel(const ChannelRecord* channel);
  void refresh();
  RadioPanel panel;
  QLabel* mode_display;
  QLabel* entry_display;
  QGroupBox* rx_vol;
  QSlider* slider;
  QLineEdit* command;
  std::map<std::string, QPushButton*> buttons;  // by face
  std::map<int, QRadioButton*> steps;          // by step in hertz

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The command field's line to the interpreter, as a host-port line; the field starts anew.
  void do_command();
  // A button of `grid` that runs `act` and shows the panel anew.
  void add_button(QGridLayout* grid, const char* face, int r, int c, std::function<void()> act);
  // The groups of the panel, in the order Tab reaches them.
  void add_keypad(QVBoxLayout* left);
  void add_steps(QVBoxLayout* left);
  void add_modes(QVBoxLayout* middle);
  void add_controls(QVBoxLayout* right);
  // Lays the columns out for the screen the panel opens on (each opening: its RX VOL may show).
  void fit_columns();
  QVBoxLayout* middle;  // the modes, and the controls under them on a narrow screen
  QVBoxLayout* right;   // the controls
};

class CGotoChannelDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CGotoChannelDlg(QWidget* parent = nullptr);
  QComboBox* channel;
  void accept() override;
};

class CAreYouSureDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAreYouSureDlg(QWidget* parent = nullptr);
};

}  // namespace vesk
