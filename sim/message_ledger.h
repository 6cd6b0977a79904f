// The message ledger: each text typed at a simulated station, followed to its one end.
//
// The simulator hands it every command line run at a station and every line a station logs.
// A text typed (DTMARQ, DBMARQ, the DTM and DBM dialogs' @DTM and @DBM, AMD) is a message
// from its station to its addressee (a station of the run, or a net or a station not on the
// air); what the stations log shows where it went:
//   shown-elsewhere   shown at a station that is neither its addressee nor its sender (a text
//                     for a station of the run), unless that station listens to others' traffic;
//   shown-twice       shown at a station more often than it was typed for it;
//   confirmed-unshown a text with acknowledgement for a station of the run never shown there nor
//                     reported failed, while its sender logged confirmations for that station
//                     (a confirmation does not name its text: the texts are counted);
//   no-end            the same with no confirmation at all, or a sender with fewer lines that
//                     end its texts for a station (sent, sent not confirmed, dropped, failed)
//                     than texts;
//   amd-no-end        an AMD text never shown at its addressee (at any station, for a net or a
//                     station not on the air) nor named by a failure line at its sender (failed,
//                     refused, held and dropped, or its call failed). A text typed inside an
//                     AQC-ALE link goes in a frame that asks no answer: sent once, it may be lost
//                     on the air without its sender knowing, and its loss is no fault. A 141A
//                     text has no check: shown at its addressee from its sender altered (a word
//                     lost or changed on the air, no text typed), before the sender's next, it
//                     has reached its end there. Nor is one whose addressee answered its exchange
//                     and then had its links cut by its own operator before the sender's
//                     acknowledgement (which carries the text and asks no answer) was over: for
//                     a net, each member whose answer the sender logged;
//   confirmed-unheard a text with acknowledgement reported sent ("[MSG SENT][X]") before the
//                     sender's texts for X had been shown there as often, or with no
//                     transmission of X (of any other station, for a net) ending in the few
//                     seconds before it: the acknowledgement that confirmed it was not X's.
//   net-member-unshown a DTM or DBM text with acknowledgement to a net, ended at its sender
//                     (reported sent, or sent and dropped unconfirmed), that a member linked
//                     with the sender when it went out and still when it ended never showed,
//                     while the sender's lines name no such member ("[DATA: DTM MESSAGE TO
//                     TEAM NOT ACKNOWLEDGED BY CHARLIE]"). The links are the sender's own lines
//                     (LINKED, CLEARED, TIME OUT, the return to scanning); the text went out
//                     when a member first showed it, or, shown nowhere, when it ended.
//                     An AMD text to a net or to several stations: a member whose answer to the
//                     exchange that carried it the sender logged (LINKED for a call's slotted
//                     answer, RESPOND inside the link, as it waited for the answers to its
//                     own call) never showed it, and the sender reported it failed in no line.
//                     A member that did not answer is not followed: the sender cannot know
//                     whether it heard the text, and names no such member; nor is one whose
//                     operator cut its links after its answer, before the sender settled.
//                     The exchange's answers are those from the text's typing until the sender
//                     settles (shows LINKED or SCANNING again) after the first of them, before
//                     its next text.
// An AMD to several stations is a group's: it ends as a net's does, where any of them shows it
// or in a line that names its failure.
// The MIL-STD 188-110 dialog's text ("@MIL110 TO FILE", the file's text) is followed as a DTM
// text is (a text with acknowledgement on the FED-STD-1052 link, a broadcast one sent
// asynchronously). A file sent ("[LOCAL][SENDING] NAME" after "DBMFTP TO NAME") is shown where it is
// saved ("[LOCAL][SAVED] download/NAME"), and judged the same way: saved elsewhere, saved twice,
// or neither saved at its addressee nor reported failed.
// A file saved is judged by its bytes too: they must be the bytes of the file sent (file-bytes),
// both read from the stations' folders as the lines are logged (see read_files).
// A text or file shown at its addressee and then reported failed at its sender is a fault
// (shown-then-failed): its operator sends it again and it is shown twice. (A text with
// acknowledgement for a station, where the pair's messages are texts only; an AMD text for a
// station: shown there, and failed in more lines naming it than its typings left unshown.) A
// failure reported at the shut-down, or after the sender's operator cut the link (KILL, CLEAR)
// since the text was typed, is the run's or the operator's end, not the station's own; so is
// an AMD text's failure after the addressee's operator cut its links between showing the text
// and that failure (the answer that would have told the sender was cut off or never sent).
// Each FED-STD-1052 message of a station has its own number (texts, files, queued transfers,
// however they were typed): every number the station gave ends with one line at it, confirmed
// or failed (no-end: none; two-ends: confirmed and failed, or confirmed twice), and a
// confirmation comes from the station the message was handed to the link for (confirmed-
// elsewhere: another station's confirmation ended it).
// No-end is judged after the stations' shut-down, which names every message still queued
// ("... DROPPED AT SHUT-DOWN"): so a text still on its way when the run ends has had its line
// too, and a text with none was lost in silence.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ale/engine/request_types.h"
#include "sim/air_monitor.h"

namespace vesk {

class SimMessageLedger {
 public:
  void add_station(const std::string& name);
  // A command line run at `station` at `ms`; `file_text`: the text of the file it names (the
  // MIL-STD 188-110 dialog's message), `acknowledged`: whether that goes with acknowledgement
  // (the FED-STD-1052 link; an asynchronous send has none).
  void typed(const std::string& station, int64_t ms, const std::string& line, const std::string& file_text = "",
             bool acknowledged = true);
  // A request asked of `station`'s engine at `ms` by whoever typed it (a command line, a script,
  // the host port, the window): the messages it carries. A host port's AMD kept for the next
  // call is followed under the address that call gives it.
  // `fs1052`: the serial-tone modem's texts go on the FED-STD-1052 link, with acknowledgement (an
  // asynchronous one has none).
  void requested(const std::string& station, int64_t ms, const EngineRequest& request, bool fs1052 = true);
  // After its shut-down: `station` gave its FED-STD-1052 messages the numbers 0 to count - 1,
  // and handed each numbered in `addressees` to its link for that station.
  void numbered(const std::string& station, int count, const std::map<int, std::string>& addressees = {});
  // A line `station` logged at `ms` (without the simulator's time and name).
  void logged(const std::string& station, int64_t ms, const std::string& line);
  // `station` put sound on the air from `from_ms` to `to_ms` (an acknowledgement is heard in it).
  void sound(const std::string& station, int64_t from_ms, int64_t to_ms);
  // Whether `station` listens to the traffic between others (listen mode, as its options stand
  // at its start; its log tells of a change): a text for another station shown there is heard,
  // not delivered.
  void listening(const std::string& station, bool on);
  // The nets `station` knows: each net's address and its other members.
  void nets(const std::string& station, const std::map<std::string, std::vector<std::string>>& nets);
  std::vector<SimViolation> finish();
  // How the ledger reads a file named in `station`'s lines (a path as the line gives it, in the
  // station's folder): true with its bytes, false where it cannot be read.
  using FileReader = std::function<bool(const std::string& station, const std::string& path, std::string* bytes)>;
  void read_files(FileReader reader) { read_file_ = std::move(reader); }

 private:
  struct Message {
    std::string from, to, text, kind;  // kind: DTM, DBM, AMD, FS-1052 (a text), FILE (text: its name)
    int64_t at_ms;
    bool arq;
    std::vector<std::string> group;  // an AMD to several stations: all of them, in order
  };
  struct Station {
    std::string pending;  // the blocks of a DTM or DBM text shown so far, until its empty line
    std::map<std::string, int> shown;  // texts shown here, how often
    // Per addressee, the lines logged here: confirmations, and failures (sent not confirmed, dropped).
    std::map<std::string, int> confirmed, failed;
    int unaddressed_fails = 0;  // a text refused as it was typed: no addressee named
    // AMD failure lines: the addressee and the text ("" for a line that names no text: a call
    // failed, a held call dropped).
    std::vector<std::pair<std::string, std::string>> amd_failed;
    std::vector<std::pair<std::string, std::string>> amd_excused;  // those at the shut-down or after a cut
    // AMD texts shown here that no one typed: when, the caller named, the text.
    struct Untyped {
      int64_t ms;
      std::string caller, text;
    };
    std::vector<Untyped> untyped_amd;
    // Each AMD text held, in order: when, its addressee and text, and when it went (the held
    // texts go one at a time, first held first; -1 while held, -2 dropped held).
    struct HeldText {
      int64_t held_ms;
      std::string to, text;
      int64_t goes_ms = -1;
    };
    std::vector<HeldText> amd_held;
    // Failures (as counted in `failed`) reported at the shut-down or after the operator cut the
    // link (KILL, CLEAR) since the last text for that station: not the station's own end of it.
    std::map<std::string, int> excused;
    std::vector<int64_t> cuts;  // when its operator cut its links
    // "[MSG SENT][X]" lines, in order: the addressee and when.
    std::vector<std::pair<std::string, int64_t>> sent;
    // Per sender, when each of its texts (and files) for this station was shown here.
    std::map<std::string, std::vector<int64_t>> shown_from;
    // The ends of its sound on the air.
    std::vector<int64_t> sound_ends;
    // Host port AMD texts kept for the next call: their index in the messages.
    std::vector<std::size_t> host_kept;
    std::string file_for;    // the addressee of the file DBMFTP prepared
    std::string saved_name;  // a file saved under another name: the name it came with
    // The FED-STD-1052 messages' ends, by number: the station named, confirmations, failures.
    struct Ends {
      std::string peer;
      std::string confirmed_by;  // the station named by its first confirmation
      int64_t confirmed_ms = 0;
      int confirmed = 0, failed = 0;
    };
    std::map<int, Ends> ends;
    int numbered = -1;  // the numbers given (-1: not told)
    std::map<int, std::string> addressees;  // the station each number was handed over for
    // When each text was shown here (the texts as compared).
    std::map<std::string, std::vector<int64_t>> shown_times;
    // Its link lines in order: the peer (a station, a net, or "" for every link: a time-out
    // naming none, the return to scanning) and whether it links or ends.
    struct LinkLine {
      int64_t ms;
      std::string peer;
      bool up;
      bool aqc = false;  // an AQC-ALE link ("[AQC LINKED  ]")
    };
    std::vector<LinkLine> link_lines;
    // Its DTM and DBM texts' ends at it, in order: reported sent, or dropped (`aired`: sent
    // whole, its acknowledgement missing; else never sent whole), with the net members named
    // as not acknowledging it.
    struct DataEnd {
      std::string to;
      int64_t ms;
      bool confirmed, aired;
      std::vector<std::string> named;
    };
    std::vector<DataEnd> data_ends;
    // The nets it knows: their other members.
    std::map<std::string, std::vector<std::string>> nets;
    bool listens = false;  // listen mode: it shows what it hears of others' texts
    // The stations whose answer it logged (LINKED, RESPOND), and when; when it settled after an
    // exchange (its state shown LINKED or SCANNING again).
    std::vector<std::pair<int64_t, std::string>> answers;
    std::vector<int64_t> settled;
    bool collecting = false;  // its state shown: waiting for the answers to its own call
  };
  // Whether `s` was linked with `peer` at `ms`, by its link lines.
  bool linked_at(const Station& s, const std::string& peer, int64_t ms) const { return link_at(s, peer, ms) != 0; }
  // 0 when `s` was not linked with `peer` at `ms`, 1 by a plain link, 2 by an AQC-ALE link.
  int link_at(const Station& s, const std::string& peer, int64_t ms) const;
  // When `s`'s AMD text `x` went: as typed, or when the hold it met as it was typed ended (the
  // last of its holds, if it went and was held again); INT64_MAX when held and never gone.
  int64_t amd_went_at(const Station& s, const Message& x) const;
  void check_net_members(std::vector<SimViolation>& out);
  void check_amd_members(std::vector<SimViolation>& out);
  // Whether `member`, whose answer to `s`'s exchange `s` logged at `answer_ms`, had its links cut
  // by its operator before `s` settled after that exchange: what `s` still sent in it (the
  // acknowledgement, and the text it carries) asks no answer, and its sender cannot know it
  // went unheard.
  bool cut_after_answer(const Station& s, const std::string& member, int64_t answer_ms) const;
  void add(const std::string& from, int64_t ms, const std::string& to, const std::string& text, const std::string& kind,
           bool arq);
  void add_amd(const std::string& from, int64_t ms, const AddressList& to, const std::string& text);
  void fs1052_end(Station& s, const std::string& station, int64_t ms, int id, const std::string& peer, bool confirmed,
                  const std::string& line);
  // A failure line at `s` for `to`: counted, and whether it was the run's or the operator's end.
  void count_failure(Station& s, const std::string& to, int64_t ms, const std::string& line);
  bool excused(const Station& s, const std::string& to, int64_t ms, const std::string& line) const;
  // Whether the operator at `to` cut its links (KILL, CLEAR) after it showed `text` and by `ms`:
  // its answer was cut off or never sent, and the sender, hearing none, reports the text failed.
  bool cut_at_addressee(const std::string& to, const std::string& text, int64_t ms) const;
  bool is_station(const std::string& name) const { return stations_.count(name) != 0; }
  void shown(const std::string& station, int64_t ms, const std::string& text, const char* kind);
  void check_amd_ends(std::vector<SimViolation>& out);
  // How many of `typings` (from `from`, of `text`) were shown altered at one of `members`; each
  // such show is taken once (`used`).
  int shown_altered(const std::string& from, const std::vector<std::string>& members, const std::string& text,
                    const std::vector<const Message*>& typings, std::map<std::string, std::vector<bool>>& used);
  void check_shown_then_failed(std::vector<SimViolation>& out);
  // The parts of logged(), each true when the line was its kind.
  bool logged_data_text(Station& s, const std::string& station, int64_t ms, const std::string& line);
  bool logged_link(Station& s, int64_t ms, const std::string& line);
  bool logged_fs1052_end(Station& s, const std::string& station, int64_t ms, const std::string& line);
  bool logged_file(Station& s, const std::string& station, int64_t ms, const std::string& line);
  bool logged_amd(Station& s, const std::string& station, int64_t ms, const std::string& line);
  void logged_data_end(Station& s, int64_t ms, const std::string& line);
  // A file saved at `station` as `path`, shown as `text`: its bytes against the file sent.
  void saved_bytes(const std::string& station, int64_t ms, const std::string& text, const std::string& path);
  FileReader read_file_;
  std::map<std::size_t, std::string> sent_bytes_;  // each file's bytes as it was sent, by its message
  void check_confirmations_heard(std::vector<SimViolation>& out);
  // Sound blocks this close together are one transmission; an acknowledgement's transmission
  // ends at most this long before the confirmation it brings (its last words decoded, the
  // frame's end taken).
  static constexpr int64_t kSoundGapMs = 100;
  static constexpr int64_t kAckHeardMs = 4000;
  std::map<std::string, Station> stations_;
  bool any_sound_ = false;
  // The host port's thread asks and logs beside the simulator's.
  mutable std::recursive_mutex mutex_;
  std::vector<Message> messages_;
  std::vector<SimViolation> found_;
};

}  // namespace vesk
