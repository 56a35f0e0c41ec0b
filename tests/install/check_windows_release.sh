#!/usr/bin/env bash
# Checks the Windows release files as they leave the build, without running them:
#   check_windows_release.sh BUILD VERSION SOURCE
# the stripped tobarin.exe and its debug file, the zip's contents and the installer's tables
# (msiinfo from msitools). What they do when installed and run is tested under Wine.
set -uo pipefail
build=$1 version=$2 source=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "FAIL: $1 is not installed (tools/install-deps.sh)"; exit 1; }; }
objdump=x86_64-w64-mingw32-objdump objcopy=x86_64-w64-mingw32-objcopy
for tool in "$objdump" "$objcopy" msiinfo python3; do need "$tool"; done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
exe=$build/tobarin.exe debug=$build/tobarin.exe.debug
zip=$build/tobarin-$version-windows-x64.zip msi=$build/tobarin-$version-x64.msi
for file in "$exe" "$debug" "$zip" "$msi"; do
  [ -f "$file" ] || { echo "FAIL: no $file"; exit 1; }
done

# The program carries no debug information and no symbols; its debug link names the debug file
# beside it with that file's CRC, and the debug file holds the debug information.
sections() { "$objdump" -h "$1" | awk '$1 ~ /^[0-9]+$/ {print $2}'; }
exe_sections=$(sections "$exe")
if grep -q '^\.debug_' <<<"$exe_sections"; then fail "tobarin.exe has debug sections: ${exe_sections//$'\n'/ }"; fi
[ "$("$objdump" -t "$exe" | grep -c '^\[')" -eq 0 ] || fail "tobarin.exe has a symbol table"
grep -q '^\.debug_info$' <(sections "$debug") || fail "tobarin.exe.debug has no .debug_info"
# (objcopy writes its output beside the input: given no output file, it would rewrite the program.)
"$objcopy" --dump-section .gnu_debuglink="$work/debuglink" "$exe" "$work/copy.exe" 2>/dev/null || : >"$work/debuglink"
python3 - "$work/debuglink" "$debug" <<'EOF' || fail "the debug link does not name tobarin.exe.debug with its CRC"
import struct, sys, zlib
link = open(sys.argv[1], "rb").read()
assert link, "no .gnu_debuglink section"
name = link[:link.index(b"\0")]
(crc,) = struct.unpack("<I", link[-4:])
assert name == b"tobarin.exe.debug", name
assert crc == zlib.crc32(open(sys.argv[2], "rb").read()), "CRC"
EOF

# The zip: one folder with the program, its read-me and its licence (Windows line ends), nothing else.
python3 - "$zip" "$version" "$exe" "$source/LICENSE" <<'EOF' || fail "zip contents"
import sys, zipfile
zip_path, version, exe, licence = sys.argv[1:]
top = f"tobarin-{version}/"
with zipfile.ZipFile(zip_path) as z:
    names = sorted(n for n in z.namelist() if not n.endswith("/"))
    expected = sorted(top + n for n in ("tobarin.exe", "README.txt", "LICENSE.txt"))
    assert names == expected, f"{names} is not {expected}"
    assert z.read(top + "tobarin.exe") == open(exe, "rb").read(), "the zip's tobarin.exe is not the built one"
    text = z.read(top + "LICENSE.txt")
    assert text == open(licence, "rb").read().replace(b"\n", b"\r\n"), "LICENSE.txt is not LICENSE with CRLF"
    readme = z.read(top + "README.txt").decode("utf-8")
    assert "\r\n" in readme and "\n" not in readme.replace("\r\n", ""), "README.txt lines do not end in CRLF"
    for words in ("MIT License", "LICENSE.txt", f"tobarin-{version}-x64.msi", "%APPDATA%\\tobarin"):
        assert words in readme, f"README.txt does not mention {words}"
EOF

# The installer: this product and version, the three files in Program Files\Tobarin, a plain
# Start-menu shortcut to the program, the licence named in its summary.
table() { msiinfo export "$msi" "$1" | tr -d '\r' | tail -n +4; }
row() { table "$1" | grep -qxF "$(printf '%s\t' "${@:2}" | sed 's/\t$//')" || fail "$1 lacks the row: ${*:2}"; }
row Property ProductName Tobarin
row Property ProductVersion "$version"
row Property Manufacturer "Tobarin developers"
row Property ALLUSERS 1
row Directory INSTALLDIR ProgramFiles64Folder Tobarin
[ "$(table File | cut -f1,3 | sort)" = "$(printf '%s\t%s\n' LICENSE.txt LICENSE.txt README.txt README.txt \
  tobarin.exe tobarin.exe)" ] || fail "files of the installer: $(table File | cut -f1,3 | tr '\n' ' ')"
shortcut=$(table Shortcut)
[ "$(cut -f2,3,5,12 <<<"$shortcut")" = "$(printf 'ProgramMenuFolder\tTobarin\t[#tobarin.exe]\tINSTALLDIR')" ] ||
  fail "shortcut: $shortcut"
msiinfo suminfo "$msi" | grep -q '^Comments: .*MIT License' || fail "the summary does not name the MIT License"
msiinfo suminfo "$msi" | grep -q '^Template: x64;' || fail "the installer is not for x64"

[ $failures -eq 0 ] && echo "Windows release: all checks passed"
exit $((failures > 0))
