# Shared set-up of the scripts: the cache and the number of build jobs.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/kavro-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
KAVRO_JOBS="${KAVRO_JOBS:-$(nproc)}"
