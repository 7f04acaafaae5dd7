# Shared set-up of the scripts: the cache and the number of build jobs.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kavro-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
# A precompiled header is cached like any object: ccache then needs to be told that its macros and time stamps
# are handled, and not to refuse headers that were written moments before (the header itself, just built).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
KAVRO_JOBS="${KAVRO_JOBS:-$(nproc)}"
