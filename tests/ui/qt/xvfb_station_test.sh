#!/usr/bin/env bash
# The windowed station on a copy of an example station (with twelve channels) under a virtual X
# server with a window manager (openbox: each window framed, its title bar taking room from the
# screen), driven by xdotool as an operator would. The screen is 1024 x 768: the main window (its
# status bar) and every dialog lie within it, frames included. Texts are read back through the
# clipboard.
# MODE "full" (the default): started with a saved document, an Individual Call to an unknown
# station refused with the dialog and its text kept, then every menu item and key of the command
# table (the strokes come from menu-walk), a screenshot of each dialog one opens, closed again;
# File > Exit last.
# MODE "entries" (beside "full", so that neither waits for the other): typed entries in the
# editable lists (a refused one not added), a failed Add Net, the FS-1052 transmissions, the
# options' radio type and emulation port, Tab in the message texts, the file chooser of File
# Transfer and its refusal without an address; File > Exit. Then started again on a damaged
# ALE.DAT and ended by SIGTERM; again, an address added and ended by SIGHUP; once more on an X
# server of its own that is killed; and last with every widget a window of its own, none of which
# lies outside the screen, and the Linked TWX switch clicked off and on again, looking as it is.
# MODE "scaled" runs the window on a screen of 1366 x 768 scaled by 1.25, "font120" on one of
# 1024 x 768 with a 120 dpi font: the main window and every dialog of the walk within it.
# MODE "hidpi" runs it on a screen of 1920 x 1080 scaled by 2: the manual radio panel (its RX VOL
# shown) lies within it with every column in view, laid out anew rather than scrolled sideways.
# MODE "stalled-sound" runs the window on the sinks of a private PulseAudio server that then
# stops answering (SIGSTOP): the window, closed, ends within a bound with ALE.DAT saved and the
# folder free (exit status 77, skipped, where PulseAudio is not installed).
# The screenshots go to the artefacts folder (the walk's to walk/, a MODE's to MODE/).
#   xvfb_station_test.sh VESK_ALE MENU_WALK MMI_RUN EXAMPLE_STATION ARTEFACTS [MODE]
set -u
prog=$1
walker=$2
mmi_run=$3
example=$4
artefacts=$5
mode=${6:-full}
case "$mode" in
  full|entries) screen=1024x768 ;;
  scaled) screen=1366x768; export QT_SCALE_FACTOR=1.25 ;;
  font120) screen=1024x768; export QT_FONT_DPI=120 ;;
  hidpi) screen=1920x1080; export QT_SCALE_FACTOR=2 ;;
  stalled-sound) screen=1024x768 ;;
  *) echo "FAIL: unknown mode $mode"; exit 1 ;;
esac
screen_w=${screen%x*}
screen_h=${screen#*x}
# Every xdotool call is bounded: a --sync that waits for a focus a box has taken would hold the
# test for good.
xdotool_program=$(command -v xdotool)
xdotool() { timeout 20 "$xdotool_program" "$@"; }
# Makes the window $1 the active one, through the window manager where there is one (a window
# given the keyboard's focus behind its back is not active to the toolkit, which then ignores
# the menus' keys).
activate() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
}
mkdir -p "$artefacts"
work=$(mktemp -d)
# Kills those of the processes named that are still this script's children: a process that has
# ended and been reaped may have left its number to another program of the machine's.
kill_own() {  # SIGNAL PID...
  local signal=$1 p stat
  shift
  for p in "$@"; do
    stat=$(cat "/proc/$p/stat" 2>/dev/null) || continue
    stat=${stat##*) }  # the fields after the program's name: its state, then its parent
    read -r _ parent _ <<< "$stat"
    [ "$parent" = "$$" ] && kill "-$signal" "$p" 2>/dev/null
  done
  return 0
}
# The X server is ended last, and by SIGTERM, so that it takes its display's socket away.
trap 'kill_own KILL ${pid:-} ${xpid:-} ${socat_pid:-} ${wm_pid:-} ${pulse_pid:-}
  [ -n "${own_xpid:-}" ] && kill_own TERM "$own_xpid" && wait "$own_xpid" 2>/dev/null; rm -rf "$work"' EXIT
# Starts a virtual X server of the screen $1 on a display the server chooses itself: with
# -displayfd it takes the first number whose socket no other server holds (the socket in the
# abstract namespace is taken atomically; a file socket left by a killed server is replaced) and
# writes it once it answers, so runs started together, or any other X server on the machine,
# never share a display. -noreset: the server does not reset when its last client leaves, which
# would cut off a client still connecting (the window manager or the program while xprop or
# xdotool, the only client then, comes and goes). Sets $x_display and $x_server (the server's PID).
start_x_server() {  # SCREEN LOG
  local number_file
  number_file=$(mktemp "$work/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset 3> "$number_file" > "$2" 2>&1 &
  x_server=$!
  # Up to two minutes: a loaded machine starts it slowly.
  for _ in $(seq 1200); do
    if [ "$(wc -l < "$number_file")" -ge 1 ]; then
      x_display=:$(head -1 "$number_file")
      return 0
    fi
    if ! kill -0 "$x_server" 2>/dev/null; then
      echo "FAIL: the X server ended before it answered:"
      cat "$2"
      exit 1
    fi
    sleep 0.1
  done
  echo "FAIL: no X server answered in 120 s:"
  cat "$2"
  exit 1
}
start_x_server "$screen" "$work/xvfb-main.log"
own_xpid=$x_server
export DISPLAY=$x_display
# The window manager, as on a desktop; it has started when it has named itself on the root window.
start_window_manager() {
  XDG_CONFIG_HOME="$work/wm" XDG_CACHE_HOME="$work/wm" openbox --sm-disable > "$work/openbox.log" 2>&1 &
  wm_pid=$!
  # Up to three minutes: a loaded machine starts it slowly. One that has ended is told at once.
  local until=$(( $(date +%s) + 180 ))
  while [ "$(date +%s)" -lt "$until" ]; do
    timeout 20 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    if ! kill -0 "$wm_pid" 2>/dev/null; then
      echo "FAIL: the window manager ended before it started:"
      cat "$work/openbox.log"
      exit 1
    fi
    sleep 0.1
  done
  echo "FAIL: no window manager on $DISPLAY in 180 s:"
  cat "$work/openbox.log"
  exit 1
}
start_window_manager
station="$work/station"
cp -r "$example" "$station"
mkdir -p "$station/owlog" "$station/dalog"
# Twelve channels: "1" begins the numbers of channels 1, 10, 11 and 12. Channel 1 is on
# 7000000 Hz, channel 10 on 28100000 Hz.
for hz in 3600000 5300000 5400000 18100000 21100000 24900000 28100000 3700000 3800000; do
  echo "ADD CHANNEL $hz" >> "$station/CONFIG.DAT"
done
# The radio emulation port, off in a new station, on port 12 (a path that does not exist here).
echo "@OPTIONS EMULATION 12" >> "$station/CONFIG.DAT"
echo "ENABLE LISTEN" > "$station/SHUTDOWN.DAT"
# The radio port (1) is a pseudo-terminal of the walk's own: the machine's first serial port may
# be absent or held by a station beside this one, and a radio port that does not open ends the
# radio set-up before it reaches the emulation port.
socat -u pty,raw,echo=0,link="$work/radio" /dev/null > /dev/null 2>&1 &
socat_pid=$!
for _ in $(seq 100); do
  [ -e "$work/radio" ] && break
  sleep 0.1
done
[ -e "$work/radio" ] || { echo "FAIL: no pseudo-terminal for the radio port"; exit 1; }
printf '1 %s\n12 %s\n' "$work/radio" "$work/no-port-12" > "$station/PORTS.MAP"
# The desktop's opener: a stand-in that writes down what it was given.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened.txt"\n' "$work" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH="$work/bin:$PATH"
# A saved document: one archived string (a length byte, then the text).
printf '\x14SAVED DOCUMENT LINE\n' > "$station/saved.ale"
fail() {
  echo "FAIL: $*"
  [ -f "$work/out" ] && cat "$work/out"
  exit 1
}

# Waits up to 20 s for a window whose name matches $1; prints its id.
wait_window() {  # NAME [TENTHS OF A SECOND]
  for _ in $(seq "${2:-200}"); do
    id=$(xdotool search --name "$1" 2>/dev/null | head -1)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# Waits up to 30 s for the program to end; its exit status is in $status.
wait_end() {
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program did not end after $1"
  wait "$pid"
  status=$?
}
# The warning boxes showing (a port the machine does not have, a refused entry).
boxes() { xdotool search --onlyvisible --name '^VESK-ALE$' 2>/dev/null; }
# Closes them.
dismiss_boxes() {
  for id in $(boxes); do
    activate "$id" && xdotool key Return 2>/dev/null
  done
}
# The banners in the daily file: one for each start that has run its set-up.
banners() { cat "$station"/owlog/*.ow 2>/dev/null | grep -c "VESK-ALE Standard Edition (SE) v2.00 started"; }
start_station() {
  local before
  before=$(banners)
  "$prog" --dir "$station" --audio-in null --audio-out null "$@" > "$work/out" 2>&1 &
  pid=$!
  main=$(wait_window 'Controller') || fail "no main window"
  # The start-up (the radio set-up among it) has run when its banner is filed; its boxes show.
  for _ in $(seq 600); do
    [ "$(banners)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(banners)" -gt "$before" ] || fail "no banner filed in 60 s"
  sleep 0.5
  start_boxes=$(boxes | wc -l)
  dismiss_boxes
}

# Waits up to 10 s for the command $@ to succeed.
wait_until() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The window $1 lies within the screen, with the frame round it ($placed tells where it is).
inside_screen() {
  local info line extents x="" y="" w="" h="" left="" right="" top="" bottom=""
  info=$(xwininfo -id "$1") || return 1
  # Read by the shell itself: the walk asks this of every dialog, and each program started
  # costs a loaded machine a tenth of a second.
  while IFS= read -r line; do
    case "$line" in
      *"Absolute upper-left X:"*) x=${line##* } ;;
      *"Absolute upper-left Y:"*) y=${line##* } ;;
      *"Width:"*) w=${line##* } ;;
      *"Height:"*) h=${line##* } ;;
    esac
  done <<< "$info"
  # The frame's left, right, top and bottom, as the window manager gives them
  # ("_NET_FRAME_EXTENTS(CARDINAL) = 1, 1, 20, 4").
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null)
  if [[ $extents == *" = "* ]]; then
    extents=${extents#* = }
    read -r left right top bottom <<< "${extents//,/}"
  fi
  x=$((x - ${left:-0})) y=$((y - ${top:-0})) w=$((w + ${left:-0} + ${right:-0})) h=$((h + ${top:-0} + ${bottom:-0}))
  placed="${w}x${h}+${x}+${y}"
  [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ]
}
# The window $1 (named $2) comes to lie within the screen (the window manager places it).
within_screen() {
  placed=""
  wait_until inside_screen "$1" || fail "$2 lies outside the screen of $screen: $placed with its frame"
}

# ---- helpers of the runs ----
# Waits for the dialog $1 to close.
wait_closed() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "$1 stayed open"
}
at_least_boxes() { [ "$(boxes | wc -l)" -ge "$1" ]; }
# Closes the dialog $1 with Escape, typed again when the dialog did not take it (a key that came
# while the window was answering the clipboard's request can be lost).
close_with_escape() {
  for _ in 1 2 3; do
    activate "$dialog" && xdotool key Escape
    for _ in $(seq 30); do
      xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
  fail "$1 stayed open"
}
# The whole text of the focused field, copied through the clipboard. The clipboard holds a mark
# first: an empty field copies nothing and leaves it, which reads as empty; a copy whose keys
# were lost (the window busy answering the clipboard) is made again.
copied() {
  local text
  for _ in 1 2 3; do
    printf '%s' '<no copy>' | xclip -i -selection clipboard > /dev/null 2>&1
    xdotool key ctrl+a ctrl+c
    for _ in $(seq 10); do
      text=$(timeout 5 xclip -o -selection clipboard 2> /dev/null)
      if [ "$text" != '<no copy>' ]; then
        printf '%s' "$text"
        return 0
      fi
      sleep 0.1
    done
  done
}
# Waits until the number of boxes has not changed for 2 s (at most 15 s): a radio set-up has
# shown all its boxes.
boxes_settle() {
  local last=-1 same=0
  for _ in $(seq 150); do
    local now
    now=$(boxes | wc -l)
    if [ "$now" -eq "$last" ]; then same=$((same + 1)); else same=0; fi
    last=$now
    [ "$same" -ge 20 ] && return 0
    sleep 0.1
  done
}
windows_named() { [ "$(xdotool search --onlyvisible --name "^$1\$" | wc -l)" -eq "$2" ]; }
open_dialog() {  # "KEYS" TITLE PNG (the keys typed one after another, a menu's then its item's)
  # A warning box that came late (a port's, from a radio set-up) holds the window's keys: it is
  # closed and the keys typed again.
  dialog=""
  for _ in 1 2 3; do
    dismiss_boxes
    activate "$main"
    xdotool key --delay 300 $1
    dialog=$(wait_window "^$2\$" 150) && break
    # A menu the keys left open is closed before they are typed again.
    xdotool key Escape Escape
  done
  if [ -z "$dialog" ]; then
    import -window root "$artefacts/no-$3.png"
    fail "no $2 dialog"
  fi
  # The keys typed next go to the dialog, the active window once the window manager has framed it.
  activate "$dialog"
  sleep 0.3
  import -window "$dialog" "$artefacts/$3.png" || fail "no screenshot of $2"
}
shown() { xdotool search --onlyvisible --name '.' 2>/dev/null | sort; }
# The first window shown that the list $1 (of shown) does not hold, if any. The walk polls it
# every 50 ms, so it starts only the search and its sort (no comm and its feeding subshells).
first_new() {
  local id
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null | sort); do
    [[ $'\n'$1$'\n' == *$'\n'$id$'\n'* ]] || { echo "$id"; return 0; }
  done
}
# The window $1 is still shown: one window asked about, not every window listed.
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# Closes the windows not in the list $1 (Escape, then Return where Escape does not close one).
close_new() {
  for _ in 1 2 3 4; do
    left=$(comm -13 <(echo "$1") <(shown))
    [ -z "$left" ] && return 0
    for id in $left; do
      for k in Escape Return; do
        activate "$id" && xdotool key "$k" 2>/dev/null
        for _ in $(seq 20); do
          viewable "$id" || break 2
          sleep 0.05
        done
      done
    done
  done
  fail "windows left open: $(comm -13 <(echo "$1") <(shown))"
}
# In the dialog $1 just opened (its cursor in the address), types the address $3 and, after a
# Tab, the text $4 unless it is empty, and presses Return: a box titled as the dialog refuses it
# (photographed as $2), and once it is closed the dialog is still open, the field the cursor is
# in holding $5 and, when $6 is given, the address (Shift+Tab back to it) holding $6.
refused_keeps() {
  activate "$dialog"
  [ -n "$3" ] && xdotool type "$3"
  [ -n "$4" ] && { xdotool key Tab; xdotool type "$4"; }
  xdotool key Return
  wait_until windows_named "$1" 2 || fail "no box refusing '$3' in $1"
  local box
  box=$(xdotool search --onlyvisible --name "^$1\$" | grep -vx "$dialog" | head -1)
  import -window "$box" "$artefacts/$2.png"
  activate "$box" && xdotool key Return
  wait_until windows_named "$1" 1 || fail "the box in $1 stayed"
  activate "$dialog"
  local text
  text=$(copied)
  [ "$text" = "$5" ] || fail "after the refusal the field of $1 holds '$text', not '$5'"
  if [ -n "${6:-}" ]; then
    xdotool key shift+Tab
    text=$(copied)
    [ "$text" = "$6" ] || fail "after the refusal the address of $1 holds '$text', not '$6'"
  fi
}
# Runs every menu item and key of the command table (File > Exit aside: its keys are left in
# $exit_keys); each dialog one opens is photographed into the folder $1, found within the
# screen, and closed again.
walk_menus() {
  rm -rf "$1"
  mkdir -p "$1"
  "$walker" > "$work/walk" || fail "no menu walk"
  # The walk starts from a station that is not scanning: Scan > Stop Scan ends the start-up scan.
  activate "$main"
  xdotool key --delay 300 alt+s t
  sleep 1
  no_dialog="edit-select-all edit-copy edit-undo dialog-bars-dock-tool-bar dialog-bars-launch-tool-bar
    dialog-bars-dock-data-bar dialog-bars-open-data-bar tools-voice-id tools-reset-modem scan-start-scan
    scan-stop-scan scan-step-forward call-kill help-help key-ctrl-a key-ctrl-c key-ctrl-z
    key-alt-backspace key-ctrl-q key-ctrl-d key-ctrl-ins key-f6 key-shift-f6"
  no_dialog=$(echo $no_dialog)
  ran=0 greyed=0 dialogs=0 exit_keys="" walk_start=$SECONDS
  while IFS=$'\t' read -r kind id name state keys; do
    if [ "$id" = 57665 ]; then  # File > Exit ends the program: last
      exit_keys=$keys
      continue
    fi
    if [ "$state" = greyed ]; then
      greyed=$((greyed + 1))
      echo "greyed: $kind $name"
      continue
    fi
    # On a scaled screen only the windows count: the items that open none are left out.
    if [ "$mode" != full ]; then
      case " $no_dialog " in *" $name "*) continue ;; esac
    fi
    before=$(shown)
    activate "$main"
    xdotool key --delay 120 $keys
    # The items known to open no dialog are given 2 s to show one; the others up to 30 s (a
    # loaded machine or a sanitizer build opens dialogs slowly).
    limit=30
    case " $no_dialog " in *" $name "*) limit=2 ;; esac
    new=""
    # In microseconds, from bash's own clock: the poll below starts no process to read the time.
    deadline=$(( ${EPOCHREALTIME//[!0-9]/} + limit * 1000000 ))
    while [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ]; do
      new=$(first_new "$before")
      [ -n "$new" ] && break
      sleep 0.05
    done
    if [ -n "$new" ]; then
      sleep 0.3
      title=$(xdotool getwindowname "$new" 2>/dev/null)
      import -window "$new" "$1/$name.png" || fail "no screenshot of $name"
      within_screen "$new" "$name"
      echo "dialog: $kind $name ($title)"
      dialogs=$((dialogs + 1))
      close_new "$before"
    else
      echo "ran: $kind $name"
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended after $kind $name"
    ran=$((ran + 1))
  done < "$work/walk"
  echo "walk: $ran run ($dialogs dialogs), $greyed greyed, $((SECONDS - walk_start)) s"
  [ -n "$exit_keys" ] || fail "no File > Exit in the walk"
  [ "$dialogs" -ge 50 ] || fail "only $dialogs dialogs opened"
}

# File > Exit, typed again when a late box held the keys; the program ends.
file_exit() {
  for _ in 1 2 3; do
    dismiss_boxes
    activate "$main"
    xdotool key --delay 300 $exit_keys
    for _ in $(seq 200); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null || break
  done
  wait_end "File > Exit"
}

if [ "$mode" = stalled-sound ]; then
  # ---- the sound server stops answering; the operator closes the window ----
  for p in pulseaudio pactl flock; do
    command -v "$p" > /dev/null || { echo "SKIP: $p is not installed"; exit 77; }
  done
  # A server of its own (its folder, its socket) with two null sinks; the station plays into
  # "ab" and records "ba.monitor" through the server's own client library.
  mkdir -p "$work/pulse" "$work/pulse-state"
  chmod 700 "$work/pulse"
  printf 'load-module module-null-sink sink_name=%s rate=48000 channels=1\n' ab ba > "$work/server.pa"
  echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" >> "$work/server.pa"
  export XDG_RUNTIME_DIR="$work/pulse" PULSE_RUNTIME_PATH="$work/pulse" PULSE_STATE_PATH="$work/pulse-state"
  export PULSE_SERVER="unix:$work/pulse/native"
  pulseaudio -n -F "$work/server.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no \
    --disable-shm=yes > "$work/pulse.log" 2>&1 &
  pulse_pid=$!
  sinks_up() { timeout 5 pactl list short sinks 2> /dev/null | grep -q ba; }
  for _ in $(seq 3); do wait_until sinks_up && break; done
  sinks_up || { cat "$work/pulse.log"; fail "the PulseAudio server did not start"; }
  log_has() { cat "$station"/owlog/*.ow 2> /dev/null | grep -qF "$1"; }
  start_station --audio-in pulse:ba.monitor --audio-out pulse:ab
  wait_until log_has "[SOUNDCARD: output pulse:ab]" || fail "the station did not open pulse:ab"
  flock -n "$station/ALE.LOCK" true && fail "the folder is not held while the window runs"
  kill -STOP "$pulse_pid"
  for _ in 1 2; do wait_until log_has "output pulse:ab lost: stalled" && break; done
  log_has "output pulse:ab lost: stalled" || fail "no stall line in 20 s"
  # The retry into the stopped server (a second after the loss) is under way: its open waits
  # for an answer that does not come.
  sleep 2
  saved_before=$(stat -c %i "$station/ALE.DAT")
  closed_at=$(date +%s%N)
  activate "$main"
  xdotool key alt+F4
  wait_end "its window was closed while the sound server was stopped"
  echo "window closed: the program ended $(( ($(date +%s%N) - closed_at) / 1000000 )) ms after alt+F4"
  kill -CONT "$pulse_pid"
  [ "$status" -eq 0 ] || fail "exit status $status after the window was closed"
  # Saved: a new file put in place of the old one.
  [ "$(stat -c %s "$station/ALE.DAT")" -eq 563872 ] || fail "ALE.DAT has a wrong length"
  [ "$(stat -c %i "$station/ALE.DAT")" != "$saved_before" ] || fail "ALE.DAT not saved at the close"
  flock -n "$station/ALE.LOCK" true || fail "the folder is still held"
  echo "PASS"
  exit 0
fi

if [ "$mode" = hidpi ]; then
  # ---- a screen scaled by 2: the manual radio panel within it, no column out of view ----
  # A radio type whose panel shows RX VOL (JRC JST-245): the panel's tallest form.
  printf '@OPTIONS RADIO 47\n' | "$mmi_run" --dir "$station" > "$work/mmi-radio" 2>&1 ||
    fail "mmi-run did not set the radio type: $(cat "$work/mmi-radio")"
  start_station
  within_screen "$main" "the main window"
  "$walker" > "$work/walk" || fail "no menu walk"
  keys_of() { awk -F'\t' -v id="$1" '$2 == id { print $5; exit }' "$work/walk"; }
  exit_keys=$(keys_of 57665)
  open_dialog "$(keys_of 32853)" "Manual Radio Asset Control Panel" hidpi-radio-panel
  within_screen "$dialog" "the manual radio panel"
  # A panel scrolled sideways is as wide as the screen lets it be; one laid out for the screen
  # leaves room beside it.
  panel_w=$(xwininfo -id "$dialog" | awk '/Width:/ { print $NF }')
  [ "$panel_w" -le $((screen_w * 9 / 10)) ] || fail "the manual radio panel is $panel_w wide on $screen: scrolled sideways"
  import -window root "$artefacts/hidpi-screen.png" || fail "no screenshot of the screen"
  close_with_escape "Manual Radio Asset Control Panel"
  file_exit
  [ "$status" -eq 0 ] || fail "exit status $status after File > Exit"
  echo "PASS"
  exit 0
fi

if [ "$mode" = scaled ] || [ "$mode" = font120 ]; then
  # ---- a scaled screen: the main window and every dialog of the walk within it ----
  start_station
  within_screen "$main" "the main window"
  import -window root "$artefacts/$mode-screen.png" || fail "no screenshot of the screen"
  walk_menus "$artefacts/$mode"
  file_exit
  [ "$status" -eq 0 ] || fail "exit status $status after File > Exit"
  echo "PASS"
  exit 0
fi

if [ "$mode" = full ]; then
  # ---- first run: a document, the About box, File > Exit ----
  start_station saved.ale
  # The emulation port 12 is absent: a line, no box.
  [ "$start_boxes" -eq 0 ] || fail "$start_boxes boxes at the start"
  within_screen "$main" "the main window"
  activate "$main"
  import -window "$main" "$artefacts/main-window.png" || fail "no screenshot of the main window"
  xdotool key --window "$main" alt+h
  sleep 0.5
  xdotool key a
  about=$(wait_window 'About VESK-ALE') || fail "no About box"
  sleep 0.5
  import -window "$about" "$artefacts/about-box.png" || fail "no screenshot of the About box"
  activate "$about" && xdotool key Return
  sleep 0.5
  # The Individual Call opens with the cursor in the address: NOBODY, an unknown station, is
  # refused with a box, and the dialog stays with what was typed.
  open_dialog "alt+l i" "Individual Call" individual-call
  refused_keeps "Individual Call" individual-call-refused "nobody" "" NOBODY
  close_with_escape "Individual Call"
  # Send AMD (Alt+Z) alike: the address first, then the text; an unknown address or none is
  # refused, the text kept.
  open_dialog "alt+z" "Send AMD Message" send-amd
  refused_keeps "Send AMD Message" send-amd-refused "nobody" "hello there" "HELLO THERE" NOBODY
  xdotool key ctrl+a BackSpace
  refused_keeps "Send AMD Message" send-amd-no-address "" "" ""
  xdotool key Tab
  [ "$(copied)" = "HELLO THERE" ] || fail "Send AMD lost its text after a refusal without an address"
  close_with_escape "Send AMD Message"

  # ---- every menu item and key of the command table ----
  walk_menus "$artefacts/walk"

  file_exit
  [ "$status" -eq 0 ] || fail "exit status $status after File > Exit"
  [ "$(stat -c %s "$station/ALE.DAT")" -eq 563872 ] || fail "ALE.DAT not saved"
  ow=$(cat "$station"/owlog/*.ow)
  cp "$station"/owlog/*.ow "$artefacts/walk/" 2>/dev/null
  grep -q "VESK-ALE Standard Edition (SE) v2.00 started" <<< "$ow" || fail "no banner filed"
  grep -q "OPTIONS: LISTEN MODE ENABLED" <<< "$ow" || fail "SHUTDOWN.DAT did not run"
  grep -q "UNKNOWN ADDRESS NOBODY" <<< "$ow" || fail "the Individual Call left no line"
  # The emulation port 12 is absent here: a line at the start (its box would have no line).
  [ "$(grep -c "Serial Port 12 NOT Available for Radio Emulation" <<< "$ow")" -ge 1 ] || fail "no line for the absent emulation port"
  # Help > Help handed the README to the desktop.
  grep -q "README.md$" "$work/opened.txt" || fail "Help did not open the README"
  # Items without a dialog ran, those reached by Down among them: the walk's Start Scan scanned
  # (Stop Scan, greyed while not scanning, stopped a second scan), Tools > Voice ID, and the two
  # Help items that open files the station does not have.
  [ "$(grep -c "SCANNING STOPPED" <<< "$ow")" -ge 2 ] || fail "the walk's Start and Stop Scan did not scan"
  for line in "FILE NOT FOUND ERROR: voice_id.wav" "SHELL OPEN: ZUVOVID.EXE NOT FOUND"; do
    grep -q "$line" <<< "$ow" || fail "no line: $line"
  done
  # The daily file is in time order: the document's text, opened first, comes before the banner.
  banner_at=$(grep -n "v2.00 started" <<< "$ow" | head -1 | cut -d: -f1)
  doc_at=$(grep -n "SAVED DOCUMENT LINE" <<< "$ow" | head -1 | cut -d: -f1)
  [ -n "$doc_at" ] && [ "$doc_at" -lt "$banner_at" ] || fail "the document is not filed before the new lines"
  echo "PASS"
  exit 0
fi

# ---- the entries run (MODE "entries"): typed entries, refusals and widths, then the restarts ----
start_station
"$walker" > "$work/walk" || fail "no menu walk"
# The entries start from a station that is not scanning, as the walk does: Scan > Stop Scan ends
# the start-up scan once it has begun.
scan_lines() { cat "$station"/owlog/*.ow 2> /dev/null | grep -c "\[SCANNING: SCANNING $1\]"; }
scan_lines_over() { [ "$(scan_lines "$1")" -gt "$2" ]; }
wait_until scan_lines_over STARTED 0 || fail "the start-up scan did not start"
stops_before=$(scan_lines STOPPED)
activate "$main"
xdotool key --delay 300 alt+s t
wait_until scan_lines_over STOPPED "$stops_before" || fail "Scan > Stop Scan did not stop the start-up scan"
keys_of() { awk -F'\t' -v id="$1" '$2 == id { print $5; exit }' "$work/walk"; }
exit_keys=$(keys_of 57665)  # File > Exit, as the walk leaves it
# The radio type in ALE.DAT (saved by the options' OK on the command executor) is number $1:
# read from the file's options (mmi-run may not open a folder the window holds).
radio_in_file() { [ "$(od -An -t d4 -j 550036 -N 4 "$station/ALE.DAT" 2> /dev/null | tr -d ' ')" = "$1" ]; }
# Goto Channel "1" goes to channel 1 (not 10): the Individual Call's line after it carries
# channel 1's frequency.
open_dialog "$(keys_of 32823)" "Goto Channel" goto-channel
xdotool type 1
xdotool key Return
wait_closed "Goto Channel"
sleep 0.5
open_dialog "$(keys_of 32779)" "Individual Call" individual-call-after-goto
xdotool type bravo
xdotool key Return
wait_closed "Individual Call"
# The call to BRAVO (which does not answer) is killed: the station is idle for the next call.
activate "$main"
xdotool key --delay 300 $(keys_of 32815)
# Global Allcall on "1" goes out on channel 1; the call is killed at once.
open_dialog "$(keys_of 32782)" "Global Allcall" global-allcall
xdotool type 1
xdotool key Return
wait_closed "Global Allcall"
activate "$main"
xdotool key --delay 300 $(keys_of 32815)
sleep 1
# Delete Channel with twelve channels (its list open in the picture): "999" is refused with a
# box and not added to the list (its entries read one by one from the top); "1" deletes
# channel 1.
open_dialog "$(keys_of 32772)" "Delete Channel" delete-channel
xdotool key alt+Down
sleep 0.5
import -window root "$artefacts/delete-channel-list.png"
xdotool key Escape
xdotool type 999
xdotool key Return
wait_until windows_named "Delete Channel" 2 || fail "no box for channel 999"
import -window "$(xdotool search --onlyvisible --name '^Delete Channel$' | grep -vx "$dialog" | head -1)" \
  "$artefacts/delete-channel-999.png"
xdotool key Return
wait_until windows_named "Delete Channel" 1 || fail "the box for channel 999 stayed"
activate "$dialog"
# Down first: Up on the first entry leaves the typed text in the field.
xdotool key --delay 20 Down $(printf 'Up %.0s' $(seq 15))
entries=$(for _ in $(seq 14); do copied; echo; xdotool key Down; done | sort -u)
[ "$(grep -c . <<< "$entries")" -ge 12 ] || fail "Delete Channel lists: $entries"
! grep -qx 999 <<< "$entries" || fail "the refused 999 was added to the Delete Channel list"
xdotool key ctrl+a
xdotool type 1
xdotool key Return
wait_closed "Delete Channel"
# Channels Information shows every column, the tuner's last: its text is as wide as its widest
# row with the scroll bar beside it (670 px and more here; cut off, it was about 650).
open_dialog "$(keys_of 32809)" "Channels Information" channels-information
info_width=$(identify -format %w "$artefacts/channels-information.png")
[ "$info_width" -ge 670 ] || fail "Channels Information is $info_width px wide"
xdotool key Escape
wait_closed "Channels Information"
# Add Net without a net name: one box, "Missing NET Address", and the dialog stays open.
open_dialog "$(keys_of 32799)" "Add Net Address" add-net
xdotool key Tab
xdotool type alfa
xdotool key Return
wait_until at_least_boxes 1 || fail "no box after a failed Add Net"
sleep 0.5
[ "$(boxes | wc -l)" -eq 1 ] || fail "$(boxes | wc -l) boxes after a failed Add Net"
[ "$(xdotool search --onlyvisible --name '^Add Net Address$' | wc -l)" -eq 1 ] || fail "an empty box after a failed Add Net"
import -window "$(boxes)" "$artefacts/add-net-missing-name.png"
dismiss_boxes
sleep 0.3
activate "$(xdotool search --onlyvisible --name '^Add Net Address$' | head -1)" && xdotool key Escape
wait_closed "Add Net Address"
# FS-1052 Options on a new database shows the one transmission in force, which OK takes; then
# 3 is typed into Transmissions (Alt+T) and taken.
open_dialog "$(keys_of 32863)" "FS-1052 Options" fs1052-options
xdotool key Return
wait_closed "FS-1052 Options"
open_dialog "$(keys_of 32863)" "FS-1052 Options" fs1052-options-again
xdotool key alt+t ctrl+a
xdotool type 3
xdotool key Return
wait_closed "FS-1052 Options"
sleep 0.5
import -window "$main" "$artefacts/main-window-brdt.png"
# Tab in the DTM, DBM and 188-110 message texts moves on: "CD" typed after it is not in the
# message, which holds "AB" alone when the focus is back in it (read through the clipboard).
for dialog_case in "32817 dtm-message Enter DTM Message" "32818 dbm-message Enter DBM Message" \
    "32929 mil110-message Enter MIL-STD 188-110 Message"; do
  read -r id png title <<< "$dialog_case"
  open_dialog "$(keys_of "$id")" "$title" "$png"
  xdotool type AB
  xdotool key Tab
  xdotool type CD
  xdotool key shift+Tab
  message=$(copied)
  [ "$message" = AB ] || fail "after Tab the $title text is '$message'"
  close_with_escape "$title"
done
# File Transfer: the file chooser (its File button, two Tabs on from the address) opens in the
# station folder: "saved.ale", which only the station folder holds, is taken by its name. Enter
# is then OK (not the chooser again): without an address it is refused with a box of its own,
# and the dialog stays open.
open_dialog "$(keys_of 32845)" "File Transfer Dialog" file-transfer
xdotool key Tab Tab space
chooser=$(wait_window '^File$' 100) || fail "no file chooser"
sleep 0.5
import -window "$chooser" "$artefacts/file-chooser.png"
xdotool type saved.ale
xdotool key Return
wait_until windows_named File 0 || fail "the chooser did not take saved.ale: not opened in the station folder"
sleep 0.3
import -window "$dialog" "$artefacts/file-transfer-chosen.png"
activate "$dialog" && xdotool key Return
wait_until windows_named "File Transfer Dialog" 2 || fail "no box after Enter without an address"
windows_named File 0 || fail "Enter after a file was chosen opened the chooser again"
sleep 0.3
import -window "$(xdotool search --onlyvisible --name '^File Transfer Dialog$' | grep -vx "$dialog" | head -1)" \
  "$artefacts/file-transfer-no-address.png"
xdotool key Return
wait_until windows_named "File Transfer Dialog" 1 || fail "the box after OK without an address stayed"
close_with_escape "File Transfer Dialog"
# The manual radio panel: after a button was clicked (UP, by its key Alt+U), Enter closes the
# panel as QUIT does.
open_dialog "$(keys_of 32853)" "Manual Radio Asset Control Panel" radio-panel
xdotool key alt+u
sleep 0.5
xdotool key Return
wait_closed "Manual Radio Asset Control Panel"
# The station options (the picture shows the number fields): R1 typed "RF350" is type 96, not
# RF350ALK; then "FT100" is type 133 (not FT1000MP), and its radio set-up shows the boxes of the
# start-up's, none twice.
open_dialog "$(keys_of 32810)" "MIL-STD-188-141A Options" station-options
xdotool key alt+1 ctrl+a
xdotool type RF350
xdotool key Return
wait_closed "MIL-STD-188-141A Options"
wait_until radio_in_file 96 || fail "RF350 not saved as type 96"
boxes_settle
dismiss_boxes
open_dialog "$(keys_of 32810)" "MIL-STD-188-141A Options" station-options-rf350
xdotool key alt+1 ctrl+a
xdotool type FT100
xdotool key Return
wait_closed "MIL-STD-188-141A Options"
wait_until radio_in_file 133 || fail "FT100 not saved as type 133"
wait_until at_least_boxes "$start_boxes"
boxes_settle
rm -f "$artefacts"/options-ok-box-*.png
for id in $(boxes); do import -window "$id" "$artefacts/options-ok-box-$id.png"; done
dismiss_boxes
# No two of the boxes are the same picture (the same text shown twice).
pictures=("$artefacts"/options-ok-box-*.png)
for ((i = 0; i < ${#pictures[@]}; i++)); do
  for ((j = i + 1; j < ${#pictures[@]}; j++)); do
    [ "$(compare -metric AE "${pictures[i]}" "${pictures[j]}" null: 2>&1)" != 0 ] || fail "the same box twice after the options"
  done
done
# The radio emulation port switched off in the station options (Alt+E), saved at OK; the radio
# set-up the OK runs says nothing more of the emulation port.
emulation_lines() { cat "$station"/owlog/*.ow | grep -c "Serial Port 12 NOT Available for Radio Emulation"; }
emulation_before=$(emulation_lines)
open_dialog "$(keys_of 32810)" "MIL-STD-188-141A Options" station-options-emulation
xdotool key alt+e
sleep 0.5  # a button's mnemonic clicks it after a moment
xdotool key Return
wait_closed "MIL-STD-188-141A Options"
boxes_settle
dismiss_boxes
[ "$(emulation_lines)" -eq "$emulation_before" ] || fail "a line for the emulation port after it was switched off"
# The AQC menu, open.
activate "$main"
xdotool key alt+i Left Left
sleep 0.5
import -window root "$artefacts/aqc-menu.png"
xdotool key Escape Escape

file_exit
[ "$status" -eq 0 ] || fail "exit status $status after File > Exit"
[ "$(stat -c %s "$station/ALE.DAT")" -eq 563872 ] || fail "ALE.DAT not saved"
ow=$(cat "$station"/owlog/*.ow)
grep -q "OPTIONS: LISTEN MODE ENABLED" <<< "$ow" || fail "SHUTDOWN.DAT did not run"
grep -q "FRQ 07000000\]\[ALE INDIVIDUAL CALL LINK\]" <<< "$ow" || fail "Goto Channel 1 did not go to channel 1"
grep -q "FRQ 07000000\]\[ALE GLOBAL ALLCALL THIS WAS LINK\]" <<< "$ow" || fail "the allcall on 1 was not on channel 1"
"$mmi_run" --dir "$station" --dump tables.qrg < /dev/null > /dev/null || fail "no dump of ALE.DAT"
mv "$station/tables.qrg" "$artefacts/"
grep -q "^ADD CHANNEL 28100000 " "$artefacts/tables.qrg" || fail "channel 10 was deleted"
! grep -q "^ADD CHANNEL 7000000 " "$artefacts/tables.qrg" || fail "channel 1 was not deleted"
# The FS-1052 transmissions, the ninth of the ten link values in the options: the first
# transmission and two repeats.
[ "$(od -An -t d4 -j $((539784 + 11772 + 32)) -N 4 "$station/ALE.DAT" | tr -d ' ')" = 2 ] || fail "Transmissions 3 not saved"
[ "$(od -An -t d4 -j $((539784 + 12060)) -N 4 "$station/ALE.DAT" | tr -d ' ')" = 0 ] || fail "radio emulation not switched off"

# ---- second run: a damaged ALE.DAT, told in a box; SIGTERM ----
head -c 1000 /dev/zero > "$station/ALE.DAT"
start_station
rejected=$(wait_window '^FILE ERROR$') || fail "no box for the rejected ALE.DAT"
import -window "$rejected" "$artefacts/rejected-ale-dat.png"
[ -f "$station/ALE.DAT.bad" ] || fail "the rejected file was not kept"
activate "$rejected" && xdotool key Return
kill -TERM "$pid"
wait_end SIGTERM
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ "$(stat -c %s "$station/ALE.DAT")" -eq 563872 ] || fail "ALE.DAT not saved after SIGTERM"
[ "$(cat "$station"/owlog/*.ow | grep -c "OPTIONS: LISTEN MODE ENABLED")" -ge 2 ] || fail "SHUTDOWN.DAT did not run on SIGTERM"
grep -q "FILE ERROR: ALE.DAT REJECTED (WRONG LENGTH 1000), KEPT AS ALE.DAT.bad" "$station"/owlog/*.ow || fail "no line for the rejected ALE.DAT"

# An other address added by Addresses > Add > Other, typed and confirmed with Enter.
add_other() {
  activate "$main"
  xdotool key --delay 300 $(keys_of 32798)
  wait_window '^Add Other Address$' > /dev/null || fail "no Add Other Address dialog"
  sleep 0.3
  xdotool type "$1"
  xdotool key Return
  wait_closed "Add Other Address"
}

# ---- third run: SIGHUP ends the station as File > Exit does ----
voice_ids=$(cat "$station"/owlog/*.ow | grep -c "FILE NOT FOUND ERROR: voice_id.wav")
start_station
# The monitor scrolled down by the wheel into the start-up's listings keeps its text while lines
# come in (Tools > Voice ID's): the view's part of two pictures is the same.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" $((WIDTH / 3)) $((HEIGHT * 3 / 5)) click --repeat 8 5
sleep 0.5
import -window "$main" -crop "$((WIDTH / 2))x$((HEIGHT / 6))+0+$((HEIGHT / 2))" +repage "$work/scrolled-1.png"
activate "$main"
xdotool key --delay 200 $(keys_of 32866) $(keys_of 32866) $(keys_of 32866)
sleep 1.5
import -window "$main" -crop "$((WIDTH / 2))x$((HEIGHT / 6))+0+$((HEIGHT / 2))" +repage "$work/scrolled-2.png"
import -window "$main" "$artefacts/main-window-scrolled.png"
cp "$work/scrolled-1.png" "$work/scrolled-2.png" "$artefacts/"
[ "$(compare -metric AE "$work/scrolled-1.png" "$work/scrolled-2.png" null: 2>&1)" = 0 ] || fail "the scrolled monitor moved"
add_other hupsaved
kill -HUP "$pid"
wait_end SIGHUP
[ "$status" -eq 0 ] || fail "exit status $status after SIGHUP"
grep -aq HUPSAVED "$station/ALE.DAT" || fail "the address added before SIGHUP is not in ALE.DAT"
[ "$(cat "$station"/owlog/*.ow | grep -c "OPTIONS: LISTEN MODE ENABLED")" -ge 3 ] || fail "SHUTDOWN.DAT did not run on SIGHUP"
[ "$(cat "$station"/owlog/*.ow | grep -c "FILE NOT FOUND ERROR: voice_id.wav")" -ge $((voice_ids + 3)) ] ||
  fail "no lines came in while the monitor was scrolled"

# ---- fourth run: the X server goes away under the window ----
start_x_server 1024x768 "$work/xvfb"
xpid=$x_server
outer_display=$DISPLAY
export DISPLAY=$x_display
start_station
add_other xgone
kill -KILL "$xpid"
wait "$xpid" 2>/dev/null
wait_end "its X server was killed"
export DISPLAY=$outer_display
grep -q "X11 connection broke" "$work/out" || fail "the program did not see its display go"
# The shut-down ran and ended the process as the library asked (status 1), without a crash; the
# address added just before (sooner than the keeper's save) was saved by it.
[ "$status" -eq 1 ] || fail "exit status $status when the display went (1 wanted; above 128 is a signal)"
grep -aq XGONE "$station/ALE.DAT" || fail "the address added before the display went is not in ALE.DAT"
[ "$(cat "$station"/owlog/*.ow | grep -c "OPTIONS: LISTEN MODE ENABLED")" -ge 4 ] || fail "SHUTDOWN.DAT did not run when the display went"

# ---- fifth run: every widget a window of its own, each within the screen ----
QT_USE_NATIVE_WINDOWS=1 "$prog" --dir "$station" --audio-in null --audio-out null > "$work/out" 2>&1 &
pid=$!
main=$(wait_window 'Controller') || fail "no main window with native widgets"
# The window is built once its widgets are windows; then it settles to its place.
tree_has_widgets() {
  xwininfo -tree -id "$main" > "$work/tree" 2>/dev/null && [ "$(grep -cE '^ +0x' "$work/tree")" -ge 50 ]
}
wait_until tree_has_widgets || fail "only $(grep -cE '^ +0x' "$work/tree") widget windows"
sleep 2
xwininfo -tree -id "$main" > "$work/tree"
# Each line of the tree ends with the window's size and position in its parent, then its place
# on the screen: WxH+X+Y +AX+AY.
outside=$(grep -E '^ +0x' "$work/tree" | awk '{ split($(NF-1), g, /[x+]/); split($NF, a, /[+]/);
  if (a[2] < 0 || a[3] < 0 || a[2] + g[1] > 1024 || a[3] + g[2] > 768) print }')
[ -z "$outside" ] || fail "widgets outside the screen: $outside"
# The switch buttons show the option they control. Linked TWX, on at every start, looks pressed:
# unlike AQC-BURST (off) beside it. Clicked, it logs that it is off and looks as AQC-BURST does;
# clicked again, on, and pressed. The buttons are the two right above the one that spans both
# their columns (RESOURCES); a look is the mean grey of a strip along a button's top.
read -r burst twx < <(awk '
  /^ +0x/ {
    depth = match($0, /[^ ]/)
    while (top > 0 && depth_of[top] >= depth) top--
    parent = top > 0 ? id_of[top] : "main"
    top++; depth_of[top] = depth; id_of[top] = $1
    split($(NF-1), g, /[x+]/)
    n++; win[n] = $1; par[n] = parent; w[n] = g[1]; h[n] = g[2]; x[n] = g[3]; y[n] = g[4]
  }
  END {
    for (r = 1; r <= n; r++) for (a = 1; a <= n; a++) for (b = 1; b <= n; b++) {
      if (par[a] != par[r] || par[b] != par[r] || a == r || b == r || a == b) continue
      if (x[a] != x[r] || x[b] + w[b] != x[r] + w[r] || x[b] < x[a] + w[a]) continue
      if (y[b] != y[a] || h[b] != h[a] || y[a] + h[a] > y[r]) continue
      if (!found || y[a] > best_y) { found = 1; best_y = y[a]; best = win[a] " " win[b] }
    }
    print best
  }' "$work/tree")
[ -n "$twx" ] || fail "no switch buttons in the widget tree"
look() { import -window "$1" -crop 20x2+3+2 +repage -format '%[fx:int(255*mean)]' info:; }
twx_on=$(look "$twx")
[ "$twx_on" != "$(look "$burst")" ] || fail "Linked TWX (on) looks as AQC-BURST (off) does"
twx_lines() { cat "$station"/owlog/*.ow | grep -c "\[OPTIONS: LINKED TWX $1\]"; }
# Conditions wait_until tries again and again: each try reads the log or the button anew.
twx_lines_over() { [ "$(twx_lines "$1")" -gt "$2" ]; }
looks_as() { [ "$(look "$1")" = "$2" ]; }
for state in DISABLED ENABLED; do
  lines=$(twx_lines "$state")
  # The pointer leaves the button, which would otherwise show it hovered.
  xdotool mousemove --window "$twx" 10 10 click 1 mousemove 0 300
  wait_until twx_lines_over "$state" "$lines" || fail "clicking Linked TWX logged no LINKED TWX $state"
  if [ "$state" = DISABLED ]; then
    wait_until looks_as "$twx" "$(look "$burst")" || fail "Linked TWX, off, does not look released"
  else
    wait_until looks_as "$twx" "$twx_on" || fail "Linked TWX, on again, does not look pressed"
  fi
done
import -window "$main" "$artefacts/main-window-native.png"
# A second window on the folder this one holds is refused: said on standard error and in a box,
# which Enter closes; the program then ends with status 1.
"$prog" --dir "$station" --audio-in null --audio-out null > "$work/second" 2>&1 &
second=$!
refusal=""
for _ in $(seq 300); do
  refusal=$(xdotool search --onlyvisible --pid "$second" --name '^VESK-ALE$' 2>/dev/null | head -1)
  [ -n "$refusal" ] && break
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
[ -n "$refusal" ] || { cat "$work/second"; fail "no box refusing a second window on the folder"; }
import -window "$refusal" "$artefacts/folder-in-use.png"
activate "$refusal" && xdotool key Return
window_pid=$pid pid=$second
wait_end "its refusal box was closed"
pid=$window_pid
[ "$status" -eq 1 ] || fail "exit status $status of the refused second window"
grep -q "in use" "$work/second" || fail "the refusal was not said on standard error: $(cat "$work/second")"
kill -TERM "$pid"
wait_end SIGTERM
echo "PASS"
