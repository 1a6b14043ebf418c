#!/usr/bin/env python3
"""Runs quarnel-adjust on inputs too large for the test suite and checks each
copy byte for byte against what the line rule says, with peak memory and time.

    bench/large_inputs.py QUARNEL_ADJUST [DIR]

DIR (default: a new temporary directory) needs about 11 GB of free space.
Each case's files are removed after it.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time

MB = 1000 * 1000
MIB = 1 << 20
CHUNK = 8 * MIB
HEAD = b"Halcyra recorder\nConditions log\nDate\tTemperature\tHumidity\n"


def repeated(byte, count):
    """`count` copies of one byte, in chunks."""
    block = byte * CHUNK
    while count > 0:
        yield block[:min(count, CHUNK)]
        count -= CHUNK


def pieces(*parts):
    for part in parts:
        if isinstance(part, bytes):
            yield part
        else:
            yield from part


ORDINARY_LINE = b"2015-10-27 10:00\t20.5\t55\t1013\n"
ORDINARY_COPY = b"2015-10-27 10:00\t16.6\t55\n"
LINES_PER_BLOCK = CHUNK // len(ORDINARY_LINE)


def ordinary(line, total):
    """Blocks of one repeated line: as many as make `total` bytes of log."""
    blocks = -(-total // (LINES_PER_BLOCK * len(ORDINARY_LINE)))
    block = line * LINES_PER_BLOCK
    for _ in range(blocks):
        yield block


CASES = [
    # name, input, expected copy, via a FIFO, expected exit status
    ("2.5 GB without a line feed",
     lambda: repeated(b"\0", 2500 * MB),
     lambda: pieces(repeated(b"\0", 2500 * MB), b"\n"), False, 0),
    ("300 MB data line, long third field",
     lambda: pieces(HEAD, b"2015-10-27 10:00\t20\t", repeated(b"x", 300 * MB), b"\t1013\tmore\n"),
     lambda: pieces(HEAD, b"2015-10-27 10:00\t16.1\t", repeated(b"x", 300 * MB), b"\n"), False, 0),
    ("300 MB leading field",
     lambda: pieces(HEAD, b"2", repeated(b"0", 300 * MB), b"\t20\t55\t1013\n"),
     lambda: pieces(HEAD, b"2", repeated(b"0", 300 * MB), b"\t16.1\t55\n"), False, 0),
    ("300 MB line with monitoring at its end",
     lambda: pieces(HEAD, b"1\t20\t55\t", repeated(b"y", 300 * MB), b"monitoring\n"),
     lambda: pieces(HEAD, b"1\t20\t55\t", repeated(b"y", 300 * MB), b"monitoring\n"), False, 0),
    ("4.3 GB log of ordinary lines",
     lambda: pieces(HEAD, ordinary(ORDINARY_LINE, 4300 * MB)),
     lambda: pieces(HEAD, ordinary(ORDINARY_COPY, 4300 * MB)), False, 0),
    ("FIFO: 300 MB line that is not data",
     lambda: pieces(HEAD, b"#", repeated(b"z", 300 * MB), b"\n2\t20\t5\n"),
     lambda: pieces(HEAD, b"#", repeated(b"z", 300 * MB), b"\n2\t16.1\t5\n"), True, 0),
    ("FIFO: 100 MB data line, past the 64 MiB that a FIFO may hold",
     lambda: pieces(HEAD, b"2\t20\t", repeated(b"w", 100 * MB), b"\n"),
     None, True, 1),
]


def write_all(path, chunks):
    try:
        with open(path, "wb") as out:
            for chunk in chunks:
                out.write(chunk)
    except BrokenPipeError:
        pass  # the reader stopped early, as it should on a line too long


def same_bytes(path, chunks):
    with open(path, "rb") as copy:
        for chunk in chunks:
            if copy.read(len(chunk)) != chunk:
                return False
        return copy.read(1) == b""


def run_case(adjust, directory, name, make_input, make_expected, fifo, status):
    log = os.path.join(directory, "quarnel.txt")
    copy = os.path.join(directory, "quarnel_adjusted.txt")
    feeder = None
    if fifo:
        os.mkfifo(log)
        feeder = threading.Thread(target=write_all, args=(log, make_input()))
        feeder.start()
    else:
        write_all(log, make_input())
    start = time.monotonic()
    with tempfile.TemporaryFile() as errors:
        process = subprocess.Popen([adjust, "--skip-header-check", log],
                                   stdout=subprocess.DEVNULL, stderr=errors)
        _, wait_status, usage = os.wait4(process.pid, 0)
        seconds = time.monotonic() - start
        errors.seek(0)
        stderr = errors.read()
    returncode = os.waitstatus_to_exitcode(wait_status)
    if feeder:
        feeder.join()
    peak = usage.ru_maxrss  # KiB, of this run alone
    ok = returncode == status
    if ok and make_expected:
        ok = same_bytes(copy, make_expected())
    if ok and not make_expected:
        ok = not os.path.exists(copy) and b"too long" in stderr
    print(f"{'ok  ' if ok else 'FAIL'} {name}: {seconds:.1f} s, peak RSS "
          f"{peak / 1024:.1f} MiB, exit {returncode}"
          + (f" ({stderr.decode().strip()})" if returncode else ""), flush=True)
    for path in (log, copy):
        if os.path.lexists(path):
            os.remove(path)
    return ok, peak


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    adjust = os.path.abspath(sys.argv[1])
    directory = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="quarnel-large-")
    os.makedirs(directory, exist_ok=True)
    failures = 0
    for case in CASES:
        ok, peak = run_case(adjust, directory, *case)
        # A FIFO's data line is held whole, up to 64 MiB: only there may the
        # run pass the bound, by what it holds.
        if peak > 64 * 1024 and not case[3]:
            print(f"     over the bound of 64 MiB")
            ok = False
        failures += not ok
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
