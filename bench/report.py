#!/usr/bin/python3
"""Prints bench/run's table from the results in one folder.

    report.py WORK

WORK holds micro.json and search.json (Google Benchmark), feedparser.json,
cost.json (novti-bench-cost),
callgrind.<scenario>.txt and .runs, size.txt, nm.txt and cpu.json, as
bench/run leaves them. The table is Markdown, so that it can go into the
README as it is.
"""
import json
import os
import re
import sys

# What the state table and the named fixed buffers take, in bytes.
IMPLIED_STATIC = [
    ("Feed, 300 x 10752", 300 * 10752),
    ("feedlist, 10 x 1036", 10 * 1036),
    ("newslist and cmpnews, 2 x 3000 x 8", 2 * 3000 * 8),
    ("lines, 220 x 100", 220 * 100),
    ("cleanXML's two buffers, 2 x 65536", 2 * 65536),
    ("the info window's copy, 65536", 65536),
    ("LogBuffer, 256", 256),
    ("GetUptime's line, 4096", 4096),
    # 40 four-byte timers, flags, counters and options, 6 two-byte regions.
    ("the state table's scalars", 40 * 4 + 6 * 2),
]
# source, title, text, ttl and the join buffer of one element, of one feed
PARSE_TEXTS = 256 + 256 + 10240 + 10 + 65536
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TYPE_BYTES = {"char": 1, "uint8_t": 1, "uint16_t": 2, "uint32_t": 4, "uint64_t": 8,
              "ConvRange": 6, "MarkRun": 4}


def char_tables():
    """The read-only character tables of feeds/chartables.h, by name, with
    the bytes their declared shapes take."""
    defines, tables = {}, []
    with open(os.path.join(ROOT, "feeds", "chartables.h")) as f:
        for line in f:
            m = re.match(r"#define (\w+) (\d+|0x[0-9A-Fa-f]+)\b", line)
            if m:
                defines[m.group(1)] = int(m.group(2), 0)
            m = re.match(r"CHARTABLE (\w+) (\w+)((?:\[\w+(?: \+ 1)?\])+);", line)
            if m:
                size = TYPE_BYTES[m.group(1)]
                for dim in re.findall(r"\[(\w+)( \+ 1)?\]", m.group(3)):
                    size *= (defines[dim[0]] if dim[0] in defines else int(dim[0], 0)) + \
                        (1 if dim[1] else 0)
                tables.append((m.group(2), size))
    return tables


def load(work, name):
    with open(os.path.join(work, name)) as f:
        return json.load(f)


def seconds(entry):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[entry["time_unit"]]
    return entry["real_time"] * scale


def fastest(results):
    """The minimum over the repetitions of each benchmark, in seconds."""
    best = {}
    for entry in results["benchmarks"]:
        if entry.get("run_type", "iteration") != "iteration":
            continue
        name = entry.get("run_name", entry["name"])
        best[name] = min(best.get(name, float("inf")), seconds(entry))
    return best


def callgrind(work, scenario):
    """Instructions per run in total, and those of TAP_GetTick calls."""
    with open(os.path.join(work, "callgrind.%s.txt" % scenario)) as f:
        text = f.read()
    with open(os.path.join(work, "callgrind.%s.runs" % scenario)) as f:
        runs = int(f.read())

    def number(pattern):
        match = re.search(r"^\s*([\d,]+) .*%s" % pattern, text, re.M)
        return int(match.group(1).replace(",", "")) if match else 0

    return number("PROGRAM TOTALS") / runs, number(r":TAP_GetTick ") / runs


def duration(s):
    if s < 1e-6:
        return "%.0f ns" % (s * 1e9)
    if s < 1e-3:
        return "%.1f µs" % (s * 1e6)
    if s < 1:
        return "%.2f ms" % (s * 1e3)
    return "%.2f s" % s


def count(n):
    return "{:,}".format(int(round(n)))


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    with open("/proc/loadavg") as f:
        load_avg = " ".join(f.read().split()[:3])
    return "%d cores (nproc), %s, load average %s" % (os.cpu_count(), model, load_avg)


def main():
    work = sys.argv[1]
    micro = fastest(load(work, "micro.json"))
    feedparser = load(work, "feedparser.json")
    search = load(work, "search.json")["benchmarks"][0]
    cpu = load(work, "cpu.json")
    rows = []

    def row(figure, kind, value, baseline="", ratio="", goal="report", met=None, note=""):
        status = "" if met is None else ("met" if met else "MISSED")
        rows.append([figure, kind, value, baseline, ratio, goal, status, note])

    # [SECTION] Parser
    wall = "wall, min of reps"
    for n, label in ((1, "1 feed"), (10, "10 feeds")):
        ours = micro["BM_ParseFeed/%d" % n]
        mxml = micro["BM_MxmlAlone/%d" % n]
        fp = feedparser["one_s" if n == 1 else "ten_s"]
        ceiling = fp / mxml
        note = ""
        if fp / ours < 100 and ceiling < 100:
            note = ("unreachable: Mini-XML alone is only %.0fx faster than feedparser"
                    % ceiling)
        row("parse half of RSStoArray, %s (60 KB, 30 items each)" % label, wall,
            duration(ours), "feedparser %s" % duration(fp), "%.0fx faster" % (fp / ours),
            ">= 100x faster", fp / ours >= 100, note)
        row("parse half of RSStoArray, %s" % label, wall, duration(ours),
            "Mini-XML alone %s" % duration(mxml), "%.2fx" % (ours / mxml), "<= 1.6x",
            ours / mxml <= 1.6)
    # The Latin-script feeds are mostly ASCII and ISO 8859-1 runs, which the
    # decoding and conversion copy a word at a time; every letter of the
    # Cyrillic feed goes through the tables, so it has the wider bound.
    for feeds, label, bound in (("1", "1 feed", 1.3), ("10", "10 feeds", 1.3),
                                ("cyr", "a Russian feed in windows-1251 (60 KB, 30 items)", 1.4)):
        ours_ir, _ = callgrind(work, "parse-%s" % feeds)
        mxml_ir, _ = callgrind(work, "mxml-%s" % feeds)
        row("parse half of RSStoArray, %s" % label, "instructions (callgrind)", count(ours_ir),
            "Mini-XML alone on the same text decoded %s" % count(mxml_ir),
            "%.2fx" % (ours_ir / mxml_ir), "<= %.1fx" % bound, ours_ir / mxml_ir <= bound)

    # [SECTION] What a text costs the parser against its size
    cost = {r["name"]: r for r in load(work, "cost.json")}
    mib = 1024.0 * 1024.0
    for kind in ("feed", "worst for memory", "worst for time"):
        small, big = cost[kind + " 1 MiB"], cost[kind + " 4 MiB"]
        peak = big["tree"] + 3 * big["bytes"] + 3
        time_ratio = big["seconds"] / small["seconds"]
        row("parse cost, %s, 4 MiB text" % kind, "wall, min of 5; heap: tree + buffer",
            "%s, %.1f ms per MiB; peak %s bytes, %.1fx the text" %
            (duration(big["seconds"]), big["seconds"] * 1e3 / (big["bytes"] / mib),
             count(peak), peak / big["bytes"]),
            "1 MiB: %s, tree %.1fx" % (duration(small["seconds"]), small["tree"] / small["bytes"]),
            "%.2fx the time" % time_ratio, "linear: <= 5x the 1 MiB time",
            time_ratio <= 5 and big["accepted"] == 1 and small["accepted"] == 1,
            "tree %.1fx the text" % (big["tree"] / big["bytes"]))
    refused = cost["refused 4 MiB"]
    row("cost check refusing 4 MiB of <a/>", "wall, min of 5", duration(refused["seconds"]),
        "", "", "refused", refused["accepted"] == 0,
        "Mini-XML alone would build a tree of 32x the text")

    # [SECTION] Text cleaning and the info window
    plain = micro["BM_CleanXML_Plain"]
    dense = micro["BM_CleanXML_Dense"]
    row("cleanXML, 10 KB plain text", wall, duration(plain))
    dense40 = micro["BM_CleanXML_Dense40"]
    plain_ir, _ = callgrind(work, "clean-plain")
    dense_ir, _ = callgrind(work, "clean-dense")
    dense40_ir, _ = callgrind(work, "clean-dense40")
    row("cleanXML, 10 KB text dense with patterns", wall, duration(dense),
        "plain %s" % duration(plain), "%.2fx" % (dense / plain), "<= 5x", dense / plain <= 5,
        "%.0f ns per byte of dense text against %.1f for plain: the plain text's passes "
        "are vector scans of the C library that find nothing, the dense text's a call and "
        "a branch for every candidate" % (dense / 10239 * 1e9, plain / 10239 * 1e9))
    row("cleanXML, 10 KB text dense with patterns", "instructions (callgrind)",
        count(dense_ir), "plain %s" % count(plain_ir), "%.2fx" % (dense_ir / plain_ir), "<= 5x",
        dense_ir / plain_ir <= 5)
    row("cleanXML, 40 KB text dense with patterns", wall, duration(dense40),
        "10 KB dense %s" % duration(dense), "%.2fx" % (dense40 / dense), "report", None,
        "4x the text: linear gives 4x, quadratic 16x")
    row("cleanXML, 40 KB text dense with patterns", "instructions (callgrind)",
        count(dense40_ir), "10 KB dense %s" % count(dense_ir), "%.2fx" % (dense40_ir / dense_ir),
        "<= 4.4x", dense40_ir / dense_ir <= 4.4, "4x the text: linear gives 4x")
    row("texttolines, 10 KB text", wall, duration(micro["BM_texttolines"]))
    row("ShowInfo, one page of a 10 KB text", wall, duration(micro["BM_ShowInfoPage"]))

    # [SECTION] Fast paths against their byte-wise twins: each is kept only
    # while it is faster than its twin in wall time and in instructions.
    twins = (("bytesum", "ByteSumWords (isNew), 10 KB ISO 8859-1 text"),
             ("mkutf8", "StrMkUTF8, 10 KB ISO 8859-1 text"),
             ("toiso", "StrToISO, 10 KB UTF-8 text"),
             ("findtext", "FindText, one row over the 10 KB dense text"),
             ("copyrun", "CopyRun, one pass over the 10 KB dense text"),
             ("copyrun-text", "CopyRun, one pass over the 10 KB plain text"),
             ("continuation", "ContinuationWords, 10 KB ISO 8859-1 text"),
             ("cleanxml", "cleanXML's row skipping, a 10 KB HTML item text"),
             ("decode", "DecodeFeed, 10 KB of a UTF-8 feed"),
             ("decode-single", "DecodeFeed, 10 KB of a windows-1251 feed"),
             ("feedtoiso", "FeedToISO, 10 KB UTF-8 text"),
             ("findsecond", "FindTextBySecond, the line ends after tags in 10 KB of a feed"))
    for index, (name, label) in enumerate(twins):
        fast = micro["BM_Twin/%d/1" % index]
        plain = micro["BM_Twin/%d/0" % index]
        fast_ir, _ = callgrind(work, "twin-%s-fast" % name)
        plain_ir, _ = callgrind(work, "twin-%s-plain" % name)
        row("fast path: %s" % label, wall, duration(fast),
            "byte-wise twin %s" % duration(plain), "%.2fx" % (fast / plain), "< 1x",
            fast < plain)
        row("fast path: %s" % label, "instructions (callgrind)", count(fast_ir),
            "byte-wise twin %s" % count(plain_ir), "%.2fx" % (fast_ir / plain_ir), "< 1x",
            fast_ir < plain_ir)

    # [SECTION] Idle events and the ticker
    idle = micro["BM_IdleNothingDue"]
    idle_ir, _ = callgrind(work, "idle-nothing")
    row("idle event, nothing due", wall, duration(idle), "", "", "< 1 µs", idle < 1e-6)
    row("idle event, nothing due", "instructions (callgrind)", count(idle_ir))
    action_ir, _ = callgrind(work, "idle-action")
    row("idle event, action mode, ticker shown (icon redraw and sync)", wall,
        duration(micro["BM_IdleActionTicker"]))
    row("idle event, action mode, ticker shown", "instructions (callgrind)", count(action_ir))
    step_ir, step_ticks = callgrind(work, "ticker-step")
    row("ticker step with its roll-in, clock waits excluded",
        "instructions (callgrind), TAP_GetTick calls taken out", count(step_ir - step_ticks),
        note="the waits' TAP_GetTick calls: %s instructions" % count(step_ticks))
    row("ticker step with its roll-in", "wall, manual clock (its waits are tick reads)",
        duration(micro["BM_TickerStep"]))

    # [SECTION] Search
    ratio = search["ratio"]
    floor_s = search["floor_ms"] / 1000
    bound = (floor_s + micro["BM_MxmlAlone/10"]) / floor_s
    row("full search, 10 feeds from a local HTTP server, real wget",
        "wall, median of %d; ratio: median of each round's search over its floor"
        % search["iterations"], duration(search["search_ms"] / 1000),
        "10 plain wget runs in a shell loop %s" % duration(floor_s),
        "%.2fx" % ratio, "<= 1.2x", ratio <= 1.2,
        "the same loop with the disk's wget: %s (%.2fx); the search's ten downloads "
        "alone (process calls): %s (%.2fx); floor plus Mini-XML alone on the ten "
        "feeds: %.2fx" %
        (duration(search["diskwget_ms"] / 1000), search["diskwget_ms"] / search["floor_ms"],
         duration(search["downloads_ms"] / 1000), search["downloads_ms"] / search["floor_ms"],
         bound))

    # [SECTION] Memory
    with open(os.path.join(work, "size.txt")) as f:
        text, data, bss = [int(v) for v in f.read().splitlines()[1].split()[:3]]
    tables = char_tables()
    implied = sum(size for _, size in IMPLIED_STATIC) + sum(size for _, size in tables)
    sizes, readonly = {}, {}
    with open(os.path.join(work, "nm.txt")) as f:
        for line in f:
            parts = line.split(None, 3)
            if len(parts) == 4 and parts[2] in "bBdD":
                sizes[parts[3].strip()] = int(parts[1], 16)
            if len(parts) == 4 and parts[2] in "rR":
                readonly[parts[3].strip()] = int(parts[1], 16)
    largest = sorted(sizes.items(), key=lambda kv: -kv[1])[:8]
    table_bytes = sum(readonly.get(name, 0) for name, _ in tables)
    static = data + bss + table_bytes
    row("static memory of NOVTI.tap (data + bss of `size`, and the character tables)", "bytes",
        count(static), "state table, named buffers and tables %s" % count(implied),
        "%.3fx" % (static / implied), "<= 1x", static <= implied,
        "character tables %s (read-only); largest: " % count(table_bytes) +
        ", ".join("%s %s" % (name, count(size)) for name, size in largest))
    peak = search["heap_peak"]
    heap_implied = 3 * search["largest_feed"] + 3 + PARSE_TEXTS
    row("heap peak of a full search of 10 feeds (tracked TAP_MemAlloc)", "bytes", count(peak),
        "download buffer 3L+3 and parse texts %s" % count(heap_implied),
        "%.3fx" % (peak / heap_implied), "<= 1x", peak <= heap_implied)
    row("heap in use after the search (leak)", "bytes", count(search["heap_after"]), "", "",
        "0", search["heap_after"] == 0)

    # [SECTION] The live receiver
    for key, label in (("nopage", "no page open"), ("page", "one page open")):
        percent = 100.0 * cpu[key] / cpu["hz"] / cpu["seconds"]
        goal, met = ("< 5 %", percent < 5) if key == "nopage" else ("report", None)
        client = cpu.get("client", {})
        note = "" if key == "nopage" else (
            "the page's stream announced %d frames; it fetched %d pictures" %
            (client.get("frame_events", 0), client.get("pictures", 0)))
        row("receiver CPU, live mode (--demo), ticker running, %s" % label,
            "utime+stime over %d s" % cpu["seconds"], "%.1f %% of a core" % percent, "", "",
            goal, met, note)

    header = ["figure", "kind", "measurement", "baseline", "ratio", "goal", "met", "note"]
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]

    def line(cells):
        return "| " + " | ".join(str(c).ljust(w) for c, w in zip(cells, widths)) + " |"

    print("Machine: " + machine())
    print("feedparser %s (python3-feedparser), Mini-XML via pkg-config mxml" %
          feedparser["version"])
    print()
    print(line(header))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()
    print("Implied static memory: " +
          "; ".join("%s = %s" % (name, count(size)) for name, size in IMPLIED_STATIC) +
          "; the character tables of feeds/chartables.h = %s" %
          count(sum(size for _, size in tables)))
    missed = [r[0] for r in rows if r[6] == "MISSED"]
    print("%d goals met, %d missed" % (sum(r[6] == "met" for r in rows), len(missed)))


if __name__ == "__main__":
    main()
