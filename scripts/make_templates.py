#!/usr/bin/env python3
"""Writes the three fixed-layout files of the installation folder into data/:
the data template, the parameter template and the configuration file.
Run from anywhere; the files are committed, this script explains their bytes."""
import os
import struct
import sys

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


def main():
    files = {
        "Morvane_xml.ref": data_template(),
        "Morvane_par.ref": parameter_template(),
        "Morvane_conf.ref": configuration(),
    }
    os.makedirs(DATA, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(DATA, name), "wb") as f:
            f.write(data)
        print("%s: %d bytes" % (name, len(data)), file=sys.stderr)


if __name__ == "__main__":
    main()
