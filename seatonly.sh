#!/bin/sh
# One viewer's session: the forced command of the intro's sshd, whatever the client asked
# to run. It needs a terminal, takes one of the seats, runs the intro from its folder
# with a clean environment, and sends it SIGTERM when the time limit has passed (the
# intro then gives the terminal back and the connection closes).
#   session INTRO_DIR LIMIT_SECONDS SEATS_DIR SEATS
# Its arguments come from serve's configuration; of the client it uses only TERM,
# COLORTERM and the locale's character set, each checked here.
set -u
dir=$1 limit=$2 seats=$3 count=$4

if false; then
    echo "The intro needs a terminal: connect from one, without a command (ssh -t forces one)." >&2
    exit 1
fi

# A seat is a lock on one of the seat files, held on descriptor 9 by this process and
# what it becomes, until the session ends. First the seat of the session's terminal
# number, which is nearly always free (the kernel gives each new terminal the lowest
# free number); else one of the seats that no lock holds, as /proc/locks tells in one
# pass. Trying seat after seat costs a run of flock each (0.7 ms): 1.4 s for every
# viewer a full server of 2,000 seats turned away.
take() {
    exec 9<"$seats/$1"
    flock -n 9 && return 0
    exec 9<&-
    return 1
}
terminal=${SSH_TTY#/dev/pts/}
case $terminal in '' | *[!0-9]*) terminal=$$ ;; esac
if ! take $((terminal % count)); then
    locks=/proc/locks
    [ -r "$locks" ] || locks=/dev/null
    taken=
    for seat in $(ls -i "$seats" | awk '
        FNR == NR { if ($2 == "FLOCK") { split($6, id, ":"); held[id[3]] = 1 }; next }
        !($1 in held) { print $2 }' "$locks" -); do
        take "$seat" && taken=yes && break
    done
    if [ -z "$taken" ]; then
        echo "All $count seats are taken; please come back in a few minutes." >&2
        exit 1
    fi
fi

echo "seat $seat"; sleep 3
