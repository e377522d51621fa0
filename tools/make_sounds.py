#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/Sounds (16-bit mono WAV + a JSON clip asset each).

Sines, soft squares and filtered noise with fast envelopes, mixed quietly enough to play for
minutes; nothing is louder than the win jingle. Run: python3 tools/make_sounds.py

Every clip is levelled by its loudness as the game plays it, not by its peak: the loudest 50 ms
of the clip (its RMS), with the gain the game plays it at, lands on the clip's target in PLAYED
below, all within a few dB of each other (the digging loop by its mean RMS at full digging).
`python3 tools/make_sounds.py --table` prints each clip's peak and loudness as written and as
played; `--mix FILE.wav` prints the figures of a recorded race mix (the digging bed and every
sound heard over it).
"""
import json
import math
import os
import random
import struct
import wave

RATE = 22050
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets")


# The gain each clip is played at (engine/ui/Button.cpp for the click, game/effects for the rest,
# the win and lose screens' SoundOnShow in the Game scene, the player's m_digGain for the loop)
# and the loudness it should have when played, in dB of full scale: low enough that a thud
# over the digging loop and a chime still peak well under full scale in the mix.
PLAYED = {
    "Click": (0.7, -25.0),
    "CrateHit": (0.8, -23.0),
    "Shatter": (0.9, -23.0),
    "Diamond": (0.8, -22.5),
    "Dig": (0.9, -23.0),
    "Lose": (0.9, -21.5),
    "Win": (0.9, -20.0),  # nothing louder than the win jingle
}
WINDOW = 0.05  # seconds: the loudness window


def db(v):
    return 20 * math.log10(max(v, 1e-9))


def loudness(samples, loop=False):
    """The RMS of the loudest WINDOW of the clip (of the whole clip for a loop), linear."""
    if loop:
        return math.sqrt(sum(v * v for v in samples) / len(samples))
    w, hop = max(1, n(WINDOW)), max(1, n(0.01))
    best = 0.0
    for start in range(0, max(1, len(samples) - w + 1), hop):
        part = samples[start:start + w]
        best = max(best, sum(v * v for v in part) / w)
    return math.sqrt(best)


def save(name, samples, loop=False):
    """Levels the clip to its PLAYED loudness and writes Sounds/<name>.wav and its asset."""
    gain, target = PLAYED[name]
    scale = 10 ** ((target - db(gain)) / 20) / max(1e-9, loudness(samples, loop))
    top = max(abs(s) for s in samples) * scale
    if top > 0.89:  # never above -1 dBFS in the file: a clip that would is too spiky
        raise SystemExit(f"{name}: peak {db(top):.1f} dBFS at its loudness; soften its attack")
    data = b"".join(struct.pack("<h", int(round(s * scale * 32767))) for s in samples)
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
    save("Dig", loop, loop=True)


def crate_hit():
    """A thud (a sine falling in pitch over ~80 ms) with a noise click."""
    rnd = random.Random(2)
    out = tone(170, 0.16, attack=0.002, decay=28, bend=-1.5)
    click = lowpass([rnd.uniform(-1, 1) * math.exp(-i / 60) for i in range(n(0.02))], 3000)
    save("CrateHit", place(out, click, 0, 1.4))


def shatter():
    """A noise burst with a crackle tail."""
    rnd = random.Random(3)
    burst = lowpass([rnd.uniform(-1, 1) * math.exp(-i / n(0.05)) for i in range(n(0.2))], 2600)
    out = place(tone(110, 0.2, attack=0.002, decay=20, bend=-1), burst, 0, 1.6)
    for _ in range(40):  # crackles, fewer and softer towards the end
        at = rnd.uniform(0.03, 0.45) ** 1.3
        crack = [rnd.uniform(-1, 1) * math.exp(-k / 18) for k in range(90)]
        place(out, lowpass(crack, 4000), at, 0.6 * (1 - at / 0.5))
    save("Shatter", out)


def diamond():
    """A bright two-note rise, a fifth apart, under 200 ms."""
    out = tone(1318.5, 0.09, attack=0.003, decay=18, square=0.15)
    place(out, tone(1975.5, 0.1, attack=0.003, decay=22, square=0.15), 0.07)
    place(out, tone(3951, 0.08, attack=0.002, decay=40), 0.075, 0.2)  # a glint on top
    save("Diamond", out)


def click():
    """A soft tick."""
    rnd = random.Random(4)
    out = tone(1800, 0.03, attack=0.001, decay=160)
    place(out, lowpass([rnd.uniform(-1, 1) * math.exp(-i / 30) for i in range(n(0.01))], 5000), 0, 0.3)
    save("Click", out)


def win():
    """A rising major arpeggio ending on a held chord."""
    c5 = 523.25
    notes = [c5, c5 * 1.25992, c5 * 1.49831, c5 * 2]
    out = []
    for i, f in enumerate(notes):
        place(out, tone(f, 0.22, attack=0.004, decay=9, square=0.35), i * 0.11)
    for f in notes:  # the held chord
        place(out, tone(f, 1.0, attack=0.01, decay=2.6, square=0.25), 0.46, 0.5)
    save("Win", out)


def lose():
    """Two falling notes."""
    out = tone(392.0, 0.3, attack=0.006, decay=6, square=0.3, bend=-0.05)
    place(out, tone(311.1, 0.6, attack=0.006, decay=4, square=0.3, bend=-0.12), 0.26)
    save("Lose", out)


def read(name):
    with wave.open(os.path.join(ASSETS, "Sounds", f"{name}.wav"), "rb") as w:
        raw = w.readframes(w.getnframes())
    return [v / 32768 for v in struct.unpack(f"<{len(raw) // 2}h", raw)]


def table():
    print(f"{'clip':10} {'peak dBFS':>9} {'RMS dBFS':>9} {'loud dBFS':>9} {'gain':>5} {'played':>7}")
    for name, (gain, _) in PLAYED.items():
        xs = read(name)
        peak = db(max(abs(v) for v in xs))
        rms = db(math.sqrt(sum(v * v for v in xs) / len(xs)))
        loud = db(loudness(xs, name == "Dig"))
        print(f"{name:10} {peak:9.1f} {rms:9.1f} {loud:9.1f} {gain:5.2f} {loud + db(gain):7.1f}")


def mix_table(path):
    """Figures of a recorded race mix (16-bit PCM, any rate, mono or stereo taken as their mean):
    the whole recording's peak and RMS, the digging bed (the median 50 ms RMS while sound plays)
    and every event heard over it (a run of 50 ms windows more than 3 dB above the bed), by its
    loudest window and its peak, each against the bed."""
    # Read by chunks: a recorder may write the extensible format header, which `wave` refuses.
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    at, rate, channels, bits, raw = 12, 0, 0, 0, b""
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif kind == b"data":
            raw = body
        at += 8 + size + (size & 1)
    if bits != 16 or not channels or not raw:
        raise SystemExit(f"{path}: not 16-bit PCM")
    ints = struct.unpack(f"<{len(raw) // 2}h", raw[:len(raw) // 2 * 2])
    xs = [sum(ints[i:i + channels]) / channels / 32768 for i in range(0, len(ints), channels)]
    win, hop = int(WINDOW * rate), int(0.01 * rate)
    levels = []  # (start sample, RMS) of each window
    for start in range(0, len(xs) - win + 1, hop):
        part = xs[start:start + win]
        levels.append((start, math.sqrt(sum(v * v for v in part) / win)))
    heard = sorted(r for _, r in levels if r > 10 ** (-60 / 20))
    if not heard:
        raise SystemExit(f"{path}: silent")
    bed = heard[len(heard) // 2]
    print(f"{path}: {len(xs) / rate:.1f} s, peak {db(max(abs(v) for v in xs)):.1f} dBFS, "
          f"RMS {db(math.sqrt(sum(v * v for v in xs) / len(xs))):.1f} dBFS, bed {db(bed):.1f} dBFS")
    print(f"{'at s':>7} {'loud dBFS':>9} {'peak dBFS':>9} {'over bed':>8}")
    i = 0
    while i < len(levels):
        if levels[i][1] <= bed * 10 ** (3 / 20):
            i += 1
            continue
        j = i
        while j < len(levels) and levels[j][1] > bed * 10 ** (3 / 20):
            j += 1
        start, end = levels[i][0], levels[j - 1][0] + win
        loud = max(r for _, r in levels[i:j])
        peak = max(abs(v) for v in xs[start:end])
        print(f"{start / rate:7.2f} {db(loud):9.1f} {db(peak):9.1f} {db(loud) - db(bed):8.1f}")
        i = j


def main():
    import sys
    if "--table" in sys.argv:
        table()
        return
    if "--mix" in sys.argv:
        mix_table(sys.argv[sys.argv.index("--mix") + 1])
        return
    for make in (dig, crate_hit, shatter, diamond, click, win, lose):
        make()


if __name__ == "__main__":
    main()
