#!/usr/bin/env bash
# Installs a build tree into a temporary prefix and checks what lands there:
# the layout, the installed program's command line, the desktop entry and
# AppStream metadata through their validators, and that the desktop's MIME
# database offers the program for the images its Open dialog lists.
#   installed_tree_test.sh BUILD_DIR [FIXTURES_DIR]
# Exits 77 (skipped) when none of the desktop's tools is on this machine.
set -uo pipefail
build=$1
fixtures=${2:-}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
id=org.vorbelle.Vorbelle

if ! cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1; then
  cat "$prefix.log"; rm -f "$prefix.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$prefix.log"

# --- layout ---
for f in bin/vorbelle bin/vorbelle-tiles share/vorbelle/vrb.hlp share/vorbelle/translations/qtbase_el.qm \
         share/applications/$id.desktop \
         share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml; do
  [[ -f "$prefix/$f" ]] || fail "missing $f"
done
[[ -x "$prefix/bin/vorbelle" ]] || fail "bin/vorbelle is not executable"
[[ -x "$prefix/bin/vorbelle-tiles" ]] || fail "bin/vorbelle-tiles is not executable"
cmp -s "$build/vrb.hlp" "$prefix/share/vorbelle/vrb.hlp" || fail "vrb.hlp differs from the build's"
cmp -s "$build/translations/qtbase_el.qm" "$prefix/share/vorbelle/translations/qtbase_el.qm" ||
  fail "Qt's Greek catalogue differs from the build's"
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
  if [[ ! -f "$png" ]]; then fail "missing icon $size"; continue; fi
  # The PNG signature, then the IHDR chunk's width and height, big-endian.
  head=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
  [[ "$head" == "$want" ]] || fail "icon $size is not a ${size}x${size} PNG"
done

# --- the installed program's command line, with no display at all ---
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vorbelle" "$@"; }
out=$(run --help 2>"$prefix/err"); rc=$?
[[ $rc -eq 0 && "$out" == "Χρήση: vorbelle"* && ! -s "$prefix/err" ]] ||
  fail "--help: exit $rc, output '$out', error '$(cat "$prefix/err")'"
version=$(run --version); rc=$?
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$prefix/share/metainfo/$id.metainfo.xml" | head -1)
[[ $rc -eq 0 && "$version" == "Vorbelle $release" ]] ||
  fail "--version says '$version' (exit $rc), the metainfo's latest release is '$release'"
# An answer that cannot be written is no answer: a full disk gives a failure.
if [[ -w /dev/full ]]; then
  for args in --help --version; do
    run $args >/dev/full 2>"$prefix/err"; rc=$?
    [[ $rc -ne 0 && -s "$prefix/err" ]] ||
      fail "vorbelle $args into a full disk: exit $rc, error '$(cat "$prefix/err")'"
  done
fi
out=$(run -x 2>"$prefix/err"); rc=$?
[[ $rc -ne 0 && -z "$out" ]] && grep -q "'-x'" "$prefix/err" ||
  fail "unknown option: exit $rc, output '$out', error '$(cat "$prefix/err")'"

# --- the installed batch tool: its usage, and a block of a real image out and back ---
tiles() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/vorbelle-tiles" "$@"; }
out=$(tiles --help 2>"$prefix/err"); rc=$?
[[ $rc -eq 0 && "$out" == "Χρήση: vorbelle-tiles"* && ! -s "$prefix/err" ]] ||
  fail "vorbelle-tiles --help: exit $rc, error '$(cat "$prefix/err")'"
if [[ -w /dev/full ]]; then
  tiles --help >/dev/full 2>"$prefix/err"; rc=$?
  [[ $rc -ne 0 && -s "$prefix/err" ]] ||
    fail "vorbelle-tiles --help into a full disk: exit $rc, error '$(cat "$prefix/err")'"
fi
out=$(tiles convert x 2>"$prefix/err"); rc=$?
[[ $rc -eq 2 && -z "$out" ]] && grep -q "'convert'" "$prefix/err" ||
  fail "vorbelle-tiles convert: exit $rc, output '$out', error '$(cat "$prefix/err")'"
gb="$fixtures/gb/m3_bgp_change.gb"
if [[ -f "$gb" ]]; then
  # Its global checksum is right, so the import's header fix keeps every byte.
  mkdir -p "$prefix/tiles" && cp "$gb" "$prefix/tiles/image.gb" && chmod u+w "$prefix/tiles/image.gb"
  tiles export "$prefix/tiles/image.gb" --format gb --offset 0x4000 --tiles 256 -o "$prefix/tiles/block.png" &&
    tiles import "$prefix/tiles/image.gb" --format gb --offset 0x4000 -i "$prefix/tiles/block.png" &&
    cmp "$gb" "$prefix/tiles/image.gb" || fail "a 16 x 16-tile block out of and back into $gb"
else
  echo "skipped: the batch tool's round trip (no real images at '$fixtures')"
fi

# --- validators ---
ran=0
if command -v desktop-file-validate >/dev/null; then
  ran=1
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate"
else
  echo "skipped: desktop-file-validate is not installed (Debian: desktop-file-utils)"
fi
if command -v appstreamcli >/dev/null; then
  ran=1
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
else
  echo "skipped: appstreamcli is not installed (Debian: appstream)"
fi

# --- "Open with": the type of each listed extension names the program ---
if command -v gio >/dev/null && [[ -f /usr/share/mime/mime.cache ]]; then
  ran=1
  export XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$prefix/home" PATH="$prefix/bin:$PATH"
  mimetypes=$(sed -n 's/^MimeType=//p' "$prefix/share/applications/$id.desktop")
  # Left out, as no type can be claimed for them without taking other files:
  # .BIN (any binary file; Genesis images are known by their header, below),
  # .MD (Markdown) and .SMD (shared with another program's mail files).
  mkdir -p "$prefix/probe"
  for ext in adf gb gba gbc nes ngp pce smc sms vb xdf sfc gen gg; do
    probe="$prefix/probe/image.$ext"
    head -c 4096 /dev/zero >"$probe"
    type=$(gio info -a standard::content-type "$probe" | sed -n 's/.*standard::content-type: //p')
    [[ ";$mimetypes" == *";$type;"* ]] || { fail ".$ext is $type, not in the desktop entry"; continue; }
    # Read whole: grep -q would close the pipe early, and pipefail would count gio's SIGPIPE.
    offered=$(gio mime "$type")
    [[ "$offered" == *"$id.desktop"* ]] || fail "the desktop does not offer the program for $type"
  done
  genesis="$fixtures/genesis/sgdk-basics-hello-world/rom.bin"
  if [[ -f "$genesis" ]]; then
    type=$(gio info -a standard::content-type "$genesis" | sed -n 's/.*standard::content-type: //p')
    [[ ";$mimetypes" == *";$type;"* ]] || fail "a real Genesis .bin is $type, not in the desktop entry"
  else
    echo "skipped: the Genesis .bin check (no real images at '$fixtures')"
  fi
else
  echo "skipped: the MIME check (gio or the shared MIME database is not installed)"
fi

[[ $ran -eq 1 ]] || { echo "skipped: none of the desktop's tools is installed"; exit 77; }
if [[ $failures -ne 0 ]]; then echo "$failures failure(s)"; exit 1; fi
echo "installed tree: all checks passed"
