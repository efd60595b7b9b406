#!/bin/sh
# Start-up time to the visible main window, against an empty Qt window started
# the same way. Runs under its own Xvfb display with a throw-away HOME; the
# account server is a loopback stub that accepts the saved login at once (so
# no dialog waits for a person), the content and points servers refuse.
# Target: the main window at most 400 ms after the empty window (medians).
# Usage: bench/startup.sh [runs]   (build first: ./scripts/build.sh)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${1:-5}
for tool in xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
[ -x "$build/lumaretassist" ] || { echo "build first: ./scripts/build.sh"; exit 1; }
[ -x "$build/bench/lumaret_bench_emptywindow" ] || { echo "missing reference program"; exit 1; }

work=$(mktemp -d)
trap 'kill $stub 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" LUMARET_REGISTRY_DIR="$work/reg"
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Velmora" "$XDG_RUNTIME_DIR" "$LUMARET_REGISTRY_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Loopback account stub: every POST is a successful login.
cat > "$work/stub.py" <<'PY'
import http.server, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        body = b'{"errorcode":"10","userName":"bench","company":"bench"}'
        self.send_response(200); self.send_header('Content-Type', 'application/json')
        self.send_header('Content-Length', str(len(body))); self.end_headers(); self.wfile.write(body)
    def log_message(self, *a): pass
s = http.server.HTTPServer(('127.0.0.1', 0), H)
print(s.server_port, flush=True)
s.serve_forever()
PY
python3 "$work/stub.py" > "$work/port" &
stub=$!
while [ ! -s "$work/port" ]; do sleep 0.05; done
port=$(cat "$work/port")

cat > "$work/measure.sh" <<'SH'
#!/bin/sh
# $1 program, $2 window title pattern; prints milliseconds to the mapped window
start=$(date +%s%N)
"$1" >>"${BENCH_LOG:-/dev/null}" 2>&1 &
pid=$!
# poll every 10 ms (xdotool --sync waits in half-second steps)
until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.01; done
end=$(date +%s%N)
kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
echo $(( (end - start) / 1000000 ))
SH
chmod +x "$work/measure.sh"

prepare_settings() {
  conf="$XDG_CONFIG_HOME/Velmora/LumaretAssist.conf"
  rm -f "$conf"
  {
    echo "[General]"
    echo "Loginstate=true"
    # password "AB12" in its stored form (default key)
    echo "LoginAccount=bench@example.org||<?LO"
    echo "accountServerUrl=http://127.0.0.1:$port"
    echo "contentServerUrl=http://127.0.0.1:9"
    echo "pointsServerUrl=http://127.0.0.1:9"
  } > "$conf"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

prog_times=""
ref_times=""
i=0
while [ "$i" -lt "$runs" ]; do
  prepare_settings
  t=$(xvfb-run -a -s "-screen 0 1920x1080x24" "$work/measure.sh" "$build/lumaretassist" "LumaretLumadesk")
  prog_times="$prog_times $t"
  t=$(xvfb-run -a -s "-screen 0 1920x1080x24" "$work/measure.sh" "$build/bench/lumaret_bench_emptywindow" "EmptyReference")
  ref_times="$ref_times $t"
  i=$((i + 1))
done
prog=$(echo $prog_times | tr ' ' '\n' | median)
ref=$(echo $ref_times | tr ' ' '\n' | median)
echo "main window: ${prog} ms (runs:${prog_times})"
echo "empty window: ${ref} ms (runs:${ref_times})"
diff=$((prog - ref))
verdict=ok
[ "$diff" -le 400 ] || verdict=OVER
echo "difference: ${diff} ms, ratio $(awk -v a="$prog" -v b="$ref" 'BEGIN {printf "%.2f", a / b}') (target: at most 400 ms over the empty window) $verdict"
