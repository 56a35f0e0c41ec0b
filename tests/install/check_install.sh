#!/usr/bin/env bash
# Checks what the game installs.
#   check_install.sh prefix BUILD VERSION APP_ID [hardened|plain]   cmake --install into a temporary prefix
#   check_install.sh deb    BUILD VERSION APP_ID [hardened|plain]   the .deb cpack builds, unpacked, and
#                                                                   lintian on it
# hardened: the build has Debian's hardening flags (not so with the sanitizers), which lintian checks.
# Every tool it uses is one tools/install-deps.sh installs: a missing one is a failure.
set -uo pipefail
mode=$1 build=$2 version=$3 id=$4 flags=${5:-hardened}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (tools/install-deps.sh)"; exit 1; }; }
for tool in desktop-file-validate appstreamcli groff gzip dpkg-parsechangelog; do need "$tool"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The installed tree under $root, with the program in $root/games; $prefix is where it says it lives.
case $mode in
  prefix)
    root=$work/prefix prefix=$work/prefix
    cmake --install "$build" --prefix "$root" >"$work/install.log" || { cat "$work/install.log"; exit 1; }
    ;;
  deb)
    need dpkg-deb
    need dpkg-shlibdeps
    need lintian
    (cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
    deb=$(find "$work/cpack" -maxdepth 1 -name "tobarin_${version}_*.deb" | head -n1)
    [ -n "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no tobarin_${version}_*.deb"; exit 1; }
    [ "$(dpkg-deb -f "$deb" Package)" = tobarin ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
    depends=$(dpkg-deb -f "$deb" Depends)
    # The fonts are named by hand, the libraries found by dpkg-shlibdeps (with their versions).
    for dep in fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation hicolor-icon-theme \
               'libqt6widgets6 (>=' 'libqt6gui6 (>=' 'libc6 (>=' libx11-6; do
      [[ ", $depends" == *", $dep"* ]] || fail "Depends lacks '$dep': $depends"
    done
    maintainer=$(dpkg-deb -f "$deb" Maintainer)
    [[ "$maintainer" =~ ^[^\<]+\ \<[^@]+@[^@.]+\.[^@]+\>$ && "$maintainer" != *localhost* ]] ||
      fail "maintainer '$maintainer' is no real address"
    # Debian's own checker: not a word at its default level (errors and warnings), and in a
    # hardened build none of its notes of a missing hardening flag (relro, bindnow, PIE, fortify).
    lintian_out=$(lintian --display-info "$deb" 2>&1 | grep -v '^running with root privileges')
    complaint='^[EW]: '
    [ "$flags" != hardened ] || complaint+='|^I: [^ ]+ hardening-'
    complaints=$(grep -E "$complaint" <<<"$lintian_out")
    [ -z "$complaints" ] || fail "lintian:"$'\n'"$complaints"
    dpkg-deb -x "$deb" "$work/unpacked"
    root=$work/unpacked/usr prefix=/usr
    [ -z "$(find "$work/unpacked" -mindepth 1 -maxdepth 1 ! -name usr)" ] || fail "files outside /usr"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac

# Exactly these files, nothing else.
expected=$(printf '%s\n' games/tobarin "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  share/doc/tobarin/copyright share/doc/tobarin/changelog.gz share/man/man6/tobarin.6.gz \
  "share/icons/hicolor/32x32/apps/$id.png" "share/icons/hicolor/64x64/apps/$id.png" \
  "share/icons/hicolor/128x128/apps/$id.png" | sort)
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$actual" = "$expected" ] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$actual"))"

# The program answers from where it was installed.
[ -x "$root/games/tobarin" ] || fail "games/tobarin is not executable"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/games/tobarin" --version) || fail "tobarin --version failed"
[ "$out" = "tobarin $version" ] || fail "tobarin --version says '$out'"

# The menu entry: valid, starts the installed program, shows the installed icon.
desktop=$root/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "$prefix/games/tobarin" ] || fail "Exec=$exec_line does not start $prefix/games/tobarin"
[ "$(sed -n 's/^TryExec=//p' "$desktop")" = "$prefix/games/tobarin" ] || fail "TryExec is not $prefix/games/tobarin"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "Icon is not $id"
[ "$(sed -n 's/^Type=//p' "$desktop")" = Application ] || fail "Type is not Application"

# Every icon is a PNG of the size its folder names.
for size in 32 64 128; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/$id.png
  [ -f "$png" ] || continue
  header=$(head -c 24 "$png" | od -An -tx1 -v | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  if [ $((16#${header:32:8})) -ne "$size" ] || [ $((16#${header:40:8})) -ne "$size" ]; then
    fail "$png is not ${size}x${size}"
  fi
done

# AppStream: valid, names the menu entry and this version.
metainfo=$root/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
grep -q "<id>$id</id>" "$metainfo" || fail "metainfo id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release $version"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "metainfo project_license"

# The licence and the changelog: the copyright file in Debian's machine-readable form names the
# licence of LICENSE, and the newest changelog entry is this version.
copyright=$root/share/doc/tobarin/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable"
grep -q '^License: Expat$' "$copyright" || fail "copyright names no Expat (MIT) licence"
changelog_version=$(gzip -dc "$root/share/doc/tobarin/changelog.gz" | dpkg-parsechangelog -l - -S Version 2>&1)
[ "$changelog_version" = "$version" ] || fail "the changelog's newest entry is '$changelog_version', not $version"

# The man page: section 6, this version, no warnings from groff.
page=$(gzip -dc "$root/share/man/man6/tobarin.6.gz") || fail "man page is not gzip"
[[ "$page" == *".TH TOBARIN 6 "*"\"tobarin $version\""* ]] || fail "man page header"
warnings=$(printf '%s\n' "$page" | groff -man -Tutf8 -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"

[ $failures -eq 0 ] && echo "install ($mode): all checks passed"
exit $((failures > 0))
