#!/usr/bin/env bash
# Checks kalvoren-render's manual page and bash completion against its --help: the page
# renders without warnings and lists the same options (with the same placeholders) and exit
# statuses; the completion offers the same options, file names where an option takes a
# file, the listed words where it takes one of them, and nothing where a value is typed.
#   check-render-docs.sh KALVOREN_RENDER MANUAL_PAGE BASH_COMPLETION
set -euo pipefail

usage="usage: $0 KALVOREN_RENDER MANUAL_PAGE BASH_COMPLETION"
tool=$(realpath "${1:?$usage}")
page=$(realpath "${2:?$usage}")
completion=$(realpath "${3:?$usage}")

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Two lists of lines, compared as sets; the differences are reported.
same_set() {
    local what=$1 expected=$2 actual=$3
    if [[ $(sort -u <<<"$expected") != $(sort -u <<<"$actual") ]]; then
        fail "$what differ (< --help, > other):"
        diff <(sort -u <<<"$expected") <(sort -u <<<"$actual") >&2 || true
    fi
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

help=$("$tool" --help)

# "-o, --output PATH" for each option line: 2 to 6 spaces in, up to the two spaces before the text.
help_specs=$(sed -n 's/^ \{2,6\}\(-[^ ].*\)$/\1/p' <<<"$help" | sed 's/  .*//')
help_names=$(tr ',' ' ' <<<"$help_specs" | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^-/) print $i }')
[[ -n "$help_names" ]] || fail "$tool --help lists no options"

# The manual page, as man shows it, wide enough that no option line wraps.
LC_ALL=C MANWIDTH=250 man --warnings -l "$page" >"$scratch/page.txt" 2>"$scratch/warnings.txt" ||
    fail "man cannot render $page"
if [[ -s "$scratch/warnings.txt" ]]; then
    fail "man reports warnings for $page:"
    cat "$scratch/warnings.txt" >&2
fi
section() { awk -v name="$1" '$0 == name { inside = 1; next } /^[^ ]/ { inside = 0 } inside' "$scratch/page.txt"; }
page_specs=$(section OPTIONS | sed -n 's/^       \(-.*\)$/\1/p' | sed 's/  .*//')
same_set "options of the manual page" "$help_specs" "$page_specs"

help_statuses=$(grep -o 'Exit status:.*' <<<"$help" | grep -oE '\b[0-9]+\b' || true)
[[ -n "$help_statuses" ]] || fail "$tool --help gives no exit statuses"
page_statuses=$(section 'EXIT STATUS' | sed -n 's/^       \([0-9]\+\) .*/\1/p')
same_set "exit statuses of the manual page" "$help_statuses" "$page_statuses"

# What the completion offers for a command line ending in the last word given, run in a
# folder holding one audio file, one image and one subfolder.
mkdir "$scratch/files" "$scratch/files/folder"
touch "$scratch/files/take.wav" "$scratch/files/plot.png"
complete_words() {
    (cd "$scratch/files" && bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        source "$1"
        shift
        function=$(complete -p kalvoren-render | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
        [[ -n "$function" ]] || exit 1
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        "$function" kalvoren-render "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
        printf "%s\n" "${COMPREPLY[@]}"' completion "$completion" kalvoren-render "$@")
}

complete_words - >/dev/null || fail "$completion registers no completion for kalvoren-render"
same_set "options offered by the completion" "$help_names" "$(complete_words -)"
[[ "$(complete_words ta)" == take.wav ]] || fail "the completion does not offer input files"

while read -r names placeholder; do
    option=${names##* }
    offered=$(complete_words "$option" "")
    case $placeholder in
        *FILE.* | *PATH.* | *DIR.*)
            extension=${placeholder##*.}
            expected=$(printf 'folder\nplot.png\ntake.wav\n' | grep -E "^folder$|\.$extension$")
            ;;
        *FILE* | *PATH* | *DIR*) expected=$(printf 'folder\nplot.png\ntake.wav\n') ;;
        *'|'*) expected=$(tr '|' '\n' <<<"$placeholder") ;;
        *) expected="" ;;
    esac
    same_set "values offered after $option $placeholder" "$expected" "$offered"
done < <(sed -n 's/^\(.*-[a-z0-9-]*\) \([^ ]*\)$/\1 \2/p' <<<"$help_specs" | tr -d ',')

file_option=$(sed -n 's/^.*\(--[a-z0-9-]*\) FILE$/\1/p' <<<"$help_specs" | head -n 1)
[[ "$(complete_words "$file_option" = ta)" == take.wav ]] || fail "the completion does not complete $file_option=FILE"

if ((failures > 0)); then
    echo "$failures check(s) of the manual page and the completion failed" >&2
    exit 1
fi
echo "manual page and bash completion agree with --help: $(wc -l <<<"$help_specs") options, exit statuses $(tr '\n' ' ' <<<"$help_statuses")"
