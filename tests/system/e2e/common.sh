# What the end-to-end scripts share, sourced by them: processor lists as
# the kernel and the demo write them ("0,2-4"), and the processors of the
# demo's load threads, which the scripts read back from the kernel. The
# latter use the script's LOAD and DEMO_PROCESS (the process that runs the
# demo; DEMO_PID where that is unset).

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

# worker_sets: one line per load thread with the processors it may use.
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
