#!/usr/bin/env bash
# bench/run-bench.sh <build-dir> [--no-idle]
# Runs the benchmarks of a build made with -DZUCPUINFO_BUILD_BENCH=ON and
# prints one table: the sampler against the cheapest read of /proc/stat,
# the sampler's growth with the processor count (one run per count, since
# the count is cached per process), the meter's paint pass, the panel's
# refresh, and (unless --no-idle) the demo's cost at rest against htop's,
# with the Qt Quick demo's beside it where the build has one.
set -euo pipefail

if [ $# -lt 1 ]; then
    echo "usage: bench/run-bench.sh <build-dir> [--no-idle]" >&2
    exit 2
fi
BUILD=$(cd "$1" && pwd); shift
IDLE=1
for arg in "$@"; do
    case "$arg" in
        --no-idle) IDLE=0 ;;
        *) echo "run-bench: unknown option $arg" >&2; exit 2 ;;
    esac
done
HERE=$(cd "$(dirname "$0")" && pwd)
SAMPLER=$BUILD/bench/zubench_sampler
FAKEOS=$BUILD/bench/zubench_fakeos
for exe in "$SAMPLER" "$FAKEOS"; do
    [ -x "$exe" ] || { echo "run-bench: $exe is missing; build with -DZUCPUINFO_BUILD_BENCH=ON" >&2; exit 1; }
done

OUT=$(mktemp -d "${TMPDIR:-/tmp}/zubench.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
# The library's diagnostic log, should anything fail, goes here too.
export TMPDIR=$OUT
export QT_QPA_PLATFORM=offscreen

# bench <csv file> <program> [benchmark options...]
bench() {
    local csv=$1 exe=$2; shift 2
    "$exe" --benchmark_format=csv --benchmark_report_aggregates_only=true "$@" >"$csv" 2>"$csv.err" || {
        cat "$csv.err" >&2
        echo "run-bench: $(basename "$exe") failed" >&2
        exit 1
    }
}

# value <csv file> <benchmark name> <column>: the column of the median row,
# times in nanoseconds.
value() {
    awk -F, -v name="\"$2_median\"" -v column="$3" '
        NR == 1 { for (i = 1; i <= NF; ++i) { gsub(/"/, "", $i); col[$i] = i }; next }
        $1 == name {
            if (col["error_occurred"] && $col["error_occurred"] == "true") { print "error"; exit }
            v = $col[column]
            if (column ~ /_time$/) {
                unit = $col["time_unit"]
                if (unit == "us") v *= 1e3; else if (unit == "ms") v *= 1e6; else if (unit == "s") v *= 1e9
            }
            print v; exit
        }' "$1"
}

fmt() { awk -v v="$1" -v d="${2:-0}" 'BEGIN { if (v == "" || v == "error") print "n/a"; else printf "%.*f", d, v }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "n/a"; else printf "%.3f", a / b }'; }

printf '==> Sampler on the real backend\n' >&2
bench "$OUT/sampler.csv" "$SAMPLER" --benchmark_filter='^BM_(ProcStatFloor|ProcStatFloorAndEnd|GetCpuUsage|ProcStatParse|Availability|GetCpuUsageAndAvailability)$' \
    --benchmark_repetitions=7
bench "$OUT/against.csv" "$SAMPLER" --benchmark_filter='^BM_SamplerAgainstFloor$' --benchmark_repetitions=9
AGAINST_FLOOR=$(value "$OUT/against.csv" BM_SamplerAgainstFloor floor_ns)
AGAINST_SAMPLE=$(value "$OUT/against.csv" BM_SamplerAgainstFloor sample_ns)
AGAINST_RATIO=$(value "$OUT/against.csv" BM_SamplerAgainstFloor ratio)
CPUS=$(value "$OUT/sampler.csv" BM_GetCpuUsage cpus)
FLOOR=$(value "$OUT/sampler.csv" BM_ProcStatFloor cpu_time)
FLOOR_END=$(value "$OUT/sampler.csv" BM_ProcStatFloorAndEnd cpu_time)
SAMPLE=$(value "$OUT/sampler.csv" BM_GetCpuUsage cpu_time)
PARSE=$(value "$OUT/sampler.csv" BM_ProcStatParse cpu_time)
SAMPLE_ALLOCS=$(value "$OUT/sampler.csv" BM_GetCpuUsage allocs)
BYTES=$(value "$OUT/sampler.csv" BM_ProcStatFloor bytes)
AVAILABILITY=$(value "$OUT/sampler.csv" BM_Availability cpu_time)
AVAILABILITY_ALLOCS=$(value "$OUT/sampler.csv" BM_Availability allocs)
WITH_AVAILABILITY=$(value "$OUT/sampler.csv" BM_GetCpuUsageAndAvailability cpu_time)
WITH_AVAILABILITY_ALLOCS=$(value "$OUT/sampler.csv" BM_GetCpuUsageAndAvailability allocs)

GROWTH_COUNTS="1 4 16 64 256 1024"
PANEL_COUNTS="4 16 64 256"
for n in $GROWTH_COUNTS; do
    printf '==> Sampler on the fake platform, %s processors\n' "$n" >&2
    ZU_FAKE_CPUS=$n bench "$OUT/growth$n.csv" "$FAKEOS" --benchmark_filter='^BM_SamplerFake$' --benchmark_repetitions=5
done
INSIGHT_COUNTS="16 256 1024"
for n in $INSIGHT_COUNTS; do
    printf '==> Sampling with every option on against the sampler alone, %s processors\n' "$n" >&2
    ZU_FAKE_CPUS=$n bench "$OUT/insight$n.csv" "$FAKEOS" --benchmark_filter='^BM_SamplingAllOptionsAgainstPlain$' \
        --benchmark_repetitions=5
done
printf '==> Meter paint\n' >&2
bench "$OUT/meter.csv" "$FAKEOS" --benchmark_filter='^BM_MeterPaint' --benchmark_repetitions=3
for n in $PANEL_COUNTS; do
    printf '==> Panel refresh, %s processors\n' "$n" >&2
    ZU_FAKE_CPUS=$n bench "$OUT/panel$n.csv" "$FAKEOS" --benchmark_filter='^BM_PanelRefresh$' --benchmark_repetitions=3
done
printf '==> Panel refresh, wrapped rows, 1024 processors\n' >&2
ZU_FAKE_CPUS=1024 ZU_FAKE_TOPOLOGY=hybrid bench "$OUT/wrapped.csv" "$FAKEOS" --benchmark_filter='^BM_PanelRefreshWrapped$' --benchmark_repetitions=3

QTMAJOR=$(sed -n 's/^ZUCPUINFO_QT_MAJOR:STRING=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
QTVERSION=$(pkg-config --modversion "Qt${QTMAJOR:-5}Core" 2>/dev/null || echo "${QTMAJOR:-?}")
CPUMODEL=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)

echo
echo "Machine: ${CPUMODEL:-unknown processor}, $(nproc) processors online; Qt ${QTVERSION:-?}; kernel $(uname -r)"
echo
echo "Sampler against the floor (real backend, $(fmt "$CPUS") processors, /proc/stat of $(fmt "$BYTES") bytes; median CPU time per call)"
echo
echo "| what | ns per call | times the floor |"
echo "|---|---:|---:|"
echo "| **in turn in one loop:** floor, one pread of /proc/stat on a descriptor kept open, no parsing | $(fmt "$AGAINST_FLOOR") | 1.000 |"
echo "| **in turn in one loop:** GetCpuUsage (goal: at most 1.15 times the floor) | $(fmt "$AGAINST_SAMPLE") | **$(fmt "$AGAINST_RATIO" 3)** |"
echo "| alone: floor | $(fmt "$FLOOR") | 1.000 |"
echo "| alone: floor + the pread that finds the end of the file | $(fmt "$FLOOR_END") | $(ratio "$FLOOR_END" "$FLOOR") |"
echo "| alone: GetCpuUsage, allocations per call $(fmt "$SAMPLE_ALLOCS" 2) | $(fmt "$SAMPLE") | $(ratio "$SAMPLE" "$FLOOR") |"
echo "| alone: parsing the text and writing the records, no I/O | $(fmt "$PARSE") | $(ratio "$PARSE" "$FLOOR") |"
echo "| alone: availability refresh (pread of the online list, sched_getaffinity), allocations per call $(fmt "$AVAILABILITY_ALLOCS" 2) | $(fmt "$AVAILABILITY") | $(ratio "$AVAILABILITY" "$FLOOR") |"
echo "| alone: GetCpuUsage and an availability refresh, allocations per call $(fmt "$WITH_AVAILABILITY_ALLOCS" 2) | $(fmt "$WITH_AVAILABILITY") | $(ratio "$WITH_AVAILABILITY" "$FLOOR") |"
echo
echo "Sampler growth with the processor count (fake platform, counters steady; allocations with a reused queue)"
echo
echo "| processors | ns per call | ns per processor | allocations per call |"
echo "|---:|---:|---:|---:|"
for n in $GROWTH_COUNTS; do
    t=$(value "$OUT/growth$n.csv" BM_SamplerFake cpu_time)
    a=$(value "$OUT/growth$n.csv" BM_SamplerFake allocs)
    echo "| $n | $(fmt "$t" 0) | $(awk -v t="$t" -v n="$n" 'BEGIN { printf "%.2f", t / n }') | $(fmt "$a" 2) |"
done
echo
echo "Sampling with every option on (time split, own share, clocks, quota) against the sampler alone, in turn in one loop (fake platform; goal: at most 1.3 times)"
echo
echo "| processors | sampler alone, ns | every option on, ns | times the sampler alone | of which split, ns | own share, ns | clocks, ns | quota, ns |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
for n in $INSIGHT_COUNTS; do
    f=$OUT/insight$n.csv; b=BM_SamplingAllOptionsAgainstPlain
    echo "| $n | $(fmt "$(value "$f" $b plain_ns)") | $(fmt "$(value "$f" $b all_ns)") | **$(fmt "$(value "$f" $b ratio)" 3)** | $(fmt "$(value "$f" $b split_ns)") | $(fmt "$(value "$f" $b own_ns)") | $(fmt "$(value "$f" $b clock_ns)") | $(fmt "$(value "$f" $b quota_ns)") |"
done
echo
echo "Meter paint (one full-history pass, widget->render into a QImage; µs per pass)"
echo
echo "| width | enabled | enabled + glyph | disabled | disabled + glyph |"
echo "|---:|---:|---:|---:|---:|"
for w in 20 35 50; do
    row="| $w"
    for look in "1/hover:0" "1/hover:1" "0/hover:0" "0/hover:1"; do
        t=$(value "$OUT/meter.csv" "BM_MeterPaint/width:$w/enabled:$look" cpu_time)
        row="$row | $(awk -v t="$t" 'BEGIN { printf "%.2f", t / 1000 }')"
    done
    echo "$row |"
done
A0=$(value "$OUT/meter.csv" "BM_MeterPaint/width:50/enabled:1/hover:0" allocs)
A1=$(value "$OUT/meter.csv" "BM_MeterPaint/width:50/enabled:1/hover:1" allocs)
echo
echo "Heap allocations per pass (render() and QPainter included), width 50, enabled: $(fmt "$A0" 1), with the glyph $(fmt "$A1" 1)"
echo
echo "Panel refresh (showCpuUsage + painting every meter, meters 50 px wide, fake platform)"
echo
echo "| processors | µs per refresh | µs per meter | allocations per refresh |"
echo "|---:|---:|---:|---:|"
for n in $PANEL_COUNTS; do
    t=$(value "$OUT/panel$n.csv" BM_PanelRefresh cpu_time)
    a=$(value "$OUT/panel$n.csv" BM_PanelRefresh allocs)
    echo "| $n | $(awk -v t="$t" 'BEGIN { printf "%.1f", t / 1000 }') | $(awk -v t="$t" -v n="$n" 'BEGIN { printf "%.2f", t / 1000 / n }') | $(fmt "$a" 1) |"
done
t=$(value "$OUT/wrapped.csv" BM_PanelRefreshWrapped cpu_time)
a=$(value "$OUT/wrapped.csv" BM_PanelRefreshWrapped allocs)
echo
echo "Panel refresh in wrapped rows (1024 processors of the fake hybrid topology, 1920 px wide, meters 8 px wide in 6 rows; goal: well under 5 ms)"
echo
echo "| processors | µs per refresh | µs per meter | allocations per refresh |"
echo "|---:|---:|---:|---:|"
echo "| 1024 | $(awk -v t="$t" 'BEGIN { printf "%.1f", t / 1000 }') | $(awk -v t="$t" 'BEGIN { printf "%.2f", t / 1000 / 1024 }') | $(fmt "$a" 1) |"

THREADS=$BUILD/bench/zubench_threads
if [ -x "$THREADS" ]; then
    printf '==> Applying the choice to threads\n' >&2
    bench "$OUT/threads.csv" "$THREADS" --benchmark_filter='^BM_(PinFloor|PinCurrentThread|KeeperRepin64|KeeperCheck64)$' \
        --benchmark_repetitions=7
    bench "$OUT/pool.csv" "$THREADS" --benchmark_filter='^BM_PoolPinnedAgainstPlain$' --benchmark_repetitions=9
    echo
    echo "Applying the choice to threads (real backend; median CPU time)"
    echo
    echo "| what | µs |"
    echo "|---|---:|"
    echo "| floor: sched_setaffinity of the calling thread | $(awk -v t="$(value "$OUT/threads.csv" BM_PinFloor cpu_time)" 'BEGIN { printf "%.2f", t / 1000 }') |"
    echo "| pinning the calling thread (ZuThreadAffinity, availability read included) | $(awk -v t="$(value "$OUT/threads.csv" BM_PinCurrentThread cpu_time)" 'BEGIN { printf "%.2f", t / 1000 }') |"
    echo "| re-pinning 64 registered threads after a change (ZuThreadKeeper) | $(awk -v t="$(value "$OUT/threads.csv" BM_KeeperRepin64 cpu_time)" 'BEGIN { printf "%.1f", t / 1000 }') |"
    echo "| checking the real affinity of 64 threads, nothing drifted | $(awk -v t="$(value "$OUT/threads.csv" BM_KeeperCheck64 cpu_time)" 'BEGIN { printf "%.1f", t / 1000 }') |"
    echo
    echo "Pool, per runnable when nothing changed, plain and pinned in turn in one loop (wall time; goal: within 2 %): plain $(fmt "$(value "$OUT/pool.csv" BM_PoolPinnedAgainstPlain plain_ns)") ns, pinned $(fmt "$(value "$OUT/pool.csv" BM_PoolPinnedAgainstPlain pinned_ns)") ns, **$(fmt "$(value "$OUT/pool.csv" BM_PoolPinnedAgainstPlain ratio)" 3)**"
fi

if [ "$IDLE" -eq 1 ]; then
    echo
    # The QML panel at rest beside the widget panel, where this build has
    # the Qt Quick demo (Qt 6); ZU_BENCH_QUICK_DEMO names another build's.
    QUICK_DEMO=${ZU_BENCH_QUICK_DEMO:-$BUILD/examples/quick/zucpuinfo-quick-demo}
    if [ -x "$QUICK_DEMO" ]; then
        "$HERE/idle-cost.sh" "$BUILD/examples/demo/zucpuinfo-demo" --quick "$QUICK_DEMO"
    else
        "$HERE/idle-cost.sh" "$BUILD/examples/demo/zucpuinfo-demo"
        echo
        echo "QML panel at rest: not measured, this build has no Qt Quick demo (a Qt 6 build has;" \
             "ZU_BENCH_QUICK_DEMO names one)"
    fi
fi
