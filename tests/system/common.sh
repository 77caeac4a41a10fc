# What the system test scripts share, sourced by them: failing with the
# script's own logs, waiting for a condition while the processes it watches
# live, ending a process it started; processor lists as the kernel and the
# demo write them ("0,2-4"), and the processors of the demo's load threads,
# which the scripts read back from the kernel.
#
# The script sets, before it sources this:
#   ZU_TEST      its name, the prefix of what fail and the waits print;
#   DEADLINE     the seconds any one wait_until may take;
# and may set, as it goes:
#   WORK         its folder of files, which fail names as kept;
#   DEMO_PID     the demo it started (wait_until fails when it dies, unless
#                DEMO_STATUS, its exit status once waited for, is set);
#   XVFB_PID     the display server it started (likewise);
#   DEMO_PROCESS the process that runs the demo, where that is not DEMO_PID
#                (a launcher's child), for the load threads;
#   LOAD         the number of load threads;
# and may define fail_details, which fail calls to print what helps (the
# ends of the logs) before it exits.

# fail <message>: the test fails, with the script's details.
fail() {
    echo "$ZU_TEST: FAIL: $*" >&2
    if declare -F fail_details >/dev/null; then fail_details; fi
    [ -n "${WORK:-}" ] && echo "$ZU_TEST: files kept in $WORK" >&2
    exit 1
}

# stop_process <pid>: ends a process the script started: politely, then for
# good once a deadline passes. An empty pid is nothing to stop.
stop_process() {
    local pid=$1 i
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 0
}

# wait_until <description> <command...>: polls the command until it succeeds;
# fails when DEADLINE seconds pass or the demo or the display server dies
# meanwhile. A process found gone may have ended between the poll and the
# look (the demo's own end is what some waits wait for): the command is
# polled once more after the look, and only a failure then counts as a death.
wait_until() {
    local what=$1; shift
    local limit
    limit=$(awk -v n="$EPOCHREALTIME" -v d="$DEADLINE" 'BEGIN { printf "%.3f", n + d }')
    while :; do
        "$@" && return 0
        if [ -n "${XVFB_PID:-}" ] && ! kill -0 "$XVFB_PID" 2>/dev/null; then
            "$@" && return 0
            fail "the X server died while waiting for $what"
        fi
        if [ -n "${DEMO_PID:-}" ] && [ -z "${DEMO_STATUS:-}" ] && ! kill -0 "$DEMO_PID" 2>/dev/null; then
            "$@" && return 0
            fail "the demo died while waiting for $what"
        fi
        if awk -v n="$EPOCHREALTIME" -v l="$limit" 'BEGIN { exit !(n > l) }'; then
            fail "no $what within ${DEADLINE}s"
        fi
        sleep 0.1
    done
}

expand_list() {   # "0,2-4" -> "0 2 3 4 " (sorted as the kernel writes it)
    awk -v l="$1" 'BEGIN { n = split(l, part, ","); s = ""
        for (i = 1; i <= n; i++) { if (split(part[i], r, "-") == 1) r[2] = r[1]
                                   for (c = r[1]; c <= r[2]; c++) s = s c " " }
        print s }'
}

list_text() {   # list_text <id>...: increasing ids -> "0,2-4"; "none" for no id
    awk 'BEGIN { s = ""
        for (i = 1; i < ARGC; i++) {
            first = ARGV[i] + 0; last = first
            while (i + 1 < ARGC && ARGV[i + 1] == last + 1) { i++; last++ }
            s = s (s == "" ? "" : ",") (first == last ? first : first "-" last)
        }
        print (s == "" ? "none" : s) }' "$@"
}

# worker_sets: one line per load thread with the processors it may use
# (DEMO_PROCESS's threads; DEMO_PID's where that is unset).
worker_sets() {
    local t
    for t in /proc/"${DEMO_PROCESS:-$DEMO_PID}"/task/*; do
        case "$(cat "$t/comm" 2>/dev/null)" in
            zuload-*) expand_list "$(awk '/^Cpus_allowed_list/ { print $2 }' "$t/status")" ;;
        esac
    done
}

# workers_on "<numbers>" [<view>]: LOAD threads, and every one may use
# exactly those, in the lines that the view (a function, worker_sets
# unless told) prints.
workers_on() {
    local sets
    sets=$("${2:-worker_sets}")
    [ "$(printf '%s\n' "$sets" | grep -c .)" -eq "$LOAD" ] || return 1
    [ "$(printf '%s\n' "$sets" | sort -u)" = "$1" ]
}
