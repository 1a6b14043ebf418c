#!/usr/bin/env python3
"""Writes a deterministic, realistic Halcyra condition log for benchmarks.

    python3 bench/make_log.py DATA_LINES OUTPUT

Three header lines ("Conditions log" on the second), then one data line a
minute: date-time, temperature with one decimal, humidity and pressure. About
one reading in a thousand is "nan", and now and then the recorder notes a
"monitoring" event. 2,000,000 data lines make about 70 MB.
"""
import datetime
import random
import sys


def main():
    lines, path = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(20151027)
    start = datetime.datetime(2015, 10, 27)
    minute = datetime.timedelta(minutes=1)
    temperature, humidity, pressure = 18.0, 55.0, 1013.0
    with open(path, "w", newline="\n", encoding="ascii") as out:
        out.write("Halcyra HX-20 recorder\tPellomar 3.2.6\tserial 00417\n")
        out.write("Conditions log\tstation Nordhang\n")
        out.write("Date Time\tTemperature\tHumidity\tPressure\n")
        batch = []
        for i in range(lines):
            stamp = (start + i * minute).strftime("%Y-%m-%d %H:%M:%S")
            temperature = min(45.0, max(-35.0, temperature + rng.uniform(-0.3, 0.3)))
            humidity = min(100.0, max(5.0, humidity + rng.uniform(-0.5, 0.5)))
            pressure = min(1050.0, max(960.0, pressure + rng.uniform(-0.2, 0.2)))
            if rng.random() < 0.001:
                reading = "nan"
            else:
                reading = f"{temperature:.1f}"
            batch.append(f"{stamp}\t{reading}\t{humidity:.1f}\t{pressure:.1f}\n")
            if rng.random() < 0.0002:
                batch.append(f"{stamp} monitoring restarted\tsensor 2\n")
            if len(batch) >= 10000:
                out.write("".join(batch))
                batch.clear()
        out.write("".join(batch))


if __name__ == "__main__":
    main()
