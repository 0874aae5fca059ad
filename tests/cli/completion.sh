#!/usr/bin/env bash
# The bash completion of vq-uhf, driven as bash drives it (COMP_WORDS, COMP_CWORD, the function
# `complete` names), against the built program: commands, options and values, also after the
# options of every command given first, the form the documents use. Quiet on success; on
# failure it says what and exits non-zero.
#   tests/cli/completion.sh VQ_UHF COMPLETION_FILE
set -euo pipefail
cli=$1
# shellcheck source=/dev/null
source "$2"
failed=0

# The words offered at the cursor after the given words ("" as the last word: a new word); bash
# has split "--port=X" at the '=' already when it calls the function, as here.
offers() {
    COMP_WORDS=("$cli" "$@")
    COMP_CWORD=$#
    COMP_LINE="$cli $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vq_uhf
    printf '%s\n' "${COMPREPLY[@]}"
}

# words | what must be offered (blank-separated) | what must not be
while IFS='|' read -r words want unwanted; do
    read -ra args <<<"$words"
    [[ $words == *' ' ]] && args+=("")
    got=$(offers "${args[@]}")
    for w in $want; do
        grep -qxF -- "$w" <<<"$got" ||
            { echo "completion: '$words' does not offer $w; it offers: $(paste -sd ' ' <<<"$got")" >&2; failed=1; }
    done
    for w in $unwanted; do
        ! grep -qxF -- "$w" <<<"$got" ||
            { echo "completion: '$words' offers $w" >&2; failed=1; }
    done
done <<'END'
in|info inventory|--port
--port /dev/pts/4 in|info inventory|--port
--port /dev/pts/4 info --|--json --port --baud --trace --help|info
--port=/dev/pts/4 info --|--json --port|
--baud 115200 --address 05 inventory --|--rounds --format --port|--json-nonsense
info --port /dev/pts/4 --|--json --port|
--port /dev/pt|/dev/pts|--json info
--port = /dev/pt|/dev/pts|
info --port /dev/pt|/dev/pts|
--port |auto /dev/|info
--trace /tmp/x --port 3 6b |inventory read write lock lock-status|6b info
--port 3 eas |set clear check|
--port 3 eas set --|--epc --port|
inventory --format |text csv jsonl|--rounds
--port 3 config --new-baud |9600 115200|
--|--port --baud --address --trace --version --help|info
END
exit $failed
