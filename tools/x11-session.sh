# Sourced by the scripts that drive real windows on a virtual X server: the
# smoke tests, the installer test and the screenshot script.

# Runs the calling script again on a virtual X server of its own, a display
# at 100 % (96 DPI), unless it already runs on one: under_xvfb "$0" "$@".
# -noreset: the server would otherwise reset whenever its last client
# leaves, and refuse a program that connects during the reset.
under_xvfb() {
    if [ -z "${DISPLAY:-}" ] || [ -z "${QUARNEL_UNDER_XVFB:-}" ]; then
        export QUARNEL_UNDER_XVFB=1
        exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96 -noreset" "$@"
    fi
    unset QT_QPA_PLATFORM
}

# The id of the visible window named exactly $1, once it shows (within 30
# seconds); empty if it never does.
wait_for_window() {
    local id="" ids
    for _ in $(seq 300); do
        ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null) || true
        id=${ids%%$'\n'*}
        [ -n "$id" ] && break
        sleep 0.1
    done
    echo "$id"
}

# In the window $1, clicks "Select file to correct" and types $2 into the
# file dialog, then Return; $3, if given, is the display's scale in per cent
# (the button moves with it). Returns 1 if no dialog opened.
choose_log() {
    local dialog scale=${3:-100}
    xdotool mousemove --window "$1" $((75 * scale / 100)) $((30 * scale / 100)) click 1
    dialog=$(wait_for_window "Select file to adjust")
    [ -n "$dialog" ] || return 1
    sleep 1
    xdotool windowfocus "$dialog" type --delay 10 "$2"
    xdotool key Return
}

# Waits until no visible window is named exactly $1 (for up to 30 seconds).
wait_until_gone() {
    for _ in $(seq 1500); do
        xdotool search --onlyvisible --name "^$1\$" > /dev/null 2>&1 || return 0
        sleep 0.02
    done
    return 1
}

# In the window $1 (QuarnelAdjuster under Wine), picks the log $2, a Linux
# path, through Wine's file dialog, and waits for the copy $3 to appear. $4,
# if given, is the display's scale in per cent.
adjust_under_wine() {
    choose_log "$1" "Z:${2//\//\\}" "${4:-100}" || return 1
    for _ in $(seq 100); do
        [ -s "$3" ] && break
        sleep 0.1
    done
    sleep 1 # for the status line to be drawn
}

# In the window $1, opens the About box with a click on its button (the right
# one of the top row) and closes it with Return, which answers its OK
# button; says what went wrong, if anything, and returns 1.
open_and_close_about() {
    local about
    xdotool mousemove --window "$1" 225 30 click 1
    about=$(wait_for_window About)
    [ -n "$about" ] || { echo "a click on About opened no About box"; return 1; }
    xdotool windowfocus "$about" key Return
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name '^About$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    echo "Return did not close the About box"
    return 1
}
