#!/bin/sh
# Checks that a shared library defines exactly the given dynamic symbols.
#   check_exports.sh LIBRARY SYMBOL...
lib=$1; shift
have=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort | tr '\n' ' ')
want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
if [ "$have" = "$want" ]; then echo "exports: $have"; exit 0; fi
echo "exports of $lib: $have"
echo "expected:        $want"
exit 1
