"""Compares two raw float32 renders of the same material sample by sample. The Windows and
Linux builds are compiled by different compilers at different optimisation levels, so they
may differ by float rounding, and by nothing more.

    compare_output.py <windows.f32> <linux.f32>
"""

import array
import sys

# Rounding in a few dozen float operations per sample stays far below this.
ABSOLUTE = 1.0e-5
RELATIVE = 1.0e-4


def load(path):
    samples = array.array("f")
    with open(path, "rb") as file:
        samples.frombytes(file.read())
    return samples


def main():
    windows, linux = load(sys.argv[1]), load(sys.argv[2])
    if len(windows) != len(linux) or not linux:
        print(f"FAILED: {len(windows)} samples from Windows, {len(linux)} from Linux", file=sys.stderr)
        return 1

    worst = max(range(len(linux)), key=lambda i: abs(windows[i] - linux[i]) - RELATIVE * abs(linux[i]))
    difference = abs(windows[worst] - linux[worst])
    loudest = max(abs(sample) for sample in linux)
    print(f"largest difference {difference:.3g} at sample {worst} (peak {loudest:.3g})")
    if difference > ABSOLUTE + RELATIVE * abs(linux[worst]) or loudest == 0.0:
        print("FAILED: the Windows build's audio differs from the Linux build's", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
