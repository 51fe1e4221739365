# Helpers for the end-to-end tests: the real program runs in a detached tmux
# session on a private tmux server (its own socket); a test types keys, reads
# the screen and waits for text or the program's end. Source it from a test
# script; it works under `set -euo pipefail`, and a trap removes the server and
# the temporary files when the script ends.
#
#   e2e_start NAME COLS ROWS [VAR=VALUE...] [-- ARGS...]
#   e2e_keys NAME KEY...          tmux key names: Enter Escape F1 C-x "text"
#   e2e_type NAME TEXT            TEXT literally (no key names)
#   e2e_screen NAME               the screen as text
#   e2e_wait_for NAME TEXT [SECONDS]
#   e2e_wait_gone NAME TEXT [SECONDS]
#   e2e_wait_exit NAME [SECONDS]  prints the exit status
#   e2e_cpu_idle NAME [SECONDS]
#   e2e_sleeps NAME MOST SECONDS  woken at most MOST times in SECONDS
#   e2e_resize NAME COLS ROWS
#   e2e_pane NAME FORMAT          a tmux format of the pane (#{alternate_on} ...)
#   e2e_status NAME               exit status, empty while running
#   e2e_pid NAME                  PID of the program (for kill, /proc)
#   e2e_home NAME, e2e_stop [NAME]
# SECONDS are whole seconds (default 10 for the waits).

: "${CORVANEL_BUILD:=build}"
: "${CORVANEL_BIN:=$CORVANEL_BUILD/corvanel}"

E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/corvanel-e2e.XXXXXX")
E2E_SOCKET="$E2E_TMP/tmux.socket" # a private server, removed with the folder
E2E_TERM=tmux-256color
infocmp "$E2E_TERM" >/dev/null 2>&1 || E2E_TERM=screen
cat >"$E2E_TMP/tmux.conf" <<EOF
set -g default-terminal $E2E_TERM
set -g status off
set -g remain-on-exit on
set -g escape-time 0
set -g history-limit 100
EOF

e2e_tmux() { tmux -S "$E2E_SOCKET" -f "$E2E_TMP/tmux.conf" "$@"; }

e2e_cleanup() {
  e2e_tmux kill-server >/dev/null 2>&1 || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

e2e_fail() {
  echo "e2e: $*" >&2
  return 1
}

# Starts the program in session NAME of COLS x ROWS with the environment
# settings given, and the arguments after "--". Without a CORVANEL_HOME setting
# the session gets its own empty home (see e2e_home).
e2e_start() {
  local name=$1 cols=$2 rows=$3
  shift 3
  local envs=() home=""
  while (($#)) && [[ $1 != -- ]]; do
    [[ $1 == CORVANEL_HOME=* ]] && home=${1#CORVANEL_HOME=}
    envs+=("$1")
    shift
  done
  (($#)) && shift
  if [[ -z $home ]]; then
    home="$E2E_TMP/home-$name"
    mkdir -p "$home"
    envs+=("CORVANEL_HOME=$home")
  fi
  echo "$home" >"$E2E_TMP/home-of-$name"
  [[ -x $CORVANEL_BIN ]] || e2e_fail "no program at $CORVANEL_BIN" || return 1
  # A shell records the exit status: tmux does not always reap a pane's
  # process in time to report it.
  local status="$E2E_TMP/status-$name" cmd
  rm -f "$status"
  cmd=$(printf '%q ' env "${envs[@]}" "$CORVANEL_BIN" "$@")
  e2e_tmux new-session -d -s "$name" -x "$cols" -y "$rows" "$cmd; echo \$? >$(printf %q "$status")"
}

e2e_keys() {
  local name=$1
  shift
  e2e_tmux send-keys -t "$name" "$@"
}

e2e_type() { e2e_tmux send-keys -t "$1" -l -- "$2"; }

e2e_screen() { e2e_tmux capture-pane -p -t "$1"; }

e2e_pane() { e2e_tmux display-message -p -t "$1" "$2"; }

# PID of the program of NAME (the child of the pane's shell).
e2e_pid() {
  local shell pid="" i
  shell=$(e2e_pane "$1" '#{pane_pid}')
  for i in $(seq 50); do
    read -r pid _ <"/proc/$shell/task/$shell/children" 2>/dev/null || true
    [[ -n $pid ]] && break
    sleep 0.05
  done
  [[ -n $pid ]] || e2e_fail "no program runs in $1" || return 1
  echo "$pid"
}

# Exit status of the program of NAME ("signal N" for a signal), or nothing while
# it runs.
e2e_status() {
  local file="$E2E_TMP/status-$1" code
  [[ -s $file ]] || return 0
  code=$(<"$file")
  if ((code > 128)); then echo "signal $((code - 128))"; else echo "$code"; fi
}

e2e_home() { cat "$E2E_TMP/home-of-$1"; }

e2e_resize() { e2e_tmux resize-window -t "$1" -x "$2" -y "$3"; }

# Microseconds since the epoch, and the moment SECONDS from now.
e2e_now() { echo "${EPOCHREALTIME/./}"; }
e2e_deadline() { echo $(($(e2e_now) + ${1%.*} * 1000000)); }

# Shows the screen of NAME on stderr after a failure message.
e2e_dump() {
  echo "--- screen of $1 ---" >&2
  e2e_screen "$1" >&2 || true
  echo "---" >&2
}

# Waits until TEXT is on the screen of NAME (default 10 s).
e2e_wait_for() {
  local name=$1 text=$2 secs=${3:-10}
  local until screen
  until=$(e2e_deadline "$secs")
  while (($(e2e_now) < until)); do
    screen=$(e2e_screen "$name")
    [[ $screen == *"$text"* ]] && return 0
    if [[ -n $(e2e_status "$name") ]]; then
      e2e_dump "$name"
      e2e_fail "waiting for '$text': $name has ended"
      return 1
    fi
    sleep 0.1
  done
  e2e_dump "$name"
  e2e_fail "'$text' not on the screen of $name after ${secs}s"
}

# Waits until TEXT is no longer on the screen of NAME (default 10 s).
e2e_wait_gone() {
  local name=$1 text=$2 secs=${3:-10}
  local until screen
  until=$(e2e_deadline "$secs")
  while (($(e2e_now) < until)); do
    screen=$(e2e_screen "$name")
    [[ $screen != *"$text"* ]] && return 0
    sleep 0.1
  done
  e2e_dump "$name"
  e2e_fail "'$text' still on the screen of $name after ${secs}s"
}

# Waits until the program of NAME has ended (default 10 s); prints its exit
# status, or "signal N" when a signal ended it.
e2e_wait_exit() {
  local name=$1 secs=${2:-10}
  local until status
  until=$(e2e_deadline "$secs")
  while (($(e2e_now) < until)); do
    status=$(e2e_status "$name")
    if [[ -n $status ]]; then
      echo "$status"
      return 0
    fi
    sleep 0.1
  done
  e2e_dump "$name"
  e2e_fail "$name still runs after ${secs}s"
}

# CPU time (user + system clock ticks) of a process.
e2e_cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat")
  local fields
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12]))
}

# Checks that the program of NAME uses no CPU to speak of while it waits
# (at most 2 clock ticks over SECONDS, default 2).
e2e_cpu_idle() {
  local name=$1 secs=${2:-2}
  local pid before after
  pid=$(e2e_pid "$name")
  before=$(e2e_cpu_ticks "$pid")
  sleep "$secs"
  after=$(e2e_cpu_ticks "$pid")
  ((after - before <= 2)) || e2e_fail "$name used $((after - before)) CPU ticks in ${secs}s while idle"
}

# Times a process (every thread of it) went to sleep and was woken again.
e2e_switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}

# Checks that the program of NAME sleeps while it waits: it is woken at most
# MOST times over SECONDS (a wait that looks again and again every few
# milliseconds uses little CPU, but wakes dozens of times a second).
e2e_sleeps() {
  local name=$1 most=$2 secs=$3
  local pid before after
  pid=$(e2e_pid "$name")
  before=$(e2e_switches "$pid")
  sleep "$secs"
  after=$(e2e_switches "$pid")
  ((after - before <= most)) || e2e_fail "$name woke $((after - before)) times in ${secs}s while it waited"
}

# Ends session NAME, or every session.
e2e_stop() {
  if (($#)); then
    e2e_tmux kill-session -t "$1" >/dev/null 2>&1 || true
  else
    e2e_tmux kill-server >/dev/null 2>&1 || true
  fi
}

# Message N of the English (or with D the German) message file, in UTF-8, so
# that a test follows a reworded text.
e2e_msg() {
  sed -n "${1}p" "$(dirname "${BASH_SOURCE[0]}")/../../resources/TZR-${2:-E}.MSG" | tr -d '\r' |
    iconv -f CP437 -t UTF-8
}
