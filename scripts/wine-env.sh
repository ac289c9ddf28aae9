# Sourced by the Windows scripts: Wine with a prefix of its own in
# build-windows/wine, so nothing depends on or lands in $HOME, set up on first
# use. No display, no messages, no offer to install .NET or a browser engine,
# no menu entries.
wine_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$wine_root/build-windows/wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" DISPLAY=
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# Sets the prefix up when needed and keeps one Wine server running until the
# calling script ends, so each program starts quickly. The server is made
# persistent before anything starts one: a server of the usual kind shuts
# down a few seconds after its last program, and one starting meanwhile loses
# its connection.
start_wine() {
  mkdir -p "$WINEPREFIX"
  "$wineserver" -k 2>/dev/null || true  # an earlier one of this prefix
  "$wineserver" -p
  trap '"$wineserver" -k 2>/dev/null || true' EXIT
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    local start=$SECONDS
    "$wine" wineboot --init </dev/null >/dev/null 2>&1
    echo "Wine prefix set up in $WINEPREFIX in $((SECONDS - start)) s"
  fi
  # Wine's own services start with the first program and outlive it: started
  # here, they hold no pipe of the caller's open, which would never end.
  "$wine" cmd /c exit </dev/null >/dev/null 2>&1
}
