#!/usr/bin/env bash
# Makes sure a DICT server answers on 127.0.0.1:2628, where Folivant2 looks words up. Debian's dictd
# package starts its service only where an init system runs; in a container or on a fresh machine
# nothing answers, so this starts dictd itself:
#   - as root, with the system's configuration, after "dictdconfig -w" lists the installed databases;
#   - as any other user (who may not write /var/lib/dictd or /run), with a configuration of the user's
#     own that lists the same installed databases, and the pid and log files beside it.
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

if [ "$(id -u)" -eq 0 ]; then
  "$dictdconfig" -w && "$dictd"
else
  state="${XDG_RUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}}/folivant2-dictd"
  if ! mkdir -p "$state" 2>/dev/null; then
    state=$(mktemp -d "${TMPDIR:-/tmp}/folivant2-dictd.XXXXXX")
  fi
  chmod 700 "$state"
  {
    printf 'global {\n listen_to 127.0.0.1\n}\naccess {\n allow 127.0.0.1\n allow localhost\n}\n'
    "$dictdconfig" -l
  } > "$state/dictd.conf"
  "$dictd" -c "$state/dictd.conf" -p "$port" --pid-file "$state/dictd.pid" -L "$state/dictd.log"
fi

for _ in $(seq 50); do
  answers && exit 0
  sleep 0.1
done
echo "start-dictd: dictd did not answer on 127.0.0.1:$port; word definitions will say so." >&2
exit 0
