#!/usr/bin/env bash
# Checks a Morvane Debian package without installing it: unpacked into a
# scratch folder, its stripped programs answer --version with the package's
# version, morvane-cli reads the demo database of its installation folder,
# the desktop entries and metainfo validate, and lintian finds no error.
#   check_package.sh PACKAGE.deb
set -euo pipefail
deb="$1"
fail() {
  echo "package check: $*" >&2
  exit 1
}

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
version="$(dpkg-deb -f "$deb" Version)"
usr="$root/usr"

outside="$(cd "$root" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
# The caches are the target machine's, rebuilt by its triggers.
for cache in share/mime/mime.cache share/applications/mimeinfo.cache share/icons/hicolor/icon-theme.cache; do
  [ ! -e "$usr/$cache" ] || fail "$cache is in the package"
done

# The core is linked into each program: past this size a shared core would pay.
total=0
for program in Morvane Morvane_Convert morvane-cli; do
  bin="$usr/bin/$program"
  file -L "$bin" | grep -q ", stripped" || fail "$program is not stripped"
  total=$((total + $(stat -c %s "$bin")))
  got="$("$bin" --version)"
  [ "$got" = "$program $version" ] || fail "$program --version gives \"$got\", expected \"$program $version\""
done
[ "$total" -lt $((20 * 1024 * 1024)) ] || fail "the three programs weigh $total bytes together"

info="$("$usr/bin/morvane-cli" --lang en info "$usr/share/morvane/Demo.xml")"
grep -q "records: [1-9]" <<<"$info" || fail "morvane-cli info on the demo database gave: $info"

desktop-file-validate "$usr/share/applications/org.morvane.Morvane.desktop" \
  "$usr/share/applications/org.morvane.Morvane_Convert.desktop"
for entry in Morvane Morvane_Convert; do
  exec_line="$(grep '^Exec=' "$usr/share/applications/org.morvane.$entry.desktop")"
  case "$exec_line" in
    "Exec=/usr/bin/$entry" | "Exec=/usr/bin/$entry "*) ;;
    *) fail "org.morvane.$entry.desktop: $exec_line" ;;
  esac
done
appstreamcli validate --no-net "$usr/share/metainfo/org.morvane.Morvane.metainfo.xml"

lintian --fail-on error "$deb"
echo "package $(basename "$deb") checked: $(dpkg-deb -c "$deb" | wc -l) entries"
