#!/usr/bin/env python3
"""Writes the generated files of the installation folder into data/: the data
template, the parameter template and the configuration file (fixed layouts),
and the placeholder pictures and warning sound, all drawn or synthesised here.
Run from anywhere; the files are committed, this script explains their bytes.
The JPEG placeholder needs ImageMagick's `convert`."""
import io
import math
import os
import random
import struct
import subprocess
import sys
import wave

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")


def text_declaration(n, width):
    return '<FIELD attrname="F%02d" fieldtype="string" WIDTH="%d"/>' % (n, width)


def data_template():
    out = '<?xml version="1.0" standalone="yes"?>  <DATAPACKET Version="2.0"><METADATA><FIELDS>'
    out += text_declaration(1, 4000)
    out = out.ljust(149)
    # F02..F21 sit in 57-byte slots so that a 55-byte numeric declaration
    # can replace any of them in place.
    for n in range(2, 22):
        decl = text_declaration(n, 4000)
        assert len(decl) <= 55
        out += decl.ljust(57)
    out += text_declaration(22, 4000)
    out += text_declaration(23, 9000)
    out += "</FIELDS><PARAMS/></METADATA>"
    assert len(out) <= 1438
    out = out.ljust(1438)
    out += "<ROWDATA></ROWDATA></DATAPACKET>"
    data = out.encode("ascii")
    assert data.startswith(b"<?xml version=")
    assert data[1438:1447] == b"<ROWDATA>"
    assert data[1447:] == b"</ROWDATA></DATAPACKET>" and len(data) == 1470
    for n in range(2, 22):
        off = 149 + 57 * (n - 2)
        assert data[off:off + 21] == ('<FIELD attrname="F%02d"' % n).encode()
    return data


def padded_label(text):
    # Label, a zero, then spaces up to 15 bytes; an empty label is a zero first.
    raw = text.encode("cp1252")[:15]
    return (raw + b"\0" + b" " * 15)[:15]


def parameter_template():
    buf = bytearray(1856)
    buf[0:12] = b"Morvane V2.7"
    buf[13:16] = b"   "
    labels = {0: "Nom", 1: "Prénom"}
    widths = {21: 300, 22: 200}
    for k in range(23):
        base = 16 + 80 * k
        buf[base + 4:base + 10] = b"string"
        if k == 22:
            buf[base + 25:base + 40] = b"PHOTO" + b" " * 10
        else:
            buf[base + 25:base + 40] = padded_label(labels.get(k, ""))
        buf[base + 41:base + 45] = struct.pack("<i", widths.get(k, 145))
    assert len(buf) == 1856
    return bytes(buf)


def configuration():
    buf = bytearray(b" " * 64)
    buf[25:26] = b"F"  # language: French
    buf[36:37] = b"0"  # skin number 0
    return bytes(buf)


def bmp(width, height, pixel):
    """24-bit bottom-up BMP; pixel(x, y) gives (r, g, b) with y downwards."""
    row_size = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        body += row.ljust(row_size, b"\0")
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + bytes(body)


def smiley(face, wink=False, size=96):
    c = (size - 1) / 2.0
    radius = size * 0.45

    def pixel(x, y):
        dx, dy = x - c, y - c
        d = math.hypot(dx, dy)
        if d > radius:
            return (255, 255, 255)
        if d > radius - 3:
            return (40, 40, 40)
        for ex in (-0.35, 0.35):
            exx, eyy = c + ex * radius, c - 0.3 * radius
            if wink and ex > 0:
                if abs(y - eyy) < 2 and abs(x - exx) < radius * 0.14:
                    return (40, 40, 40)
            elif math.hypot(x - exx, (y - eyy) * 0.7) < radius * 0.11:
                return (40, 40, 40)
        # Smile: a band of the circle of radius 0.55 below the centre.
        if dy > 0.15 * radius and abs(d - 0.55 * radius) < 2.5:
            return (40, 40, 40)
        return face

    return bmp(size, size, pixel)


def jpeg_from(bmp_bytes):
    out = subprocess.run(["convert", "bmp:-", "-quality", "90", "jpg:-"], input=bmp_bytes,
                         stdout=subprocess.PIPE, check=True)
    return out.stdout


def bark_sound():
    """Two short low growling barks: noise through a resonance, decaying."""
    rate = 22050
    rnd = random.Random(7)
    samples = []
    for start, pitch in ((0.0, 330.0), (0.45, 290.0)):
        n = int(0.28 * rate)
        lo = 0.0
        for i in range(n):
            t = i / rate
            env = min(1.0, t / 0.015) * math.exp(-t * 11.0)
            f = pitch * (1.0 - 0.35 * t / 0.28)
            tone = math.sin(2 * math.pi * f * t) + 0.5 * math.sin(4 * math.pi * f * t)
            lo = 0.7 * lo + 0.3 * rnd.uniform(-1.0, 1.0)
            samples.append((int((start) * rate) + i, env * (0.7 * tone + 0.6 * lo)))
    total = int(0.8 * rate)
    data = [0.0] * total
    for i, v in samples:
        if i < total:
            data[i] += v
    peak = max(abs(v) for v in data) or 1.0
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(v / peak * 26000)) for v in data))
    return buf.getvalue()


def main():
    smile = smiley((255, 214, 40))
    files = {
        "Morvane_xml.ref": data_template(),
        "Morvane_par.ref": parameter_template(),
        "Morvane_conf.ref": configuration(),
        "Smiley.bmp": smile,
        "Smiley.jpg": jpeg_from(smile),
        "Smiley2.bmp": smiley((120, 200, 255), wink=True),
        "big-dog-barking.wav": bark_sound(),
    }
    os.makedirs(DATA, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)), file=sys.stderr)


if __name__ == "__main__":
    main()
