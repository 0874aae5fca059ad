#!/bin/sh
# vq-uhf-tool's command line from outside: help and version without a display, and every
# refused command line ending with status 2 before a window opens, the values it quotes made
# printable. Usage: command_line.sh TOOL VERSION
tool=$1
version=$2
failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

# No display at all: the platform plugin could not start, so nothing may need it.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$tool" --help 2>&1)
status=$?
[ $status -eq 0 ] || fail "--help without a display: exit $status: $out"
case $out in *"Usage: vq-uhf-tool [options]"*--all-pages*--log*) ;; *) fail "--help printed: $out" ;; esac
out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$tool" --version 2>&1)
status=$?
[ $status -eq 0 ] && [ "$out" = "vq-uhf-tool $version" ] || fail "--version: exit $status: $out"

# Refused command lines, each with the reason on stderr; a window would wait for the timeout.
esc=$(printf '\033')
refused() { # expected text on stderr, then the arguments
    expected=$1
    shift
    label=$(printf '%s' "$*" | tr -d '\033' | cut -c1-80)
    err=$(QT_QPA_PLATFORM=$platform timeout 20 "$tool" "$@" 2>&1 >/dev/null)
    status=$?
    [ $status -eq 2 ] || fail "$label: exit $status, not 2"
    case $err in *"$expected"*) ;; *) fail "$label: stderr lacks '$expected'" ;; esac
    case $err in *"$esc"*) fail "$label: stderr carries a raw escape byte" ;; esac
}
# A refused command line (not a file that cannot be opened) ends with the pointer to --help.
usage() {
    refused "$@"
    [ "$(printf '%s\n' "$err" | tail -n 1)" = "see 'vq-uhf-tool --help'" ] ||
        fail "$label: stderr does not end with the pointer to --help"
}
# Refused before the application starts: the same with a display and without one (xcb with
# no display to connect to would abort).
unset DISPLAY WAYLAND_DISPLAY
for platform in offscreen xcb; do
    usage "unknown option 'bogus'" --bogus
    usage "unknown option 'bogus'" -platform offscreen --bogus
    usage "Missing value after '--log'" --log
done
platform=offscreen
usage "unknown option 'bogus'" -bogus
usage "Missing value after '--log'" --log
usage "Missing value after '--log'" --all-pages --log
refused "--trace: " --trace /nonexistent-dir/trace.log
usage "unexpected argument 'extra'" extra
usage "unknown option 'x\\e[2Jy'" "--x${esc}[2Jy"
refused "--log: cannot open /nonexistent-dir/\\e[2J.csv" --log "/nonexistent-dir/${esc}[2J.csv"
long=$(printf '%0300d' 0)
usage "(+" "--$long"
exit $failed
