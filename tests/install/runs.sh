# Runs of an installed oxu-intro in tmux, for the install checks (sourced by bash).
#   run_start NAME DIR COMMAND   COMMAND (a shell command line) in an 80 x 25 pane of a
#                                tmux server of its own, from folder DIR; its exit status
#                                goes to a file, whole, once it has ended
#   run_wait NAME SECONDS ROW REGEX [ROW REGEX...]
#                                polls the screen until each ROW (from 1) matches its
#                                extended REGEX; false with the last screen shown when
#                                SECONDS pass first. The matching screen is in $run_screen
#   run_status NAME SECONDS      waits for the exit status and prints it
#   run_keys NAME KEYS...        tmux send-keys
#   run_end_all                  ends every server started here
run_root=$(mktemp -d "${TMPDIR:-/tmp}/oxu-runs-XXXXXX")
run_screen=

run_socket() { echo "oxu-install-$1-$$"; }

run_tmux() {
    local name=$1
    shift
    tmux -L "$(run_socket "$name")" -f /dev/null "$@"
}

run_start() {
    local name=$1 dir=$2 command=$3
    local status=$run_root/$name.status
    printf '%s\n' "cd '$dir' || exit 1" "$command" 'code=$?' \
        "echo \$code > '$status.new'; mv '$status.new' '$status'; exec sleep 600" \
        > "$run_root/$name.sh"
    echo "$name" >> "$run_root/servers"
    run_tmux "$name" new-session -d -x 80 -y 25 -s main "sh '$run_root/$name.sh'"
}

# The rows of the screen, trailing blanks taken off.
run_capture() {
    run_tmux "$1" capture-pane -p -t main 2>/dev/null | sed 's/[[:space:]]*$//'
}

run_matches() {
    local screen=$1
    shift
    while [ $# -gt 0 ]; do
        sed -n "${1}p" <<< "$screen" | grep -Eq -- "$2" || return 1
        shift 2
    done
}

run_wait() {
    local name=$1 seconds=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    while :; do
        run_screen=$(run_capture "$name")
        run_matches "$run_screen" "$@" && return 0
        if [ $SECONDS -ge $deadline ]; then
            echo "run $name: after $seconds s the screen shows no $*:" >&2
            printf '%s\n' "$run_screen" >&2
            return 1
        fi
        sleep 0.1
    done
}

run_status() {
    local name=$1 seconds=$2
    local deadline=$((SECONDS + seconds))
    until [ -f "$run_root/$name.status" ]; do
        if [ $SECONDS -ge $deadline ]; then
            echo "run $name: still running after $seconds s" >&2
            return 1
        fi
        sleep 0.1
    done
    cat "$run_root/$name.status"
}

run_keys() {
    local name=$1
    shift
    run_tmux "$name" send-keys -t main "$@"
}

run_end_all() {
    if [ -f "$run_root/servers" ]; then
        while read -r name; do
            run_tmux "$name" kill-server 2>/dev/null || true
        done < "$run_root/servers"
    fi
    rm -rf "$run_root"
}

# The screens the checks look for.
artwork_rows=(17 'ochre xylem ushers')
credit_rows=(1 '^artwork by fen mirow \[oxu\]$' 2 '^coded by ombrelux \[oxu\]$')

# A whole run from DIR: the artwork, Esc, the credits, exit status 0.
run_intro_to_credits() {
    local name=$1 dir=$2 command=$3
    run_start "$name" "$dir" "$command"
    run_wait "$name" 30 "${artwork_rows[@]}" || return 1
    run_keys "$name" Escape
    run_wait "$name" 60 "${credit_rows[@]}" || return 1
    local status
    status=$(run_status "$name" 30) || return 1
    [ "$status" = 0 ] || { echo "run $name: exit status $status" >&2; return 1; }
}
