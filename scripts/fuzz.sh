#!/usr/bin/env bash
# Fuzzes the syslog parser: builds syslog_fuzz with clang in build-fuzz and runs it for
# the given number of seconds (default 30). Exits non-zero when the fuzzer finds a crash,
# a sanitizer report, a failed check or a stall.
#   scripts/fuzz.sh [seconds] [extra libFuzzer options...]
set -euo pipefail

seconds="${1:-30}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [seconds] [libFuzzer options...]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"

# The library under test needs coverage and the sanitizers too, not just the harness.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORV_FUZZ=ON -DORV_TESTS=OFF \
  -DORV_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
ninja -C "$build" syslog_fuzz

# Seeds: what the routers and util-linux logger send, and a few broken forms.
seeds="$build/syslog-seeds"
corpus="$build/syslog-corpus"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus"
n=0
seed() { n=$((n + 1)); printf '%s' "$1" >"$seeds/seed-$n"; }
seed '<134>proxy: 10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS'
seed '<13>Dec 12 10:20:30 myhost proxy: 10.1.1.5 GET http://example.com/a/b  action=allow cache=MISS'
seed '<30>Jan  5 10:20:30 MikroTik dhcp: srv1 assigned 10.0.0.5 to 00:11:22:33:44:55'
seed '<30>Jan  5 10:20:30 dhcp: srv1 deassigned 10.0.0.5 from 00:11:22:33:44:55'
seed '<30>proxy 10.1.1.5 GET http://example.com/'
seed '<13>Dec 12 10:20:30 host proxy[123]: text'
seed 'proxy: x'
seed '<13>Feb 29 23:59:60 h t[1]:'
seed '<999>'
seed '<13'
seed "<13>$(printf 't%.0s' {1..40}): rest"
printf '<13>pro\0xy: a\0b\xff\xfe' >"$seeds/seed-nul"

dict="$build/syslog.dict"
{
  for m in Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec; do echo "\"$m \""; done
  printf '%s\n' '"<"' '">"' '"<191>"' '": "' '"["' '"]"' '" 10:20:30 "' '"  5"'
} >"$dict"

# -timeout catches a parse that is not linear; -max_len covers the largest datagram.
"$build/bin/syslog_fuzz" "$corpus" "$seeds" \
  -max_total_time="$seconds" -max_len=65535 -timeout=5 -rss_limit_mb=2048 \
  -dict="$dict" -print_final_stats=1 -artifact_prefix="$build/" "$@"
