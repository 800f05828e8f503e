#!/usr/bin/env bash
# Makes sure a DICT server answers on 127.0.0.1:2628, where Folivant2 looks words up. Debian's dictd
# package starts its service only where an init system runs; in a container or on a fresh machine
# nothing answers, so this starts dictd itself:
#   - as root, with the system's configuration, after "dictdconfig -w" lists the installed databases;
#   - as any other user (who may not write /var/lib/dictd or /run), with a configuration of the user's
#     own that lists the same installed databases, and the log file beside it.
# Either way its pid file is "dictd.pid" in a folder of the user's ($XDG_RUNTIME_DIR/folivant2-dictd, else
# ~/.cache/folivant2-dictd), never the system's /var/run/dictd.pid, which may name a dictd that something
# else started: stopping the dictd started here (the README says how) stops that one and no other.
# It never fails the caller: without dictd the program still runs and says that no server answers.
set -uo pipefail

port=2628
answers() {
  timeout 2 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port && head -c 3 <&3" 2>/dev/null | grep -q '^220'
}

answers && exit 0

dictd=$(command -v dictd || true)
[ -n "$dictd" ] || dictd=/usr/sbin/dictd
dictdconfig=$(command -v dictdconfig || true)
[ -n "$dictdconfig" ] || dictdconfig=/usr/sbin/dictdconfig
if [ ! -x "$dictd" ] || [ ! -x "$dictdconfig" ]; then
  echo "start-dictd: dictd is not installed (bash scripts/install-deps.sh installs it); no word definitions." >&2
  exit 0
fi

state="${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/folivant2-dictd"
if ! mkdir -p "$state" 2>/dev/null; then
  state=$(mktemp -d "${TMPDIR:-/tmp}/folivant2-dictd.XXXXXX")
fi
chmod 700 "$state"
if [ "$(id -u)" -eq 0 ]; then
  "$dictdconfig" -w && "$dictd" --pid-file "$state/dictd.pid"
else
  {
    printf 'global {\n listen_to 127.0.0.1\n}\naccess {\n allow 127.0.0.1\n allow localhost\n}\n'
    "$dictdconfig" -l
  } > "$state/dictd.conf"
  "$dictd" -c "$state/dictd.conf" -p "$port" --pid-file "$state/dictd.pid" -L "$state/dictd.log"
fi

for _ in $(seq 50); do
  if answers; then
    echo "start-dictd: dictd started; it runs on after Folivant2 ends. Stop it with: kill \"\$(cat '$state/dictd.pid')\"" >&2
    exit 0
  fi
  sleep 0.1
done
echo "start-dictd: dictd did not answer on 127.0.0.1:$port; word definitions will say so." >&2
exit 0
