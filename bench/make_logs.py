#!/usr/bin/env python3
"""Writes COUNT deterministic condition logs of DATA_LINES data lines each,
as DIR/NNNNN/quarnel.txt, for the batch benchmark; each log is a different
stretch of the recording that bench/make_log.py writes.

    python3 bench/make_logs.py [--lab] COUNT DATA_LINES DIR

With --lab, readings as a lab's stations give them instead: a third with
two decimals, one in three "nan", the rest with one, wandering widely from
line to line, so that few of them are alike.
"""
import datetime
import os
import random
import sys


def lab_reading(rng):
    kind = rng.randrange(3)
    if kind == 0:
        return "nan"
    value = rng.uniform(-30.0, 45.0)
    return f"{value:.2f}" if kind == 1 else f"{value:.1f}"


def main():
    arguments = sys.argv[1:]
    lab = arguments[:1] == ["--lab"]
    if lab:
        arguments = arguments[1:]
    count, lines, root = int(arguments[0]), int(arguments[1]), arguments[2]
    rng = random.Random(20151027)
    start = datetime.datetime(2015, 10, 27)
    minute = datetime.timedelta(minutes=1)
    temperature, humidity, pressure = 18.0, 55.0, 1013.0
    for n in range(count):
        folder = os.path.join(root, f"{n:05d}")
        os.makedirs(folder, exist_ok=True)
        out = ["Halcyra HX-20 recorder\tPellomar 3.2.6\tserial 00417\n",
               f"Conditions log\tstation {n:05d}\n",
               "Date Time\tTemperature\tHumidity\tPressure\n"]
        for i in range(lines):
            stamp = (start + (n * lines + i) * minute).strftime("%Y-%m-%d %H:%M:%S")
            temperature = min(45.0, max(-35.0, temperature + rng.uniform(-0.3, 0.3)))
            humidity = min(100.0, max(5.0, humidity + rng.uniform(-0.5, 0.5)))
            pressure = min(1050.0, max(960.0, pressure + rng.uniform(-0.2, 0.2)))
            if lab:
                reading = lab_reading(rng)
            else:
                reading = "nan" if rng.random() < 0.001 else f"{temperature:.1f}"
            out.append(f"{stamp}\t{reading}\t{humidity:.1f}\t{pressure:.1f}\n")
        with open(os.path.join(folder, "quarnel.txt"), "w", newline="\n", encoding="ascii") as f:
            f.write("".join(out))


if __name__ == "__main__":
    main()
