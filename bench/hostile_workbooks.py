#!/usr/bin/env python3
"""Small workbooks that stand for far more than an import can keep, and the
peak memory of importing each one.

usage: hostile_workbooks.py generate OUT_DIR [--small]
       hostile_workbooks.py run MORVANE_CLI DATA_DIR

generate writes the shapes at full size (or, with --small, at a size the
fuzz seeds take); run imports each with morvane-cli import-sheet in a fresh
process and prints its peak resident memory beside the size of the database
it wrote. The goal: a peak of at most the database's size plus 64 MB.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

MAIN_NS = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
ODS_NS = (b'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"')
WORKBOOK = b"<workbook " + MAIN_NS + b'><sheets><sheet name="S" sheetId="1"/></sheets></workbook>'


def column_name(column):
    name = ""
    while column:
        column, rest = divmod(column - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def ods_repeated_row(rows, spaces):
    """One row of 23 cells of spaces (written as <text:s text:c=N/>) repeated."""
    cell = b'<table:table-cell table:number-columns-repeated="23"><text:p><text:s text:c="%d"/></text:p>' \
        b"</table:table-cell>" % spaces
    content = (b"<office:document-content " + ODS_NS + b"><office:body><office:spreadsheet>"
               b'<table:table table:name="T"><table:table-row><table:table-cell><text:p>Nom</text:p>'
               b'</table:table-cell></table:table-row><table:table-row table:number-rows-repeated="%d">' % rows +
               cell + b"</table:table-row></table:table></office:spreadsheet></office:body>"
               b"</office:document-content>")
    return {"mimetype": b"application/vnd.oasis.opendocument.spreadsheet", "content.xml": content}


def xlsx_inflated_sheet(size):
    """A sheet part of size bytes of the same row over and over: a generator of pieces."""
    row = b'<row><c t="inlineStr"><is><t>' + b"x" * 30000 + b"</t></is></c></row>"
    head = b"<worksheet " + MAIN_NS + b"><sheetData>"
    tail = b"</sheetData></worksheet>"
    body = size - len(head) - len(tail)

    def pieces():
        yield head
        block = row * 64
        left = body - body % len(row)
        while left > 0:
            yield block[:left]
            left -= min(left, len(block))
        yield b" " * (body % len(row))
        yield tail
    return {"xl/workbook.xml": WORKBOOK, "xl/worksheets/sheet1.xml": pieces}


def xlsx_shared_string(rows, columns, length):
    """One shared string of length characters used by every cell of rows x columns."""
    def pieces():
        yield b"<worksheet " + MAIN_NS + b"><sheetData>"
        for r in range(1, rows + 1):
            yield (b'<row r="%d">' % r + b"".join(
                b'<c r="%s%d" t="s"><v>0</v></c>' % (column_name(c).encode(), r) for c in range(1, columns + 1)) +
                b"</row>")
        yield b"</sheetData></worksheet>"
    strings = b"<sst " + MAIN_NS + b"><si><t>" + b"s" * length + b"</t></si></sst>"
    return {"xl/workbook.xml": WORKBOOK, "xl/sharedStrings.xml": strings, "xl/worksheets/sheet1.xml": pieces}


def biff(rid, data):
    return struct.pack("<HH", rid, len(data)) + data


def xls_shared_string(rows, columns, length):
    """A bare BIFF8 stream whose one SST string, of length characters, fills rows x columns cells."""
    bof = lambda kind: biff(0x0809, struct.pack("<HH", 0x0600, kind) + b"\x00" * 12)
    text = struct.pack("<HB", length, 0) + b"s" * length
    sst = biff(0x00FC, struct.pack("<II", rows * columns, 1) + text[:8000])
    rest = text[8000:]
    while rest:  # a string longer than a record goes on in CONTINUE records
        sst += biff(0x003C, b"\x00" + rest[:8000])
        rest = rest[8000:]
    name = b"\x01\x00S"
    head = bof(0x0005) + biff(0x0042, struct.pack("<H", 1252))
    start = len(head) + len(biff(0x0085, b"\x00" * 6 + name)) + len(sst) + 4
    globals_ = head + biff(0x0085, struct.pack("<I", start) + b"\x00\x00" + name) + sst + biff(0x000A, b"")
    cells = [bof(0x0010), biff(0x0204, struct.pack("<HHHH", 0, 0, 0, 3) + b"\x00Nom")]
    for r in range(1, rows + 1):
        cells.append(b"".join(biff(0x00FD, struct.pack("<HHHI", r, c, 0, 0)) for c in range(columns)))
    cells.append(biff(0x000A, b""))
    return globals_ + b"".join(cells)


def shapes(small):
    """Name -> parts (of an .xlsx or .ods) or bytes (of an .xls)."""
    if small:
        return {
            "repeated_row.ods": ods_repeated_row(70000, 1000),
            "inflated_sheet.xlsx": xlsx_inflated_sheet(200_000),
            "shared_string.xlsx": xlsx_shared_string(10, 23, 3000),
            "shared_string.xls": xls_shared_string(10, 10, 3000),
        }
    return {
        "repeated_row.ods": ods_repeated_row(65536, 1000),
        "inflated_sheet.xlsx": xlsx_inflated_sheet(2_000_000_000),
        "shared_string.xlsx": xlsx_shared_string(65536, 23, 3000),
        "shared_string.xls": xls_shared_string(65535, 10, 1000),
    }


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in parts.items():
            with z.open(name, "w") as out:
                for piece in (data() if callable(data) else [data]):
                    out.write(piece)


def declare_size(data, part, size):
    """The archive bytes with part's inflated size claimed as size, in its local
    header and in the central directory."""
    data = bytearray(data)
    name = part.encode()
    for signature, size_at, name_length_at, name_at in ((b"PK\x03\x04", 22, 26, 30), (b"PK\x01\x02", 24, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + name_length_at)[0]
            if data[at + name_at:at + name_at + length] == name:
                struct.pack_into("<I", data, at + size_at, size)
            at = data.find(signature, at + 4)
    return bytes(data)


def generate(out, small):
    os.makedirs(out, exist_ok=True)
    for name, shape in shapes(small).items():
        path = os.path.join(out, name)
        if os.path.exists(path):
            continue
        if isinstance(shape, dict):
            write_zip(path + ".part", shape)
        else:
            with open(path + ".part", "wb") as f:
                f.write(shape)
        os.rename(path + ".part", path)
        print("%-22s %10d bytes" % (name, os.path.getsize(path)))
    # The same sheet part, claiming to be small: only its inflating shows it.
    lying = os.path.join(out, "inflated_sheet_lying.xlsx")
    if not os.path.exists(lying):
        with open(os.path.join(out, "inflated_sheet.xlsx"), "rb") as f:
            data = declare_size(f.read(), "xl/worksheets/sheet1.xml", 1_000_000)
        with open(lying, "wb") as f:
            f.write(data)


def import_one(cli, workbook, into):
    """Seconds, CPU seconds, peak resident kilobytes and what the command said."""
    with tempfile.TemporaryFile() as out:
        start = time.monotonic()
        child = subprocess.Popen([cli, "--lang", "en", "import-sheet", workbook, "--into", into, "--format", "json"],
                                 stdout=out, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(child.pid, 0)  # this child's own peak, not the sum of all
        child.returncode = os.waitstatus_to_exitcode(status)
        seconds = time.monotonic() - start
        out.seek(0)
        said = out.read().decode(errors="replace").strip().replace("\n", " ")
    return seconds, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, "status %d: %s" % (child.returncode, said)


def run(cli, data):
    print("%-22s %8s %8s %8s %12s %12s %10s  %s" % ("workbook", "file KB", "seconds", "CPU s", "peak RSS MB",
                                                   "database MB", "margin MB", "outcome"))
    for name in sorted(os.listdir(data)):
        into = tempfile.mkdtemp(prefix="morvane-hostile-", dir=os.path.dirname(os.path.abspath(data)))
        try:
            seconds, cpu, peak, outcome = import_one(cli, os.path.join(data, name), into)
            written = sum(os.path.getsize(os.path.join(into, f)) for f in os.listdir(into)) / 2**20
            print("%-22s %8d %8.1f %8.1f %12.1f %12.1f %10.1f  %s" % (
                name, os.path.getsize(os.path.join(data, name)) // 1024, seconds, cpu, peak / 1024, written,
                written + 64 - peak / 1024, outcome[:100]))
        finally:
            shutil.rmtree(into)


def main():
    if len(sys.argv) >= 3 and sys.argv[1] == "generate":
        generate(sys.argv[2], "--small" in sys.argv[3:])
    elif len(sys.argv) == 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
