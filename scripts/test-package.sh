#!/usr/bin/env bash
# Packaging check on the build the test command already made (BUILD_DIR): the
# install layout and its desktop metadata validate, the Debian package builds,
# passes lintian without errors and holds only the shipped program, and the
# program unpacked from it starts on a private X server and shows the sign-in
# page under its own window class and themed icon. Builds nothing itself.
# Needs: desktop-file-utils, appstream, lintian, dpkg-dev, xvfb, xdotool, x11-utils.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh
build="$(realpath -m "$BUILD_DIR")"
app_id=com.velto.panel
[ -x "$build/src/shell/velto-panel" ] || { echo "test-package: $build/src/shell/velto-panel is missing (build first)" >&2; exit 1; }

source scripts/lib/sandbox.sh
sandbox_init velto-package
started=$SECONDS
fail() { echo "test-package: $*" >&2; exit 1; }
step() { echo "--> $* ($((SECONDS - started)) s)"; }
version="$(sed -n 's/^project(velto_panel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || fail "no project version in CMakeLists.txt"

step "cmake --install into a temporary prefix"
prefix="$work/prefix"
timeout 120 cmake --install "$build" --prefix "$prefix" >"$work/install.log"
desktop="$prefix/share/applications/$app_id.desktop"
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
for file in bin/velto-panel share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
  share/icons/hicolor/{32x32,128x128,256x256}/apps/$app_id.png share/icons/hicolor/scalable/apps/$app_id.svg \
  share/man/man1/velto-panel.1.gz share/doc/velto-panel/copyright share/doc/velto-panel/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "the install lacks $file"
done
installed_bins="$(ls "$prefix/bin")"
[ "$installed_bins" = velto-panel ] || fail "bin/ must hold only velto-panel, holds: $installed_bins"
for size in 32 128 256; do
  dims="$(file -b "$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png")"
  [[ "$dims" == *"$size x $size"* ]] || fail "the ${size}x${size} icon is $dims"
done

step "desktop-file-validate and appstreamcli validate"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
desktop_key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(desktop_key Icon)" = "$app_id" ] || fail "Icon= is not $app_id"
[ "$(desktop_key Exec)" = velto-panel ] || fail "Exec= is not velto-panel"
wm_class="$(desktop_key StartupWMClass)"
release="$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n1)"
[ "$release" = "$version" ] || fail "the newest release in the metainfo is $release, the program is $version"
entry="$(sed -n '1s/^velto-panel (\([^)]*\)).*/\1/p' packaging/changelog)"
[ "$entry" = "$version" ] || fail "the newest changelog entry is $entry, the program is $version"
man_header="$(zcat "$prefix/share/man/man1/velto-panel.1.gz" | sed -n 1p)"
[[ "$man_header" == *"\"velto-panel $version\""* ]] || fail "the manual page's header does not name $version: $man_header"

step "cpack (Debian package)"
timeout 300 cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/deb/velto-panel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "cpack did not make $(basename "$deb"): $(ls "$work/deb")"
echo "    $(basename "$deb"): $(du -k "$deb" | cut -f1) KiB"
dpkg-deb -f "$deb" Depends | grep -q 'libwebkit2gtk-4.1-0' || fail "Depends lacks the web view library: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -c "$deb" >"$work/contents"
if grep -v '^[-dl][-rwx]\{9\} root/root ' "$work/contents"; then fail "files not owned by root"; fi
if grep -E 'e2e|update-test-key|\.key$' "$work/contents"; then fail "test-only files in the package"; fi
[ "$(grep -c ' \./usr/bin/[^/]' "$work/contents")" = 1 ] || fail "usr/bin must hold only velto-panel"
# A package install leaves the program where its user cannot write (so the
# updater refuses and points at the package manager).
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/velto-panel$' "$work/contents" || fail "usr/bin/velto-panel: $(grep usr/bin/velto-panel "$work/contents")"

step "lintian"
set +e
timeout 300 lintian --fail-on error --display-level '>=warning' --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
lintian_status=$?
set -e
sed 's/^/    /' "$work/lintian.log"
[ "$lintian_status" -eq 0 ] || fail "lintian reported errors (status $lintian_status)"

step "dpkg-deb -x and start the unpacked program"
root="$work/root"
dpkg-deb -x "$deb" "$root"
program="$root/usr/bin/velto-panel"
# The shipped program must not trust the end-to-end tests' update key (the
# test build carries it as the Base64 of the whole key file).
test_key="$(base64 -w0 "$build/update-test-key/update.pub" 2>/dev/null || true)"
if [ -n "$test_key" ] && grep -qF "$test_key" "$program"; then fail "the packaged program trusts the test update key"; fi
start_private_x
home="$work/home"
mkdir -p "$home"
(
  unset XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" \
    XDG_CONFIG_HOME="$home/.config" XDG_DATA_DIRS="$root/usr/share:/usr/share"
  exec "$program"
) >"$work/program.log" 2>&1 &
pids+=($!)
window=""
for ((n = 0; n < 300; n++)); do
  kill -0 "${pids[-1]}" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended"; }
  window="$(xdotool search --onlyvisible --name '^Velto Panel$' 2>/dev/null | head -n1 || true)"
  [ -z "$window" ] || break
  sleep 0.1
done
[ -n "$window" ] || { cat "$work/program.log" >&2; fail "no window within 30 s"; }
class="$(xprop -id "$window" WM_CLASS)"
[ "$class" = "WM_CLASS(STRING) = \"$wm_class\", \"$wm_class\"" ] || fail "window class $class, the menu entry says $wm_class"
icons="$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')"
# Themed: the installed 128 px picture and the drawing at 48 px (GTK's size
# for scalable icons); the built-in fallback has only 32 px.
[[ "$icons" == *"Icon (128 x 128)"*"Icon (48 x 48)"* ]] || fail "the window's icons ($icons) are not the installed themed icon"
# The sign-in page, not the boot splash: the full-width "Giriş Yap" button is
# the one wide run of the accent colour on that screen.
timeout 40 node --input-type=module -e '
  import { openScreen } from "./scripts/lib/screen.mjs";
  const screen = openScreen();
  const accent = (d, i) => d[i] >= 230 && d[i + 1] >= 90 && d[i + 1] <= 160 && d[i + 2] >= 55 && d[i + 2] <= 135;
  const widestRun = () => {
    const { width, height, data } = screen.grab();
    let widest = 0;
    for (let y = 0; y < height; y++)
      for (let x = 0, run = 0; x < width; x++) {
        run = accent(data, (y * width + x) * 4) ? run + 1 : 0;
        if (run > widest) widest = run;
      }
    return widest;
  };
  for (const end = Date.now() + 30000; ; await new Promise((r) => setTimeout(r, 250))) {
    const widest = widestRun();
    if (widest >= 200) { console.log(`    sign-in page shown (accent run ${widest} px)`); break; }
    if (Date.now() > end) { console.error(`no sign-in page after 30 s (widest accent run ${widest} px)`); process.exit(1); }
  }' || { cat "$work/program.log" >&2; fail "the sign-in page did not load"; }

echo "test-package: OK in $((SECONDS - started)) s"
