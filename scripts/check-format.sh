#!/usr/bin/env bash
# Fails when a C++ source differs from the project's .clang-format style.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
((${#sources[@]} == 0)) || clang-format --dry-run --Werror "${sources[@]}"
