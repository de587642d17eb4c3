#!/usr/bin/python3
"""Compares two 32-bit float WAV files sample by sample.

    compare-float-wavs.py A.wav B.wav TOLERANCE

Prints the format, length and largest difference; exits 1 when they differ in channels, rate
or length, or by more than TOLERANCE anywhere.
"""
import struct
import sys


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    position, fmt, samples = 12, None, None
    while position + 8 <= len(data):
        chunk, size = data[position:position + 4], struct.unpack_from("<I", data, position + 4)[0]
        body = data[position + 8:position + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            samples = body
        position += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise ValueError(f"{path}: no format or data chunk")
    tag, channels, rate, bits = fmt
    if tag != 3 or bits != 32:
        raise ValueError(f"{path}: not 32-bit float (format {tag}, {bits} bits)")
    count = len(samples) // 4
    return channels, rate, struct.unpack(f"<{count}f", samples[:count * 4])


def main():
    a_path, b_path, tolerance = sys.argv[1], sys.argv[2], float(sys.argv[3])
    a_channels, a_rate, a = read(a_path)
    b_channels, b_rate, b = read(b_path)
    print(f"  {a_path}: {a_channels} ch, {a_rate} Hz, {len(a) // a_channels} frames")
    print(f"  {b_path}: {b_channels} ch, {b_rate} Hz, {len(b) // b_channels} frames")
    if (a_channels, a_rate, len(a)) != (b_channels, b_rate, len(b)):
        print("  they differ in channels, rate or length")
        return 1
    largest, where = 0.0, 0
    for i, (x, y) in enumerate(zip(a, b)):
        if abs(x - y) > largest:
            largest, where = abs(x - y), i
    print(f"  largest difference {largest:.3g} at frame {where // a_channels}, channel {where % a_channels} (tolerance {tolerance:g})")
    return 0 if largest <= tolerance else 1


if __name__ == "__main__":
    sys.exit(main())
