// The binding of the serial-tone modem and the FED-STD-1052 data link to the station: the
// link's port (transmissions go to the modem as owned buffers, the receiver reset, the modem
// mode, the trace as log lines), the routing of received modem bytes by the data link mode,
// and the flat entry points the engine and the commands use.
//
// The link runs on the engine's worker. Each entry point posts the link's work to the engine's
// queue as a DataLinkWork (ale/engine/data_link_items.h), which the worker hands back to
// fs1052_run_work; the 10 ms tick counts the link's ticks and posts one only for the tick at
// which the link acts. Every indication the link raises is posted as a DataLinkIndication and
// reported by fs1052_report_indication when the worker takes it, so it is logged when it happens.
//
// The modem is reached through Fs1052ModemHooks, which the station's wiring binds hook by hook
// (the serial-tone modem on the sound card) and a test may replace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ale/engine/request_types.h"
#include "ale/engine/data_link_items.h"

namespace vesk {

class Fs1052Link;

// What the binding needs of the modem: bytes out, a receiver reset. Received bytes, the start
// of a reception and the end of a transmission come back through fs1052_modem_rx_start,
// fs1052_modem_rx_byte and fs1052_modem_tx_end. Filled before the link opens; with no
// `transmit`, transmissions are refused with a log line.
struct Fs1052ModemHooks {
  // Queues one transmission of these bytes (owned from now on) in this mode ("600S"); the
  // modem sends its transmissions one after the other and reports each end. False when it
  // cannot take it. `answer`: the link's answer to the peer's frames just heard, which goes in
  // its slot; any other waits for the channel to be free.
  std::function<bool(std::vector<uint8_t> bytes, const std::string& mode, bool answer)> transmit;
  // Ends the reception under way (the modem searches for a new preamble).
  std::function<void()> rx_reset;
  // Drops the transmissions queued and the rest of the one under way.
  std::function<void()> tx_abort;
  // Why the modem cannot send now (empty: it can); unset, it always can.
  std::function<std::string()> refusal;
  // Whether a transmission is on the air now (its end, fs1052_modem_tx_end, is still to come).
  std::function<bool()> on_air;
};

Fs1052ModemHooks& fs1052_modem_hooks();

// Sound-card open: configures the link from the ten stored values; its ticks count from now.
void fs1052_open();
// The ticks stop reaching the link.
void fs1052_close();

void fs1052_configure(const int32_t values[10]);
void fs1052_send_message(const uint8_t* data, int length, int priority, int id, int broadcast);
void fs1052_set_own_address(const char* text);
void fs1052_set_remote_address(const char* text);
// Own address: the own-address entry the current channel names; remote: the first called
// address of the current call.
void fs1052_set_link_addresses();
void fs1052_enable();
// A new ALE link (a call answered or acknowledged): what the link held of the peer's messages
// is never continued by the new one (the peer may have been restarted, its link cut): each
// message partly received is dropped and reported, and no message counts as delivered
// already.
void fs1052_new_link();
void fs1052_disable();
void fs1052_disable_on_kill();
void fs1052_reset_link();
// An ALE call failed: messages handed to the link for that call, which wait for a link that
// did not come, are reported failed (they would otherwise go over whatever link came next).
// A link that stands keeps its messages.
void fs1052_call_failed();
// The modem can no longer send (`why`, e.g. the TWX mode turned off): messages under way
// could never go out, and would hold the ALE link through their retries for half an hour.
// They end now: a line with the reason, each reported failed, and the ALE link with the peer
// cleared. Nothing happens while no message is under way.
void fs1052_modem_withdrawn(const std::string& why);
// One 10 ms step of the link's protocol timers (the tick's hook, on any thread).
void fs1052_tick();

// Asynchronous send (data link mode ASYNC): frames the bytes and queues them on the modem in
// the stored data-rate mode. A message too long for the framed buffer is refused with a log
// line. Returns 0, or -1 when refused.
int m110_send_async(const uint8_t* data, std::size_t length);
// The number for the station's next FED-STD-1052 message: 0, 1, 2 ... in the order they are
// handed over or queued, so that the lines of two messages (two failed together) tell them apart.
int fs1052_next_message_id();
// How many received frames of the data link were addressed to this station so far.
int64_t fs1052_frames_for_me();
// How many numbers the station has given its messages so far.
int fs1052_message_ids_given();
// The station each numbered message was handed to the link for (the link's peer when it took
// the message; a broadcast has none), by number.
std::map<int, std::string> fs1052_message_addressees();
// A payload on the serial-tone modem path, by the data link mode: ASYNC framing, or a
// FED-STD-1052 message (priority 0, the station's next number, broadcast flag). 1 when handed
// over, 0 when refused or when the mode sends nothing.
int xfer_send_modem_payload(const uint8_t* data, std::size_t length, int broadcast);
// The same to a station: a FED-STD-1052 message goes with acknowledgement to `destination`
// (the link's remote address becomes it). The payload sender's modem path; the message takes
// the station's number, not the payload sender's id.
int xfer_send_modem_payload_to(const char* destination, const uint8_t* data, std::size_t length, int id);

// Text on the serial-tone modem path: PID 4 and the text (at most 10,000 characters). A text
// with a byte outside 7-bit ASCII is refused with its line. 1 when handed over.
int xfer_send_modem_text(const std::string& text, int broadcast);
// A text for `destination` by the modem path, as xfer_send_modem_text checks and frames it: on
// the FED-STD-1052 link it waits in the transfer queue while another station's link or message
// is under way (xfer_send_modem_payload_to). 1 when handed over or queued.
int xfer_send_modem_text_to(const std::string& destination, const std::string& text);
// The SendModemText request (1052ARQ, the MIL-STD 188-110 dialog), on the engine's worker. On
// the FED-STD-1052 link, while idle or while a handshake that stands to link no one with the
// destination goes on (answering a call, sounding, calling another station), the text goes in
// an immediate-call request: the transfer queue calls the station first (handed to the data
// link then, it would wait for a link that may never come). While linked with another station,
// or exchanging a message with one, it waits in the transfer queue for that link to end.
// Otherwise it goes to the destination by the modem path at once.
void xfer_modem_text_request(const SendModemText& request);

// The modem's receive and transmit side.
void fs1052_modem_rx_start();
void fs1052_modem_rx_byte(uint8_t byte);
// The reception has ended: in ASYNC mode the text received so far goes to the data pane (the
// modem may end at the end-of-message pattern, before eight 0 bits have come).
void fs1052_modem_rx_end();
void fs1052_modem_tx_end();
// The modem's transmissions were cut short (the transmission ended before its end): those
// dropped before they went on the air end with the one that was.
void fs1052_modem_tx_cut();

// The worker's side: runs the link's work (the ticks counted before it first), then posts what
// the link has to report.
void fs1052_run_work(DataLinkWork& work);
// Reports one indication: its log line, and a received message or a message's end handed on.
void fs1052_report_indication(DataLinkIndication& indication);

// The station's stop, once the engine's worker has ended: every message the link holds, to
// send or partly received, is dropped with a line each (how far it had got), `why` ending it.
void fs1052_drop_all(const char* why);

// The bytes free for received files (on the download folder's file system; -1 when it cannot
// be told): a message announced larger than that is refused. A test may replace it.
std::function<int64_t()>& fs1052_download_space();

// The station's link object, for tests and traces; touch it only through the entry points
// while the engine's worker runs.
Fs1052Link& fs1052_station_link();
// Whether the link has a transfer under way that its own timers end (Fs1052Link::transfer_timed),
// on the engine's worker.
bool fs1052_transfer_timed();
// Ticks until the link acts on its own (0: the next tick); -1 while it needs none.
int64_t fs1052_ticks_until_due();

}  // namespace vesk
