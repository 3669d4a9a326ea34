#!/usr/bin/env bash
# Benchmark: folvane against qpdf, pdfunite and mutool on the same inputs, with
# cat over the same files as the floor of reading and writing them.
#   bash bench/run.sh                  from the repository root (or anywhere)
#   FOLVANE=/path/to/folvane RUNS=5 TIMEOUT=300 bash bench/run.sh
# Exits 0 after a full report (failed runs and checks are reported, not fatal);
# exits 1 only when a tool is missing.
set -uo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "$0")/.." && pwd)
work=$repo/bench/work
out=$work/out
runs=${RUNS:-5}
timeout_s=${TIMEOUT:-300}
folvane=${FOLVANE:-$repo/build/assembler/folvane}
python=/usr/bin/python3

page_files=500
small_files=125
big_pages=2000
big_copies=4
page_regex='EP1234567pg.*\.pdf'
small_regex='EP1234567pg(0[0-9][0-9]|1[01][0-9]|12[0-5])\.pdf'
big_regex='big-.*\.pdf'
growth_limit=4.5

# ---- tools -------------------------------------------------------------
missing=0
need() { command -v "$1" >/dev/null 2>&1 || { echo "missing tool: $1${2:+ ($2)}" >&2; missing=1; }; }
need qpdf "apt-get install qpdf"
need pdfunite "apt-get install poppler-utils"
need pdftotext "apt-get install poppler-utils"
need mutool "apt-get install mupdf-tools"
need timeout
[ -x /usr/bin/time ] || { echo "missing tool: /usr/bin/time (apt-get install time)" >&2; missing=1; }
if ! "$python" -c 'import reportlab, PIL' 2>/dev/null; then
    echo "missing tool: $python with reportlab and PIL (apt-get install python3-reportlab python3-pil)" >&2
    missing=1
fi
case $folvane in /*) ;; *) folvane=$PWD/$folvane ;; esac
if [ ! -x "$folvane" ]; then
    echo "missing tool: folvane at $folvane (bash scripts/build.sh, or set FOLVANE=...)" >&2
    missing=1
fi
[ "$missing" = 0 ] || exit 1

# ---- inputs ------------------------------------------------------------
mkdir -p "$work" "$out"
"$python" "$repo/bench/make_inputs.py" "$work" || { echo "could not build the inputs" >&2; exit 1; }
pages=$work/pages
big=$work/big
page_list=("$pages"/EP1234567pg*.pdf)
big_list=()
for ((i = 1; i <= big_copies; i++)); do big_list+=("$big/big-$i.pdf"); done
rm -f "$pages"/*.cpd "$big"/*.cpd "$out"/*
manuals=$work/manuals
declare -A inputs_of=([a]=$pages [b]=$big [c]=$manuals)

# Workload c: real documents, Debian's PDF manuals of R (r-doc-pdf), each
# rewritten by qpdf without object streams so that it ends in a classic
# table. Installed when missing and apt-get can; without them the row is
# skipped with a note.
prepare_manuals() {
    local source=/usr/share/doc/r-doc-pdf/manual file name
    if ! ls "$source"/*.pdf >/dev/null 2>&1 && [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-doc-pdf >"$work/manuals-apt.log" 2>&1
    fi
    ls "$source"/*.pdf >/dev/null 2>&1 || return 1
    mkdir -p "$manuals"
    for file in "$source"/*.pdf; do
        # Lower-case names: the shell's order and folvane's are the same.
        name=r-$(basename "$file" | tr 'A-Z' 'a-z')
        [ -s "$manuals/$name" ] && [ "$manuals/$name" -nt "$file" ] && continue
        qpdf --object-streams=disable "$file" "$manuals/$name.tmp" >/dev/null 2>&1
        [ $? -le 3 ] && [ -s "$manuals/$name.tmp" ] && mv -f "$manuals/$name.tmp" "$manuals/$name" || return 1
    done
    rm -f "$manuals"/*.cpd
    manual_list=("$manuals"/r-*.pdf)
    expect_texts c "${manual_list[@]}"
}

# expect_texts WORKLOAD FILES...: the pages of the files joined, the first
# line of the first page and the last line of the last page, to be found in
# the outputs.
declare -A EXPECTED_PAGES_OF EXPECTED_FIRST_OF EXPECTED_LAST_OF
expect_texts() {
    local workload=$1 file pages=0 last count
    shift
    for file in "$@"; do pages=$((pages + $(qpdf --show-npages "$file"))); done
    EXPECTED_PAGES_OF[$workload]=$pages
    EXPECTED_FIRST_OF[$workload]=$(pdftotext -f 1 -l 1 "$1" - 2>/dev/null | grep -v '^[[:space:]]*$' | head -n 1)
    last=${!#}
    count=$(qpdf --show-npages "$last")
    EXPECTED_LAST_OF[$workload]=$(pdftotext -f "$count" -l "$count" "$last" - 2>/dev/null |
        grep -v '^[[:space:]]*$' | tail -n 1)
}

# Workloads d and e: three Debian manuals of very different shapes, each
# rewritten by qpdf without object streams (streams kept as they are, so the
# bytes stay the package's), joined whole (d), and the largest alone (e):
# the R reference manual (r-doc-pdf; 58,905 objects, 2,415 pages), the
# Ghostscript colour-management guide (ghostscript-doc; 591 objects, large
# images) and the valgrind manual (valgrind, gzipped; 3,094 objects). A
# manual is taken where its package installed it, else from the package
# fetched with `apt-get download` and unpacked under bench/work/debs/, which
# installs nothing. Without them both rows are skipped with a note.
debian_manuals=$work/debian-manuals
refman_alone=$work/refman-alone
debian_doc() {  # PACKAGE PATH: prints where the file is, from the system or the unpacked package
    local package=$1 path=$2 debs=$work/debs
    if [ -s "$path" ]; then
        echo "$path"
        return
    fi
    if [ ! -s "$debs/root$path" ]; then
        mkdir -p "$debs"
        rm -f "$debs/$package"_*.deb
        (cd "$debs" && apt-get download "$package") >>"$work/debs.log" 2>&1 || return 1
        dpkg-deb -x "$debs/$package"_*.deb "$debs/root" >>"$work/debs.log" 2>&1 || return 1
    fi
    [ -s "$debs/root$path" ] && echo "$debs/root$path"
}
prepare_debian_manuals() {
    local entry name package path source plain
    local entries=(
        "dm1-refman.pdf r-doc-pdf /usr/share/R/doc/manual/refman.pdf"
        "dm2-gs-colour.pdf ghostscript-doc /usr/share/doc/ghostscript/GS9_Color_Management.pdf"
        "dm3-valgrind.pdf valgrind /usr/share/doc/valgrind/valgrind_manual.pdf.gz"
    )
    command -v apt-get >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1 || return 1
    mkdir -p "$debian_manuals" "$refman_alone"
    for entry in "${entries[@]}"; do
        read -r name package path <<<"$entry"
        [ -s "$debian_manuals/$name" ] && continue
        source=$(debian_doc "$package" "$path") || return 1
        plain=$source
        if [[ $source == *.gz ]]; then
            plain=$debian_manuals/$name.gunzipped
            gunzip -c "$source" >"$plain" || return 1
        fi
        qpdf --object-streams=disable --compress-streams=y --decode-level=none "$plain" "$debian_manuals/$name.tmp" \
            >/dev/null 2>&1
        [ $? -le 3 ] && [ -s "$debian_manuals/$name.tmp" ] || return 1
        mv -f "$debian_manuals/$name.tmp" "$debian_manuals/$name"
        rm -f "$debian_manuals/$name.gunzipped"
    done
    ln -f "$debian_manuals/dm1-refman.pdf" "$refman_alone/dm1-refman.pdf" || return 1
    rm -f "$debian_manuals"/*.cpd "$refman_alone"/*.cpd
    debian_list=("$debian_manuals"/dm*.pdf)
    refman_list=("$refman_alone/dm1-refman.pdf")
    expect_texts d "${debian_list[@]}"
    expect_texts e "${refman_list[@]}"
}

manual_list=()
manual_regex='r-.*\.pdf'
debian_list=()
refman_list=()
inputs_of[d]=$debian_manuals
inputs_of[e]=$refman_alone
workloads=(a b)
if prepare_manuals; then
    workloads+=(c)
else
    echo "workload c skipped: no PDF manuals (apt-get install r-doc-pdf)"
fi
if prepare_debian_manuals; then
    workloads+=(d e)
else
    echo "workloads d and e skipped: the Debian manuals could not be fetched (see ${work#"$repo"/}/debs.log)"
fi

# ---- timing ------------------------------------------------------------
now_ns() { date +%s%N; }
median() { sort -g | awk '{v[NR] = $1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

declare -A TIMES_OF PEAKS_OF CPUS_OF FAILS_OF STATUS_OF OUTPUT_OF SECONDS_OF PEAK_MB_OF CPU_SECONDS_OF NOTE_OF

# run_once KEY OUTPUT_FILE DIR CMD...: one timed run of CMD in DIR. It counts
# when OUTPUT_FILE exists afterwards and is not empty (folvane's exit status is
# its page count, so the status alone says nothing). The wall time comes from
# the clock around the run (ns), the peak resident size from /usr/bin/time %M,
# the processor time (user + system, %U + %S), which other work on the
# machine disturbs less than the wall time.
run_once() {
    local key=$1 output=$2 dir=$3
    shift 3
    local log=$out/$key.log timing=$out/$key.time start end
    rm -f "$output" "$timing"
    start=$(now_ns)
    (cd "$dir" && /usr/bin/time -f '%e %M %U %S' -o "$timing" timeout "$timeout_s" "$@") >"$log" 2>&1
    STATUS_OF[$key]=$?
    end=$(now_ns)
    OUTPUT_OF[$key]=$output
    if [ -s "$output" ]; then
        TIMES_OF[$key]+="$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}') "
        PEAKS_OF[$key]+="$(tail -n 1 "$timing" | awk '{print $2}') "
        CPUS_OF[$key]+="$(tail -n 1 "$timing" | awk '{printf "%.3f", $3 + $4}') "
    else
        FAILS_OF[$key]=$((${FAILS_OF[$key]:-0} + 1))
    fi
}

# summarize KEY: median seconds (wall and processor), largest peak in MB, and a note.
summarize() {
    local key=$1 log=$out/$1.log
    local times peaks cpus failures=${FAILS_OF[$key]:-0}
    read -r -a times <<<"${TIMES_OF[$key]:-}"
    read -r -a peaks <<<"${PEAKS_OF[$key]:-}"
    read -r -a cpus <<<"${CPUS_OF[$key]:-}"
    if [ "${#times[@]}" -eq 0 ]; then
        SECONDS_OF[$key]=nan
        PEAK_MB_OF[$key]=nan
        CPU_SECONDS_OF[$key]=nan
        NOTE_OF[$key]="FAILED: no output (exit status ${STATUS_OF[$key]}, see ${log#"$repo"/})"
        return
    fi
    SECONDS_OF[$key]=$(printf '%s\n' "${times[@]}" | median)
    CPU_SECONDS_OF[$key]=$(printf '%s\n' "${cpus[@]}" | median)
    PEAK_MB_OF[$key]=$(printf '%s\n' "${peaks[@]}" | sort -g | tail -n 1 | awk '{printf "%.1f", $1 / 1024}')
    NOTE_OF[$key]="${#times[@]} runs"
    [ "$failures" -gt 0 ] && NOTE_OF[$key]+=", $failures without output"
}

measure() {
    for ((run = 1; run <= runs; run++)); do run_once "$@"; done
    summarize "$1"
}

# Folvane writes into its current folder, as the front end uses it; the last
# result is moved next to the peers' outputs afterwards (keep_output).
folvane_once() {
    local key=$1 dir=$2 regex=$3 name=$4
    run_once "$key" "$dir/$name" "$dir" "$folvane" "-m$regex" "-d$name"
}
keep_output() {
    local key=$1
    [ -f "${OUTPUT_OF[$key]}" ] && mv -f "${OUTPUT_OF[$key]}" "$out/$key.pdf"
    OUTPUT_OF[$key]=$out/$key.pdf
}
measure_folvane() {
    for ((run = 1; run <= runs; run++)); do folvane_once "$@"; done
    summarize "$1"
    keep_output "$1"
}

echo "timing: $runs runs each, median wall seconds, peak resident MB (largest of the runs)"
echo "  folvane: $folvane"
measure_folvane folvane-a "$pages" "$page_regex" EP1234567.cpd
measure qpdf-a "$out/qpdf-a.pdf" "$work" qpdf --empty --pages "${page_list[@]}" -- "$out/qpdf-a.pdf"
measure pdfunite-a "$out/pdfunite-a.pdf" "$work" pdfunite "${page_list[@]}" "$out/pdfunite-a.pdf"
measure mutool-a "$out/mutool-a.pdf" "$work" mutool merge -o "$out/mutool-a.pdf" "${page_list[@]}"
measure cat-a "$out/cat-a.pdf" "$work" sh -c 'out=$1; shift; exec cat "$@" >"$out"' sh "$out/cat-a.pdf" "${page_list[@]}"
measure_folvane folvane-b "$big" "$big_regex" big.cpd
measure qpdf-b "$out/qpdf-b.pdf" "$work" qpdf --empty --pages "${big_list[@]}" -- "$out/qpdf-b.pdf"
measure pdfunite-b "$out/pdfunite-b.pdf" "$work" pdfunite "${big_list[@]}" "$out/pdfunite-b.pdf"
measure mutool-b "$out/mutool-b.pdf" "$work" mutool merge -o "$out/mutool-b.pdf" "${big_list[@]}"
measure cat-b "$out/cat-b.pdf" "$work" sh -c 'out=$1; shift; exec cat "$@" >"$out"' sh "$out/cat-b.pdf" "${big_list[@]}"
# measure_documents WORKLOAD DIR REGEX OUTPUT FILES...: folvane, the peers and
# cat on real documents.
measure_documents() {
    local w=$1 dir=$2 regex=$3 name=$4
    shift 4
    measure_folvane "folvane-$w" "$dir" "$regex" "$name"
    measure "qpdf-$w" "$out/qpdf-$w.pdf" "$work" qpdf --empty --pages "$@" -- "$out/qpdf-$w.pdf"
    measure "pdfunite-$w" "$out/pdfunite-$w.pdf" "$work" pdfunite "$@" "$out/pdfunite-$w.pdf"
    measure "mutool-$w" "$out/mutool-$w.pdf" "$work" mutool merge -o "$out/mutool-$w.pdf" "$@"
    measure "cat-$w" "$out/cat-$w.pdf" "$work" sh -c 'out=$1; shift; exec cat "$@" >"$out"' sh "$out/cat-$w.pdf" "$@"
}
[ ${#manual_list[@]} -gt 0 ] && measure_documents c "$manuals" "$manual_regex" manuals.cpd "${manual_list[@]}"
if [ ${#debian_list[@]} -gt 0 ]; then
    measure_documents d "$debian_manuals" 'dm.*\.pdf' debian.cpd "${debian_list[@]}"
    measure_documents e "$refman_alone" '^dm1-refman\.pdf$' refman.cpd "${refman_list[@]}"
fi
# Growth: the two sizes alternate, so that a change of the machine's load
# falls on both alike.
for ((run = 1; run <= runs; run++)); do
    folvane_once folvane-$small_files "$pages" "$small_regex" small.cpd
    folvane_once folvane-$page_files "$pages" "$page_regex" large.cpd
done
for key in folvane-$small_files folvane-$page_files; do summarize "$key"; keep_output "$key"; done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "nan" || b == "nan" || b == 0) print "n/a"; else printf "%.2f", a / b}'; }

report=$out/report.txt
{
    echo
    echo "workload a: join $page_files one-page scanned files ($(du -sh "$pages" | cut -f1))"
    echo "workload b: join $big_copies copies of a $big_pages-page document ($((big_pages * big_copies)) pages)"
    [ ${#manual_list[@]} -gt 0 ] &&
        echo "workload c: join ${#manual_list[@]} manuals of R rewritten with classic tables (${EXPECTED_PAGES_OF[c]} pages, $(du -sh "$manuals" | cut -f1))"
    if [ ${#debian_list[@]} -gt 0 ]; then
        echo "workload d: join the R reference, Ghostscript colour and valgrind manuals (${EXPECTED_PAGES_OF[d]} pages, $(du -sh "$debian_manuals" | cut -f1))"
        echo "workload e: the R reference manual alone (${EXPECTED_PAGES_OF[e]} pages, $(du -shL "${refman_list[0]}" | cut -f1))"
    fi
    echo "ratios: peer / folvane (above 1: folvane faster or smaller)"
    echo
    printf '%-9s %-8s %10s %9s %11s %10s  %s\n' tool workload "median s" "peak MB" "time ratio" "mem ratio" note
    for workload in "${workloads[@]}"; do
        for tool in folvane qpdf pdfunite mutool cat; do
            key=$tool-$workload
            printf '%-9s %-8s %10s %9s %11s %10s  %s\n' "$tool" "$workload" \
                "${SECONDS_OF[$key]}" "${PEAK_MB_OF[$key]}" \
                "$(ratio "${SECONDS_OF[$key]}" "${SECONDS_OF[folvane-$workload]}")" \
                "$(ratio "${PEAK_MB_OF[$key]}" "${PEAK_MB_OF[folvane-$workload]}")" \
                "${NOTE_OF[$key]}"
        done
    done

    # Side by side: folvane's median against each tool's on the same files,
    # wall and processor time; the processor time holds better on a busy machine.
    echo
    echo "folvane / tool, wall (processor: user + system); below 1: folvane faster"
    printf '%-8s %-17s %-17s %-17s %-17s %-17s\n' workload "folvane s (cpu)" cat qpdf pdfunite mutool
    for workload in "${workloads[@]}"; do
        line=$(printf '%-8s %-17s' "$workload" \
            "${SECONDS_OF[folvane-$workload]} (${CPU_SECONDS_OF[folvane-$workload]})")
        for tool in cat qpdf pdfunite mutool; do
            line+=$(printf ' %-17s' "$(ratio "${SECONDS_OF[folvane-$workload]}" "${SECONDS_OF[$tool-$workload]}") ($(
                ratio "${CPU_SECONDS_OF[folvane-$workload]}" "${CPU_SECONDS_OF[$tool-$workload]}"))")
        done
        echo "$line"
    done

    # Goals: at most half the fastest peer's time, at most twice cat's (three
    # times on real documents, whose many small objects are each looked at),
    # and a peak below 16 MB plus the largest input.
    echo
    echo "goals (folvane / reference):"
    declare -A cat_limit_of=([a]=2 [b]=2 [c]=3 [d]=3 [e]=3)
    for workload in "${workloads[@]}"; do
        fastest=nan fastest_tool=none
        for tool in qpdf pdfunite mutool; do
            t=${SECONDS_OF[$tool-$workload]}
            [ "$t" = nan ] && continue
            if [ "$fastest" = nan ] || awk -v a="$t" -v b="$fastest" 'BEGIN {exit !(a < b)}'; then
                fastest=$t fastest_tool=$tool
            fi
        done
        largest_mb=$(ls -lL "${inputs_of[$workload]}"/*.pdf | awk '{if ($5 > m) m = $5} END {printf "%.1f", m / 1048576}')
        goal() {  # label value limit
            local verdict
            verdict=$(awk -v v="$2" -v l="$3" 'BEGIN {print (v != "n/a" && v != "nan" && v <= l) ? "PASS" : "FAIL"}')
            printf '  %-8s %-38s %8s  (limit %s) %s\n' "$workload" "$1" "$2" "$3" "$verdict"
        }
        goal "time / fastest peer ($fastest_tool)" "$(ratio "${SECONDS_OF[folvane-$workload]}" "$fastest")" 0.5
        goal "time / cat" "$(ratio "${SECONDS_OF[folvane-$workload]}" "${SECONDS_OF[cat-$workload]}")" "${cat_limit_of[$workload]}"
        goal "peak MB (16 + largest input $largest_mb MB)" "${PEAK_MB_OF[folvane-$workload]}" \
            "$(awk -v m="$largest_mb" 'BEGIN {printf "%.1f", 16 + m}')"
    done

    echo
    small=folvane-$small_files large=folvane-$page_files
    echo "linear growth (folvane, runs alternating): $small_files files ${SECONDS_OF[$small]} s, $page_files files ${SECONDS_OF[$large]} s"
    growth=$(ratio "${SECONDS_OF[$large]}" "${SECONDS_OF[$small]}")
    if [ "$growth" = "n/a" ]; then
        verdict=FAIL
    else
        verdict=$(awk -v g="$growth" -v l="$growth_limit" 'BEGIN {print (g <= l) ? "PASS" : "FAIL"}')
    fi
    echo "  ratio $growth for $((page_files / small_files))x the input (limit $growth_limit): $verdict"

    # check KEY PAGES FIRST_TEXT LAST_TEXT: qpdf --check, page count, and the
    # text of the first and the last page.
    check() {
        local key=$1 expected=$2 first=$3 last=$4 file=${OUTPUT_OF[$1]} verdict=ok
        if [ ! -s "$file" ]; then
            printf '  %-14s no output\n' "$key"
            return
        fi
        qpdf --check "$file" >"$out/$key.check" 2>&1
        local status=$?
        case $status in
            0) qpdf_result="check ok" ;;
            3) qpdf_result="check warnings" ;;
            *) qpdf_result="check FAILED ($status)"; verdict=FAIL ;;
        esac
        local count
        # qpdf exits 3 when it only warns; the count is printed all the same.
        count=$(qpdf --show-npages "$file" 2>/dev/null)
        [[ $count =~ ^[0-9]+$ ]] || count="?"
        [ "$count" = "$expected" ] || verdict=FAIL
        local text_first text_last
        text_first=$(pdftotext -f 1 -l 1 "$file" - 2>/dev/null | grep -c -x -F "$first")
        text_last=$(pdftotext -f "$expected" -l "$expected" "$file" - 2>/dev/null | grep -c -x -F "$last")
        local text=ok
        if [ "$text_first" = 0 ] || [ "$text_last" = 0 ]; then text=FAIL; verdict=FAIL; fi
        printf '  %-14s %-4s  %s, %s of %s pages, text of first/last page %s\n' \
            "$key" "$verdict" "$qpdf_result" "$count" "$expected" "$text"
    }
    echo
    echo "output checks (details in ${out#"$repo"/}/*.check):"
    for tool in folvane qpdf pdfunite mutool; do
        check "$tool-a" "$page_files" "Doc page 1" "Doc page $page_files"
        check "$tool-b" "$((big_pages * big_copies))" "Big page 1 of $big_pages" "Big page $big_pages of $big_pages"
        for workload in c d e; do
            [ -n "${EXPECTED_PAGES_OF[$workload]:-}" ] && check "$tool-$workload" "${EXPECTED_PAGES_OF[$workload]}" \
                "${EXPECTED_FIRST_OF[$workload]}" "${EXPECTED_LAST_OF[$workload]}"
        done
    done
    check "folvane-$small_files" "$small_files" "Doc page 1" "Doc page $small_files"
    check "folvane-$page_files" "$page_files" "Doc page 1" "Doc page $page_files"
} | tee "$report"

# ---- bookmarks carried with -oO ------------------------------------------
# One page under N and 4N top-level bookmarks, joined with -oO: each bookmark
# is linked behind the last one kept, so 4x the bookmarks take about 4x the
# time (a search for the last one would make it 16x).
bookmark_growth() {
    local dir=$work/bookmarks small=25000 large=100000 n run
    mkdir -p "$dir"
    for n in $small $large; do
        [ -s "$dir/marks-$n.pdf" ] && continue
        "$python" - "$repo/tests/fixtures" "$dir/marks-$n.pdf" "$n" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from pdf_builder import Builder
count = int(sys.argv[3])
b = Builder()
catalog, pages, page, outlines = b.reserve(), b.reserve(), b.reserve(), b.reserve()
first = len(b.objects) + 1
items = [first + k for k in range(count)]
for k, n in enumerate(items):
    links = b"/Parent %d 0 R" % outlines
    if k > 0:
        links += b" /Prev %d 0 R" % items[k - 1]
    if k + 1 < count:
        links += b" /Next %d 0 R" % items[k + 1]
    b.set(b.reserve(), b"<< /Title (Mark %d) %s /Dest [%d 0 R /Fit] >>" % (k + 1, links, page))
b.set(page, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] >>" % pages)
b.set(pages, b"<< /Type /Pages /Count 1 /Kids [%d 0 R] >>" % page)
b.set(outlines, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (items[0], items[-1], count))
b.set(catalog, b"<< /Type /Catalog /Pages %d 0 R /Outlines %d 0 R >>" % (pages, outlines))
open(sys.argv[2], "wb").write(b.serialize(catalog))
PY
    done
    # The two sizes alternate, so that a change of the machine's load falls on both alike.
    for ((run = 1; run <= runs; run++)); do
        for n in $small $large; do
            run_once "bookmarks-$n" "$dir/out-$n.pdf" "$dir" "$folvane" "-m^marks-$n\\.pdf\$" "-dout-$n.pdf" -oO
        done
    done
    summarize "bookmarks-$small"
    summarize "bookmarks-$large"
    local growth verdict
    growth=$(ratio "${SECONDS_OF[bookmarks-$large]}" "${SECONDS_OF[bookmarks-$small]}")
    verdict=$(awk -v g="$growth" -v l="$growth_limit" 'BEGIN {print (g != "n/a" && g <= l) ? "PASS" : "FAIL"}')
    echo
    echo "top-level bookmarks carried with -oO: $small ${SECONDS_OF[bookmarks-$small]} s (${PEAK_MB_OF[bookmarks-$small]} MB), $large ${SECONDS_OF[bookmarks-$large]} s (${PEAK_MB_OF[bookmarks-$large]} MB)"
    echo "  ratio $growth for $((large / small))x the bookmarks (limit $growth_limit): $verdict"
}
bookmark_growth | tee -a "$report"
# ---- growth on hostile shapes ------------------------------------------
# Each case at two sizes, the larger four times the smaller, runs
# alternating: the time ratio should stay near 4 (limit growth_limit), and
# the peak memory follow the input.
hostile_growth() {
    local root=$work/hostile
    "$python" "$repo/bench/make_hostile.py" "$work" || { echo "could not build the hostile inputs"; return; }
    # name  small large  output  options...
    local cases=(
        "inherit 25000 100000 out.pdf -min\\.pdf -dout.pdf"
        "far 250 1000 out_01.pdf -min\\.pdf -dout.pdf -lP1"
        "names 25 100 out.pdf -md-.*\\.pdf -dout.pdf"
        "keys 250000 1000000 out.pdf -min\\.pdf -dout.pdf"
        "manual 2 8 out.pdf -md-.*\\.pdf -dout.pdf -oO"
    )
    local line name small large output size options_text
    local -a options
    echo
    echo "growth on hostile shapes (folvane, runs alternating; 4x the input):"
    printf '  %-8s %-16s %9s %9s %7s %9s %9s  %s\n' case sizes "small s" "large s" ratio "small MB" "large MB" verdict
    for line in "${cases[@]}"; do
        read -r name small large output options_text <<<"$line"
        read -r -a options <<<"$options_text"
        for ((run = 1; run <= runs; run++)); do
            for size in "$small" "$large"; do
                run_once "hostile-$name-$size" "$root/$name-$size/$output" "$root/$name-$size" "$folvane" -S "${options[@]}"
            done
        done
        for size in "$small" "$large"; do summarize "hostile-$name-$size"; done
        local a=hostile-$name-$small b=hostile-$name-$large growth verdict
        growth=$(ratio "${SECONDS_OF[$b]}" "${SECONDS_OF[$a]}")
        verdict=$(awk -v g="$growth" -v l="$growth_limit" 'BEGIN {print (g != "n/a" && g <= l) ? "PASS" : "FAIL"}')
        printf '  %-8s %-16s %9s %9s %7s %9s %9s  %s\n' "$name" "$small/$large" "${SECONDS_OF[$a]}" \
            "${SECONDS_OF[$b]}" "$growth" "${PEAK_MB_OF[$a]}" "${PEAK_MB_OF[$b]}" "$verdict"
    done
}
hostile_growth | tee -a "$report"
# ---- encrypted output --------------------------------------------------------
# The joins of 125 and 500 page files, plain and protected (-cUpw -cL16), the
# runs alternating. The encryption pass reads the finished plain copy object by
# object, so a protected join's peak stays within the plain join's plus a few
# MB at both sizes (limit encrypted_extra_mb), however large the output.
encrypted_extra_mb=8
bench_encrypted_join() {
    local run size key regex
    local -A regex_of=([$small_files]=$small_regex [$page_files]=$page_regex)
    for ((run = 1; run <= runs; run++)); do
        for size in $small_files $page_files; do
            regex=${regex_of[$size]}
            run_once "plain-$size" "$pages/plain-$size.cpd" "$pages" "$folvane" "-m$regex" "-dplain-$size.cpd"
            run_once "encrypted-$size" "$pages/encrypted-$size.cpd" "$pages" "$folvane" "-m$regex" \
                "-dencrypted-$size.cpd" -cUpw -cL16
        done
    done
    echo
    echo "encrypted output (-cUpw -cL16) against the plain join, runs alternating:"
    printf '  %-6s %9s %9s %9s %11s %12s %8s  %s\n' files "output MB" "plain s" "plain MB" "encrypted s" \
        "encrypted MB" "MB more" verdict
    for size in $small_files $page_files; do
        for key in "plain-$size" "encrypted-$size"; do summarize "$key"; done
        local output_mb extra verdict
        output_mb=$(stat -c %s "${OUTPUT_OF[encrypted-$size]}" 2>/dev/null | awk '{printf "%.1f", $1 / 1048576}')
        extra=$(awk -v e="${PEAK_MB_OF[encrypted-$size]}" -v p="${PEAK_MB_OF[plain-$size]}" \
            'BEGIN {if (e == "nan" || p == "nan") print "n/a"; else printf "%.1f", e - p}')
        verdict=$(awk -v x="$extra" -v l="$encrypted_extra_mb" 'BEGIN {print (x != "n/a" && x <= l) ? "PASS" : "FAIL"}')
        # The protected output must open with its password and hold every page.
        qpdf --check --password=pw "${OUTPUT_OF[encrypted-$size]}" >"$out/encrypted-$size.check" 2>&1 ||
            [ $? = 3 ] || verdict="FAIL (qpdf --check)"
        [ "$(qpdf --show-npages --password=pw "${OUTPUT_OF[encrypted-$size]}" 2>/dev/null)" = "$size" ] ||
            verdict="FAIL (page count)"
        printf '  %-6s %9s %9s %9s %11s %12s %8s  %s\n' "$size" "${output_mb:-n/a}" "${SECONDS_OF[plain-$size]}" \
            "${PEAK_MB_OF[plain-$size]}" "${SECONDS_OF[encrypted-$size]}" "${PEAK_MB_OF[encrypted-$size]}" \
            "$extra" "$verdict"
        rm -f "$pages/plain-$size.cpd" "$pages/encrypted-$size.cpd"
    done
}
bench_encrypted_join | tee -a "$report"
# ---- list mode: bytes read -------------------------------------------------
# folvane -gN on the large document reads its table and the few objects it
# lists, not the whole file: the bytes that read and pread64 return, under
# strace, against the file's size, and the median time of the listing.
bench_list_mode_reads() {
    local file=$big/big-1.pdf size bytes times=() t0
    size=$(stat -L -c %s "$file")
    if command -v strace >/dev/null 2>&1; then
        (cd "$big" && strace -f -e trace=read,pread64 -o "$out/list-mode.strace" "$folvane" -gN -m'^big-1\.pdf$' >/dev/null 2>&1)
        bytes=$(awk -F'= ' '/^[0-9]+ +(read|pread64)\(/ {n = $NF + 0; if (n > 0) s += n} END {print s + 0}' "$out/list-mode.strace")
    else
        bytes="n/a (no strace)"
    fi
    for ((run = 1; run <= runs; run++)); do
        t0=$(now_ns)
        (cd "$big" && "$folvane" -gN -m'^big-1\.pdf$' >/dev/null 2>&1)
        times+=("$(awk -v a="$t0" -v b="$(now_ns)" 'BEGIN {printf "%.4f", (b - a) / 1e9}')")
    done
    echo
    echo "list mode (-gN) on big-1.pdf ($size bytes): $bytes bytes read, median $(printf '%s\n' "${times[@]}" | median) s"
}

# ---- a long /Prev chain ------------------------------------------------------
# A file of n cross-reference sections chained by /Prev, each naming one
# object, with one startxref at the end: reading the table is linear when
# each section is read only as far as its own trailer (4x the sections, at
# most about 4x the time).
bench_prev_chain() {
    local sections t small_s large_s
    for sections in 20000 80000; do
        "$python" - "$work/chain-$sections.pdf" "$sections" <<'PY'
import sys
path, n = sys.argv[1], int(sys.argv[2])
parts = [b"%PDF-1.4\n"]
size = len(parts[0])
def add(b):
    global size
    parts.append(b)
    size += len(b)
objs = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"]
offsets = []
for i, body in enumerate(objs, 1):
    offsets.append(size)
    add(b"%d 0 obj\n%s\nendobj\n" % (i, body))
prev = None
for k in range(n):
    here = size
    number = 1 + k % 3
    trailer = b"<< /Size 4 /Root 1 0 R" + (b" /Prev %d" % prev if prev is not None else b"") + b" >>"
    add(b"xref\n%d 1\n%010d 00000 n \ntrailer\n%s\n" % (number, offsets[number - 1], trailer))
    prev = here
add(b"startxref\n%d\n%%%%EOF\n" % prev)
open(path, "wb").write(b"".join(parts))
PY
        local times=() t0
        for ((run = 1; run <= runs; run++)); do
            t0=$(now_ns)
            (cd "$work" && "$folvane" -gN -m"^chain-$sections\.pdf$" >/dev/null 2>&1)
            times+=("$(awk -v a="$t0" -v b="$(now_ns)" 'BEGIN {printf "%.4f", (b - a) / 1e9}')")
        done
        t=$(printf '%s\n' "${times[@]}" | median)
        if [ "$sections" = 20000 ]; then small_s=$t; else large_s=$t; fi
    done
    echo
    echo "/Prev chain (-gN): 20000 sections $small_s s, 80000 sections $large_s s: ratio $(ratio "$large_s" "$small_s") for 4x the sections"
}

{
    bench_list_mode_reads
    bench_prev_chain
} | tee -a "$report"

echo
echo "report saved in ${report#"$repo"/} (whole run: $SECONDS s)"
exit 0
