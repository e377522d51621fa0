#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/Sounds (16-bit mono WAV + a JSON clip asset each).

Sines, soft squares and filtered noise with fast envelopes, mixed quietly enough to play for
minutes; nothing is louder than the win jingle. Run: python3 tools/make_sounds.py
"""
import json
import math
import os
import random
import struct
import wave

RATE = 22050
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


def save(name, samples, peak):
    """Normalises to `peak` (0..1 of full scale) and writes Sounds/<name>.wav and its asset."""
    top = max(1e-9, max(abs(s) for s in samples))
    data = b"".join(struct.pack("<h", int(round(s / top * peak * 32767))) for s in samples)
    os.makedirs(os.path.join(ASSETS, "Sounds"), exist_ok=True)
    with wave.open(os.path.join(ASSETS, "Sounds", f"{name}.wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data)
    with open(os.path.join(ASSETS, "Sounds", f"{name}.json"), "w") as f:
        json.dump({"type": "AudioClip", "fields": {"m_file": f"Sounds/{name}.wav"}}, f)
        f.write("\n")


def n(seconds):
    return int(seconds * RATE)


def lowpass(xs, cutoff):
    a = 1 - math.exp(-2 * math.pi * cutoff / RATE)
    y, out = 0.0, []
    for x in xs:
        y += a * (x - y)
        out.append(y)
    return out


def tone(freq, seconds, attack=0.005, decay=8.0, square=0.0, bend=0.0):
    """A note: sine plus `square` of its odd harmonics, exponential decay, pitch bending by
    `bend` octaves over its length."""
    out, phase = [], 0.0
    for i in range(n(seconds)):
        t = i / RATE
        f = freq * 2 ** (bend * t / seconds)
        phase += 2 * math.pi * f / RATE
        v = math.sin(phase) + square * (math.sin(3 * phase) / 3 + math.sin(5 * phase) / 5)
        env = min(t / attack, 1.0) * math.exp(-decay * t)
        out.append(v * env)
    return out


def place(buf, part, at, gain=1.0):
    start = n(at)
    if len(buf) < start + len(part):
        buf.extend([0.0] * (start + len(part) - len(buf)))
    for i, v in enumerate(part):
        buf[start + i] += v * gain
    return buf


def dig():
    """A one-second loop of low rumbling noise with grit; the end fades into the start."""
    rnd = random.Random(1)
    length, fade = n(1.0), n(0.1)
    raw = [rnd.uniform(-1, 1) for _ in range(length + fade)]
    low = lowpass(lowpass(raw, 260), 420)
    grit = [0.0] * len(raw)
    for _ in range(90):
        p = rnd.randrange(len(raw) - 200)
        for k in range(120):
            grit[p + k] += rnd.uniform(-1, 1) * math.exp(-k / 25) * 0.35
    grit = lowpass(grit, 1800)
    mixed = [low[i] * 2.2 + grit[i] for i in range(len(raw))]
    loop = mixed[:length]
    for i in range(fade):  # crossfade the tail over the head so the loop has no click
        t = i / fade
        loop[i] = loop[i] * t + mixed[length + i] * (1 - t)
    save("Dig", loop, 0.32)


def crate_hit():
    """A thud (a sine falling in pitch over ~80 ms) with a noise click."""
    rnd = random.Random(2)
    out = tone(170, 0.16, attack=0.002, decay=28, bend=-1.5)
    click = lowpass([rnd.uniform(-1, 1) * math.exp(-i / 60) for i in range(n(0.02))], 3000)
    save("CrateHit", place(out, click, 0, 1.4), 0.42)


def shatter():
    """A noise burst with a crackle tail."""
    rnd = random.Random(3)
    burst = lowpass([rnd.uniform(-1, 1) * math.exp(-i / n(0.05)) for i in range(n(0.2))], 2600)
    out = place(tone(110, 0.2, attack=0.002, decay=20, bend=-1), burst, 0, 1.6)
    for _ in range(40):  # crackles, fewer and softer towards the end
        at = rnd.uniform(0.03, 0.45) ** 1.3
        crack = [rnd.uniform(-1, 1) * math.exp(-k / 18) for k in range(90)]
        place(out, lowpass(crack, 4000), at, 0.6 * (1 - at / 0.5))
    save("Shatter", out, 0.44)


def diamond():
    """A bright two-note rise, a fifth apart, under 200 ms."""
    out = tone(1318.5, 0.09, attack=0.003, decay=18, square=0.15)
    place(out, tone(1975.5, 0.1, attack=0.003, decay=22, square=0.15), 0.07)
    place(out, tone(3951, 0.08, attack=0.002, decay=40), 0.075, 0.2)  # a glint on top
    save("Diamond", out, 0.4)


def click():
    """A soft tick."""
    rnd = random.Random(4)
    out = tone(1800, 0.03, attack=0.001, decay=160)
    place(out, lowpass([rnd.uniform(-1, 1) * math.exp(-i / 30) for i in range(n(0.01))], 5000), 0, 0.3)
    save("Click", out, 0.3)


def win():
    """A rising major arpeggio ending on a held chord."""
    c5 = 523.25
    notes = [c5, c5 * 1.25992, c5 * 1.49831, c5 * 2]
    out = []
    for i, f in enumerate(notes):
        place(out, tone(f, 0.22, attack=0.004, decay=9, square=0.35), i * 0.11)
    for f in notes:  # the held chord
        place(out, tone(f, 1.0, attack=0.01, decay=2.6, square=0.25), 0.46, 0.5)
    save("Win", out, 0.5)


def lose():
    """Two falling notes."""
    out = tone(392.0, 0.3, attack=0.006, decay=6, square=0.3, bend=-0.05)
    place(out, tone(311.1, 0.6, attack=0.006, decay=4, square=0.3, bend=-0.12), 0.26)
    save("Lose", out, 0.42)


def main():
    for make in (dig, crate_hit, shatter, diamond, click, win, lose):
        make()


if __name__ == "__main__":
    main()
