#!/usr/bin/env python3
# Writes the zlib fixtures of the inflating stream's tests with Python's zlib module.
# The plain bytes come from the same formulas as in InflateStreamTest.cpp.
import os
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def text(lines):
    return b"".join(b"%06d ball rolls over voxa %05d\n" % (i, (i * 7919) % 65536) for i in range(lines))


def noise(size, seed):
    out = bytearray(size)
    x = seed
    for i in range(size):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out[i] = (x >> 16) & 0xFF
    return bytes(out)


def write(name, data, level, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, 15, 9, strategy)
    with open(os.path.join(here, name), "wb") as f:
        f.write(c.compress(data) + c.flush())


write("hello.zlib", b"hello world", 6)
write("text-best.zlib", text(2000), 9)
write("text-fast.zlib", text(2000), 1)
write("noise-stored.zlib", noise(10000, 1), 0)
write("mixed-filtered.zlib", text(1000) + noise(15000, 7) + text(1000), 6, zlib.Z_FILTERED)
