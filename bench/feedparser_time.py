#!/usr/bin/python3
"""Times Debian's python3-feedparser on the benchmark feeds, in one process.

    feedparser_time.py DIR      (DIR/feed0.xml ... feed9.xml)

Prints one JSON object: the seconds of one parse of the first feed and of
one parse of all ten, each the minimum over several rounds of the mean of
a loop, timed inside Python (the interpreter's start is not counted).
"""
import glob
import json
import os
import sys
import time

import feedparser


def best_mean(texts, loops, rounds):
    """The fastest round's mean time for parsing all texts once."""
    best = None
    for _ in range(rounds):
        start = time.perf_counter()
        for _ in range(loops):
            for text in texts:
                result = feedparser.parse(text)
        mean = (time.perf_counter() - start) / loops
        best = mean if best is None else min(best, mean)
    return best, result


def main():
    folder = sys.argv[1]
    paths = sorted(glob.glob(os.path.join(folder, "feed*.xml")),
                   key=lambda p: int(os.path.basename(p)[4:-4]))
    texts = []
    for path in paths:
        with open(path, "rb") as f:
            texts.append(f.read())
    one, parsed = best_mean(texts[:1], loops=10, rounds=5)
    ten, _ = best_mean(texts, loops=2, rounds=5)
    # A parse that read nothing would make any ratio meaningless.
    for text in texts:
        result = feedparser.parse(text)
        if len(result.entries) != 30:
            sys.exit("feedparser read %d items of a feed" % len(result.entries))
    print(json.dumps({"one_s": one, "ten_s": ten, "feeds": len(texts),
                      "version": feedparser.__version__}))


if __name__ == "__main__":
    main()
