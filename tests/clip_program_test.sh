#!/usr/bin/env bash
# Runs scrivlet-clip the way a user would: a local HTML file, a page from a loopback server in
# both output modes, and the failures (exit status and the text on standard error).
set -euo pipefail
clip=$1
data=$2/clip/convert
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3"
    exit 1
  fi
}

check "--html" "$(cat "$data/blog_post.md")" "$("$clip" --html "$data/blog_post.html")"

set +e
"$clip" --html "$work/missing.html" 2>"$work/err"; status=$?
set -e
check "missing file status" 1 "$status"
check "missing file text" "读取失败: No such file or directory (os error 2)" "$(cat "$work/err")"

set +e
"$clip" example.com/page 2>"$work/err"; status=$?
set -e
check "no scheme status" 1 "$status"
check "no scheme text" "请求失败: relative URL without a base" "$(cat "$work/err")"

set +e
"$clip" 2>/dev/null; status=$?
set -e
check "usage status" 2 "$status"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$data" "$port" >/dev/null 2>&1 &
server_pid=$!
url="http://127.0.0.1:$port/wechat_article.html"
for _ in $(seq 50); do
  python3 -c "import urllib.request; urllib.request.urlopen('$url')" 2>/dev/null && break
  sleep 0.1
done

check "--markdown" "$(cat "$data/wechat_article.md")" "$("$clip" --markdown "$url")"
record=$("$clip" "$url")
check "record" "$(python3 -c 'import json,sys; r=json.loads(sys.argv[1]); print(list(r), r["source"])' "$record")" \
  "['title', 'markdown', 'source'] $url"

set +e
"$clip" "http://127.0.0.1:$port/missing.html" 2>"$work/err"; status=$?
set -e
check "404 status" 1 "$status"
check "404 text" "HTTP 404 Not Found" "$(cat "$work/err")"
help=$("$clip" --help)
check "--help first line" "Usage: scrivlet-clip [OPTION] URL" "$(printf '%s\n' "$help" | head -n 1)"
# The program prints the five-number spelling of the package version ("-" read as ".").
version=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"].replace("-", "."))' "$2/../../package.json")
check "--version" "scrivlet-clip (Scrivlet) $version" "$("$clip" --version)"
set +e
"$clip" --bogus 2>"$work/err"; status=$?
set -e
check "unknown option status" 2 "$status"
check "unknown option hint" "Try 'scrivlet-clip --help' for more information." "$(tail -n 1 "$work/err")"

echo "scrivlet-clip: all checks passed"
