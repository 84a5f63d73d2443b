#!/usr/bin/python3
"""Acts as one open page of the live receiver for bench/run.

    page_client.py PORT OUT

Reads the page's event stream (/events) and, like the page's script, fetches
/screen.png for every frame the stream announces. On SIGTERM it writes the
numbers of frame events and of pictures fetched to OUT as JSON and ends.
"""
import http.client
import json
import signal
import sys

port = int(sys.argv[1])
out = sys.argv[2]
counts = {"frame_events": 0, "pictures": 0}


def finish(*_):
    with open(out, "w") as f:
        json.dump(counts, f)
    sys.exit(0)


signal.signal(signal.SIGTERM, finish)

stream = http.client.HTTPConnection("127.0.0.1", port)
stream.request("GET", "/events")
events = stream.getresponse()
while True:
    line = events.fp.readline()
    if not line:
        finish()
    if line.strip() == b"event: frame":
        counts["frame_events"] += 1
        number = events.fp.readline().decode().split(":", 1)[-1].strip()
        # A connection of its own: the server closes idle ones after two
        # seconds, and frames can be further apart.
        pictures = http.client.HTTPConnection("127.0.0.1", port)
        pictures.request("GET", "/screen.png?n=" + number)
        picture = pictures.getresponse()
        picture.read()
        pictures.close()
        if picture.status == 200:
            counts["pictures"] += 1
