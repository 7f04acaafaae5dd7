#!/bin/sh
# Compiler launcher of the programs built with a precompiled header (cmake/KavroCompiler.cmake): their sources go
# through the compiler cache, the precompiled header itself does not. A precompiled header names the folder it was
# made in and the compiler refuses it once that folder is gone, so one handed back by a cache shared with other
# checkouts could break a build; made here it is always this checkout's own. The sources' results are keyed on the
# header's bytes, so they still hit whenever the same checkout builds them again.
# Usage: pch-launcher.sh <ccache> <compiler> <arguments...>
ccache=$1
shift
for arg in "$@"; do
  case $arg in
    -emit-pch | c++-header) exec "$@" ;;
  esac
done
export CCACHE_SLOPPINESS=pch_defines,time_macros
exec "$ccache" "$@"
