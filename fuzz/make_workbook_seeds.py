#!/usr/bin/env python3
"""Seeds for the workbook fuzz targets, from workbooks of our own.

usage: make_workbook_seeds.py OUT_DIR WORKBOOK...

An .xlsx or .ods becomes its parts joined by the harness's separator (see
workbook_harness.h); an .xls is taken whole. Hand-made BIFF2, BIFF5 and
BIFF8 record streams are added, so that each record the reader knows is in
the corpus from the start, and small versions of the shapes whose few bytes
stand for far more than an import keeps (bench/hostile_workbooks.py).
"""
import io
import os
import re
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import hostile_workbooks  # noqa: E402

SEPARATOR = b"\n--part--\n"
XLSX_PARTS = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
              "xl/sharedStrings.xml", "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]
ODS_PARTS = ["mimetype", "META-INF/manifest.xml", "styles.xml", "content.xml"]


def trim(name, data):
    """Only what the readers look at, so that seeds stay a few kilobytes."""
    if name == "[Content_Types].xml":
        return b'<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>'
    if name == "xl/styles.xml":
        kept = [m.group(0) for m in re.finditer(rb"<(numFmts|cellXfs)\b.*?</\1>", data, re.S)]
        return b'<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">' + \
            b"".join(kept) + b"</styleSheet>"
    if name in ("styles.xml", "content.xml"):
        for element in (rb"office:font-face-decls", rb"office:settings", rb"office:master-styles",
                        rb"table:named-expressions", rb"style:page-layout", rb"style:default-style"):
            data = re.sub(rb"<" + element + rb"\b.*?</" + element + rb">", b"", data, flags=re.S)
        data = re.sub(rb"<office:scripts/>", b"", data)
        data = re.sub(rb"<style:(text|paragraph|table-column|table-row)-properties[^>]*/>", b"", data)
        data = re.sub(rb"<style:table-cell-properties(?![^>]*table:display)[^>]*/>", b"", data)
        # Only cell and table styles say anything about cells.
        data = re.sub(rb'<style:style style:name="[^"]*" style:family="(?!table-cell|table")[^"]*"'
                      rb"(?:/>|.*?</style:style>)", b"", data, flags=re.S)
    # The readers match local names; the namespace declarations are noise here.
    return re.sub(rb'\s+xmlns:[A-Za-z0-9]+="[^"]*"', b"", data)


def parts(path, names):
    with zipfile.ZipFile(path) as z:
        have = {n.lower(): n for n in z.namelist()}
        return SEPARATOR.join(trim(n, z.read(have[n.lower()])) if n.lower() in have else b"" for n in names)


def rec(rid, data):
    return struct.pack("<HH", rid, len(data)) + data


def biff2():
    attr = b"\x00\x00\x00"
    return b"".join([
        rec(0x0009, struct.pack("<HH", 2, 0x10)),
        rec(0x001E, b"\x07General"), rec(0x001E, b"\x0add/mm/yyyy"),
        rec(0x0004, struct.pack("<HH", 0, 0) + attr + b"\x05Texte"),
        rec(0x0002, struct.pack("<HH", 1, 0) + attr + struct.pack("<H", 42)),
        rec(0x0003, struct.pack("<HH", 2, 0) + b"\x00\x01\x00" + struct.pack("<d", 45000.5)),
        rec(0x0005, struct.pack("<HH", 3, 0) + attr + b"\x01\x00"),
        rec(0x0006, struct.pack("<HH", 4, 0) + attr + b"\x00\x00\x00\x00\x00\x00\xff\xff" + b"\x00" * 3),
        rec(0x0007, b"\x03abc"),
        rec(0x000A, b""),
    ])


def unicode_string(text, length_bytes=2):
    raw = text.encode("utf-16-le")
    head = struct.pack("<H" if length_bytes == 2 else "<B", len(text)) + b"\x01"
    return head + raw


def biff8_globals_and_sheet(version):
    eight = version == 0x0600
    def name(text):
        return unicode_string(text, 1) if eight else bytes([len(text)]) + text.encode("cp1252")
    def label(text):
        return unicode_string(text) if eight else struct.pack("<H", len(text)) + text.encode("cp1252")
    sst = b""
    if eight:
        strings = [unicode_string("Soci\u00e9t\u00e9"), struct.pack("<HB", 5, 0) + b"Paris"]
        sst = rec(0x00FC, struct.pack("<II", 2, 2) + strings[0][:7]) + rec(0x003C, b"\x01" + strings[0][7:] + strings[1])
    fmt = rec(0x041E, struct.pack("<H", 164) + (unicode_string("0.00") if eight else b"\x04" + b"0.00"))
    xfs = b"".join(rec(0x00E0, struct.pack("<HH", 0, f) + b"\x00" * 16) for f in (0, 14, 164, 10))
    head = rec(0x0809, struct.pack("<HH", version, 5) + b"\x00" * 12) + rec(0x0042, struct.pack("<H", 1252)) + \
        rec(0x0022, struct.pack("<H", 0)) + fmt + xfs
    sheets = [name("Feuille 1"), name("Cach\u00e9")]
    bound_len = sum(len(rec(0x0085, b"\x00" * 6 + n)) for n in sheets)
    start = len(head) + bound_len + len(sst) + 4
    cells = b"".join([
        rec(0x0809, struct.pack("<HH", version, 0x10) + b"\x00" * 12),
        rec(0x00FD, struct.pack("<HHHI", 0, 0, 0, 0)) if eight else rec(0x0204, struct.pack("<HHH", 0, 0, 0) + label("Nom")),
        rec(0x0204, struct.pack("<HHH", 0, 1, 0) + label("ligne\nd'ici")),
        rec(0x0203, struct.pack("<HHHd", 1, 0, 1, 45000.0)),
        rec(0x027E, struct.pack("<HHHI", 1, 1, 2, (1234 << 2) | 2 | 1)),
        rec(0x00BD, struct.pack("<HH", 2, 0) + struct.pack("<HI", 3, 0x3FF00000) * 3 + struct.pack("<H", 2)),
        rec(0x0205, struct.pack("<HHHBB", 3, 0, 0, 1, 0)),
        rec(0x0205, struct.pack("<HHHBB", 3, 1, 0, 7, 1)),
        rec(0x0006, struct.pack("<HHH", 4, 0, 0) + b"\x00\x00\x00\x00\x00\x00\xff\xff" + b"\x00" * 6),
        rec(0x0207, label("r\u00e9sultat")),
        rec(0x0809, struct.pack("<HH", version, 0x20) + b"\x00" * 12),
        rec(0x000A, b""),
        rec(0x000A, b""),
    ])
    second = rec(0x0809, struct.pack("<HH", version, 0x10) + b"\x00" * 12) + rec(0x000A, b"")
    bound = rec(0x0085, struct.pack("<I", start) + b"\x00\x00" + sheets[0]) + \
        rec(0x0085, struct.pack("<I", start + len(cells)) + b"\x01\x00" + sheets[1])
    return head + bound + sst + rec(0x000A, b"") + cells + second


def hostile_seeds():
    """Repeats and shared strings as parts, so that the fuzzer mutates their XML;
    the inflating sheet as the deflated archive it is."""
    seeds = {}
    for name, shape in hostile_workbooks.shapes(small=True).items():
        stem, ext = os.path.splitext(name)
        kind = ext[1:]
        if not isinstance(shape, dict):
            seeds["%s-hostile-%s" % (kind, stem)] = shape
        elif stem == "inflated_sheet":
            archive = io.BytesIO()
            hostile_workbooks.write_zip(archive, shape)
            seeds["%s-hostile-%s" % (kind, stem)] = archive.getvalue()
        else:
            names = XLSX_PARTS if kind == "xlsx" else ODS_PARTS
            whole = {n: b"".join(d()) if callable(d) else d for n, d in shape.items()}
            seeds["%s-hostile-%s" % (kind, stem)] = SEPARATOR.join(whole.get(n, b"") for n in names)
    return seeds


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = {}
    for path in sys.argv[2:]:
        base = os.path.basename(path)
        ext = os.path.splitext(path)[1].lower()
        if ext == ".xlsx":
            seeds["xlsx-" + base] = parts(path, XLSX_PARTS)
        elif ext == ".ods":
            seeds["ods-" + base] = parts(path, ODS_PARTS)
        elif ext == ".xls":
            seeds["xls-" + base] = open(path, "rb").read()
    seeds["xls-biff2"] = biff2()
    seeds["xls-biff5"] = biff8_globals_and_sheet(0x0500)
    seeds["xls-biff8"] = biff8_globals_and_sheet(0x0600)
    seeds.update(hostile_seeds())
    for name, data in seeds.items():
        kind = name.split("-", 1)[0]
        os.makedirs(os.path.join(out, kind), exist_ok=True)
        with open(os.path.join(out, kind, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
