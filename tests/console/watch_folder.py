#!/usr/bin/env python3
"""Prints, one line each, what happens to the files of one folder until SIGTERM:
"CREATE name", "MODIFY name", "CLOSE_WRITE name" (closed after writing) and "MOVED_TO name"
(renamed into the folder). "watching" first, once the watch is in place. Linux inotify
through the C library, so no package is needed."""
import ctypes
import os
import select
import signal
import struct
import sys

IN_MODIFY, IN_CLOSE_WRITE, IN_MOVED_TO, IN_CREATE = 0x2, 0x8, 0x80, 0x100
NAMES = {IN_CREATE: "CREATE", IN_MODIFY: "MODIFY", IN_CLOSE_WRITE: "CLOSE_WRITE",
         IN_MOVED_TO: "MOVED_TO"}

libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
if fd < 0 or libc.inotify_add_watch(fd, sys.argv[1].encode(), sum(NAMES)) < 0:
    sys.exit("inotify: " + os.strerror(ctypes.get_errno()))
stop = []
signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
print("watching", flush=True)
while True:
    # After SIGTERM: what is already queued, then the end.
    ending = bool(stop)
    if not select.select([fd], [], [], 0 if ending else 0.1)[0]:
        if ending:
            break
        continue
    data = os.read(fd, 65536)
    offset = 0
    while offset < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, offset)
        name = data[offset + 16:offset + 16 + length].rstrip(b"\0").decode()
        offset += 16 + length
        for bit, text in NAMES.items():
            if mask & bit:
                print(text, name, flush=True)
    if ending:
        break
