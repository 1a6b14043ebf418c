# Sourced by the scripts that run the Windows programs under Wine: the Wine
# prefix they share (made once, kept beside the Qt build's cache) and a quiet
# Wine.
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quarneladjuster/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
