#!/usr/bin/env bash
# Installs the build into a scratch folder and checks what a desktop reads of
# it: the desktop entries, the AppStream metainfo, the icons, and that the file
# manager's MIME lookup takes a database for ours, by name and by content.
#   installed_desktop_files_test.sh BUILD_DIR
set -euo pipefail
build="$1"
for tool in desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
DESTDIR="$root/dest" cmake --install "$build" >/dev/null
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
share="$root/dest$prefix/share"

desktop-file-validate "$share/applications/org.morvane.Morvane.desktop" \
  "$share/applications/org.morvane.Morvane_Convert.desktop"
grep -qx "Exec=$prefix/bin/Morvane %f" "$share/applications/org.morvane.Morvane.desktop"
appstreamcli validate --no-net "$share/metainfo/org.morvane.Morvane.metainfo.xml"

for icon in scalable/apps/org.morvane.Morvane.svg scalable/mimetypes/application-x-morvane-database.svg \
  scalable/mimetypes/application-x-morvane-ciphered-database.svg; do
  test -s "$share/icons/hicolor/$icon"
done
for size in 16 22 24 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x${size}/apps/org.morvane.Morvane.png" | grep -q "$size x $size"
done
test -f "$share/morvane/Morvane_par.ref"

# A MIME database of ours alone, so that what the system already knows cannot
# answer in our place.
update-mime-database "$share/mime"
export XDG_DATA_HOME="$share" XDG_DATA_DIRS="$share"
files="$root/files"
mkdir "$files"
cp "$share/morvane/Demo.par" "$files/Amis.par"
cp "$share/morvane/Demo.par" "$files/amis-sans-extension"
printf 'MRVCIP01\001\000\000\000' >"$files/Amis.cip"
printf 'MRVCIP01\001\000\000\000' >"$files/chiffre-sans-extension"
expect() {
  local got
  got="$(xdg-mime query filetype "$files/$1")"
  if [ "$got" != "$2" ]; then
    echo "xdg-mime query filetype $1: $got, expected $2"
    exit 1
  fi
}
expect Amis.par application/x-morvane-database
expect amis-sans-extension application/x-morvane-database
expect Amis.cip application/x-morvane-ciphered-database
expect chiffre-sans-extension application/x-morvane-ciphered-database
grep -q "MimeType=application/x-morvane-database;application/x-morvane-ciphered-database;" \
  "$share/applications/org.morvane.Morvane.desktop"
echo "desktop files, metainfo, icons and MIME types accepted"
