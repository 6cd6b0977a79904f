// Dialog lines: command lines that stand for the operator's dialog buttons, for stations that
// have no window (the headless station's scripts, "CONFIG.DAT" and host port, mmi-run and the
// simulator). The command interpreter hands each line whose first word begins with "@" here
// (through its dialog-line hook); a dialog line that cannot be read is logged and does nothing.
#pragma once

#include <string>

namespace vesk {

// "@SENDFILE": the file dialog's send button, requesting the transfer DBMFTP prepared.
inline constexpr const char* kDialogSendFile = "@SENDFILE";
// "@SENDFILE MODEM": the same with the dialog's serial-tone modem path chosen (FED-STD-1052 or
// asynchronous, by the data-link mode).
inline constexpr const char* kDialogSendFileModem = "@SENDFILE MODEM";
// "@MIL110OPTIONS LINK TWX [CARRIER RATE]": the serial-tone modem options dialog's OK (data-link
// mode 0 ASYNC, 1 FS1052, 2 5066; TWX mode 0 OFF, 1 LINKED, 2 ALWAYS), with the dialog's carrier
// (1200, 1500 or 1800 Hz) and sample-rate setting (6400, 7200, 8000 or 9600) chosen first.
inline constexpr const char* kDialogMil110Options = "@MIL110OPTIONS";
// "@MIL110 ADDRESS FILE": the MIL-STD 188-110 message dialog's OK with the text of FILE (read
// when the line runs, so a message may be longer than a command line's 999 characters; a
// relative name is looked for in the station folder, then in the working folder): while the
// station is idle the message is queued and the station calls ADDRESS by itself, while linked
// it goes over the data link at once.
inline constexpr const char* kDialogMil110 = "@MIL110";
// "@OPTIONS": lists the station options dialog's fields with their values (first the short
// names below, then every field by its label). "@OPTIONS FIELD VALUE" sets one field and
// presses OK (each field checked, the options saved, the radio set up again when a device or
// port changed). FIELD is RADIO (a type by the dialog's name, in any case, or its number),
// RADIOPORT, BAUD (the radio port's, 0: the radio's own), PTT (NONE, RTS or DTR), SOUNDIN and
// SOUNDOUT (a device number, -1 the default device, or its ALSA name; "@OPTIONS SOUNDDEVICES"
// lists them), TXAL, RXAL, EMULATION (a port, or OFF), the TCP/IP dialog's HOSTADDRESS (IPv4),
// HOSTPORT and HOSTENABLED (ON or OFF), or any field by its label in double
// quotes ("Sounding Period"). The value is the rest of the line.
inline constexpr const char* kDialogOptions = "@OPTIONS";

// "@AQC 0|1": the AQC-ALE mode switch.
inline constexpr const char* kDialogAqc = "@AQC";
// "@LPKEY N DIGITS LEVEL...": the linking-protection keys dialog's OK with key N (0-4) set to
// 14 hexadecimal digits used at the levels named (AL0, AL1, AL2; the other keys stay as they
// are), and linking protection switched on.
inline constexpr const char* kDialogLpKey = "@LPKEY";
// The AQC-ALE order dialogs' OK: "@ACKREQUEST ADDRESS" (Operator ACK Request), "@ACKCONFIRM"
// (Operator ACK Confirm), "@TERMINATEOTHER ADDRESS" and "@TERMINATEOWN".
inline constexpr const char* kDialogAckRequest = "@ACKREQUEST";
inline constexpr const char* kDialogAckConfirm = "@ACKCONFIRM";
inline constexpr const char* kDialogTerminateOther = "@TERMINATEOTHER";
inline constexpr const char* kDialogTerminateOwn = "@TERMINATEOWN";
// "@QUICKAMD ACK|NOACK ADDRESS[,ADDRESS...] TEXT": the Quick AMD dialog's OK with TEXT typed
// into its text field (characters of the ALE set; no dictionary phrases), the addresses added
// in order and "Ack This" set or not.
inline constexpr const char* kDialogQuickAmd = "@QUICKAMD";
// "@DTM ADDRESS ARQ|BRD [CLEAR] TEXT" and "@DBM ...": the DTM or DBM message dialog's OK with
// TEXT typed, ADDRESS chosen, acknowledgement (ARQ) or broadcast (BRD), and with CLEAR its
// "clear the link once sent" box ticked.
inline constexpr const char* kDialogDtm = "@DTM";
inline constexpr const char* kDialogDbm = "@DBM";

// Runs one dialog line; false when the line is none (the interpreter then reports it).
bool dialog_run_line(const std::string& line);

}  // namespace vesk
