#!/usr/bin/env bash
# Writes kalvoren-render's bash completion from the option table its --help prints, so the
# completion offers exactly the options the tool accepts. What an option's value completes
# to follows from the placeholder the help gives it:
#   FILE, PATH or DIR    file names (FILE.png: files ending in .png, and folders)
#   wav|flac             those words
#   anything else        a value typed by hand: nothing is offered
#   make-bash-completion.sh KALVOREN_RENDER OUTPUT
set -euo pipefail

tool=${1:?usage: $0 KALVOREN_RENDER OUTPUT}
output=${2:?usage: $0 KALVOREN_RENDER OUTPUT}

help=$("$tool" --help)

# One line per option: what its value completes to (none, file[:ext], words:a b c or
# value), a tab, then its names.
table=$(awk '
    /^ +-/ && match($0, /^ +/) && RLENGTH <= 6 {
        optionText = $0
        sub(/^ +/, "", optionText)
        sub(/  .*$/, "", optionText)
        count = split(optionText, names, ", ")
        placeholder = ""
        if (split(names[count], last, " ") > 1) {
            names[count] = last[1]
            placeholder = last[2]
        }
        kind = "value"
        if (placeholder == "")
            kind = "none"
        else if (placeholder ~ /\|/) {
            gsub(/\|/, " ", placeholder)
            kind = "words:" placeholder
        } else if (placeholder ~ /^(FILE|PATH|DIR)(\.[a-z0-9]+)?$/) {
            kind = "file"
            if (placeholder ~ /\./)
                kind = kind ":" substr(placeholder, index(placeholder, ".") + 1)
        }
        line = names[1]
        for (i = 2; i <= count; ++i)
            line = line " " names[i]
        print kind "\t" line
    }' <<<"$help")

if [[ -z "$table" ]]; then
    echo "$0: found no options in the output of $tool --help" >&2
    exit 1
fi

# The names of the options of one kind, as a case pattern ("-o | --output").
names_of() { awk -F'\t' -v kind="$1" '$1 == kind { print $2 }' <<<"$table" | tr ' \n' '  ' | sed 's/ *$//; s/ \+/ | /g'; }

{
    cat <<'HEAD'
# bash completion for kalvoren-render                      -*- shell-script -*-
# Generated from `kalvoren-render --help` when the tool is built: change the help, not this.

_comp_kalvoren_render()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
HEAD
    while IFS= read -r kind; do
        pattern=$(names_of "$kind")
        case $kind in
            file) action='_filedir' ;;
            file:*) action="_filedir ${kind#file:}" ;;
            words:*) action="COMPREPLY=(\$(compgen -W '${kind#words:}' -- \"\$cur\"))" ;;
            value) action='' ;;
        esac
        printf '        %s)\n' "$pattern"
        [[ -z "$action" ]] || printf '            %s\n' "$action"
        printf '            return\n            ;;\n'
    done < <(cut -f1 <<<"$table" | grep -vx none | sort -u)
    cat <<TAIL
    esac

    \$split && return

    if [[ \$cur == -* ]]; then
        COMPREPLY=(\$(compgen -W '$(cut -f2 <<<"$table" | tr '\n' ' ' | sed 's/ $//')' -- "\$cur"))
        return
    fi

    _filedir
} &&
    complete -F _comp_kalvoren_render kalvoren-render

# ex: filetype=sh
TAIL
} >"$output.tmp"
mv "$output.tmp" "$output"
