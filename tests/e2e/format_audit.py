#!/usr/bin/env python3
"""A second, independent reading of the bytes Lenslog stores and prints.

    format_audit.py DIR EXPORT.csv OWNER_ID OWNER_CONSTANT [--files-only | --packed] [--memo-width=N]
                              [--lpt1=FILE] [--lpt2=FILE]
    format_audit.py tree KEYFILE            prints the shape of a key's tree
    format_audit.py memo DIR OWNER_ID OWNER_CONSTANT
                                            prints each record's memo blocks

decodes LENSLG.DAT, LENSLG.K01-K03, LENSLG.MEM and CONTROL.DAT in DIR from
the file layouts alone, compares the records with the CSV export of the same
directory, then rebuilds the three report text files (DEPT.TXT, make.txt,
vendor.txt) from the export and compares them byte for byte. Every mismatch
names the file, the offset or line and what differs; the exit status is 1 if
there is any; --files-only leaves out CONTROL.DAT and the reports, --packed
also checks the layout that packing and building the keys leave; the memo
line width in the data header must be N (default 0); --lpt1 and --lpt2 name
what the printers received (the department and the make listing). Known faults (KNOWN below) are reported but do not fail.
"""
import csv
import datetime
import os
import sys

FAILURES = []
KNOWN = {}  # check name -> why it is expected to fail for now


def fail(check, where, what):
    FAILURES.append((check, where, what))


def le(data, offset, width):
    return int.from_bytes(data[offset:offset + width], "little")


def unscramble(block, key):
    """XORs every whole little-endian word with the owner key; an odd last byte stays."""
    out = bytearray(block)
    for i in range(0, len(out) - 1, 2):
        word = (out[i] | out[i + 1] << 8) ^ key
        out[i], out[i + 1] = word & 0xFF, word >> 8
    return bytes(out)


def owner_key(identifier, constant):
    ident = identifier.rstrip(" ").encode("cp437")
    key = constant
    for i in range(0, len(ident) - 1, 2):
        key = (key + (ident[i] | ident[i + 1] << 8)) & 0xFFFF
    return key


def text(s, width):
    return s.encode("cp437")[:width].ljust(width, b" ")


# The declaration of the equipment file: name, type code, offset, length,
# digits, places, picture number.
ITM_FIELDS = [
    ("DEPT", 3, 0, 10), ("CONTACT", 3, 10, 30), ("ZIP", 3, 40, 15), ("MAKE", 3, 55, 15),
    ("MODEL", 3, 70, 15), ("DISC", 3, 85, 25), ("COST", 8, 110, 6), ("VENDER", 3, 116, 30),
    ("PHONE", 3, 146, 20), ("ACCNUMBE", 3, 166, 30), ("SN", 3, 196, 30), ("ADDRESS1", 3, 226, 30),
    ("ADDRESS2", 3, 256, 30), ("CITY", 3, 286, 30), ("STATE", 3, 316, 2), ("PAYMENT", 3, 318, 15),
    ("PURCHASED", 4, 333, 8),
]
FIELD_NUMBER = {name: i + 1 for i, (name, *_rest) in enumerate(ITM_FIELDS)}
FIELD_AT = {name: (offset, length) for name, _t, offset, length in ITM_FIELDS}
ITM_KEYS = [("BY_DEPT", ["DEPT", "MAKE"]), ("BY_MAKE", ["MAKE", "MODEL"]), ("BY_VENDER", ["VENDER"])]
CON_FIELDS = [("NAME", 3, 0, 40), ("COMPANY", 3, 40, 40)]


def field_descriptor(prefix, name, type_code, offset, length):
    digits, places = (9, 2) if type_code == 8 else (0, 0)
    picture = 1 if type_code == 4 else 0
    return (bytes([type_code]) + text(prefix + ":" + name, 16) + offset.to_bytes(2, "little")
            + length.to_bytes(2, "little") + bytes([digits, places]) + (0).to_bytes(2, "little")
            + picture.to_bytes(2, "little"))


def expected_descriptors(prefix, fields, keys, pictures):
    """The descriptor area as (part name, plain bytes, scrambled?) pieces, in order."""
    parts = [(f"field {prefix}:{f[0]}", field_descriptor(prefix, *f), True) for f in fields]
    for name, components in keys:
        key_length = sum(FIELD_AT[c][1] for c in components)
        head = bytes([len(components)]) + text(f"{prefix}:{name}", 16) + bytes([0x30, key_length])
        parts.append((f"key {prefix}:{name}", head, True))
        for c in components:
            offset, length = FIELD_AT[c]
            parts.append((f"key {prefix}:{name} component {c}",
                          bytes([3]) + FIELD_NUMBER[c].to_bytes(2, "little") + offset.to_bytes(2, "little")
                          + bytes([length]), True))
    for picture in pictures:
        parts.append((f"picture {picture} length", (len(picture) + 1).to_bytes(2, "little"), False))
        parts.append((f"picture {picture}", picture.encode() + b"\0", True))
    return parts


class DataFile:
    """The header, descriptors and records of one data file."""

    def __init__(self, path, decl, key):
        self.path, self.name = path, os.path.basename(path)
        self.raw = open(path, "rb").read()
        self.decl, self.key = decl, key
        self.records = {}   # record number -> (status, link, data)
        self.ok = self.check_header() and self.check_descriptors()
        if self.ok:
            self.read_records()

    def scramble(self, block):
        return unscramble(block, self.key) if self.decl["attr"] & 0x02 else block

    def check_header(self):
        raw, d, n = self.raw, self.decl, self.name
        if len(raw) < 85 or raw[0:2] != b"V3":
            fail("data header", f"{n} offset 0", f"no 'V3' header: {raw[:2]!r}")
            return False
        attr = le(raw, 2, 2)
        if attr != d["attr"]:
            fail("data header", f"{n} offset 2", f"attribute word {attr:#06x}, expected {d['attr']:#06x}")
            return False
        h = raw[:4] + self.scramble(raw[4:85])
        if attr & 0x02:
            stored = le(h, 83, 2)
            total = sum(h[:83]) & 0xFFFF
            if stored != total:
                fail("data header", f"{n} offset 83", f"checksum {stored:#06x}, byte sum is {total:#06x}")
        elif le(h, 83, 2) != 0:
            fail("data header", f"{n} offset 83", f"checksum {le(h, 83, 2):#06x} without owner, expected 0")
        self.header = h
        self.slots, self.deleted = le(h, 5, 4), le(h, 9, 4)
        self.last_live, self.first_live, self.chain = le(h, 25, 4), le(h, 29, 4), le(h, 33, 4)
        expect = [
            (4, 1, d["keys"], "number of keys"), (13, 2, d["fields"], "number of fields"),
            (15, 2, d["pictures"], "number of pictures"), (17, 2, 0, "number of arrays"),
            (19, 2, d["reclen"], "record length"), (21, 4, d["rec1"], "record 1 offset"),
            (67, 2, d["memo"], "memo length"), (71, 4, 0, "transaction state"),
        ]
        for offset, width, want, what in expect:
            if le(h, offset, width) != want:
                fail("data header", f"{n} offset {offset}", f"{what} {le(h, offset, width)}, expected {want}")
        for offset, width, want, what in [(37, 12, text("RECORD", 12), "record label"),
                                          (49, 12, text("NOTES", 12), "memo label"),
                                          (61, 3, d["prefix"].encode(), "prefix"), (64, 3, b"   ", "declared text")]:
            if h[offset:offset + width] != want:
                fail("data header", f"{n} offset {offset}", f"{what} {h[offset:offset + width]!r}, expected {want!r}")
        if le(h, 69, 2) != d["memo_width"]:
            fail("data header", f"{n} offset 69", f"memo line width {le(h, 69, 2)}, expected {d['memo_width']}")
        # The stamp: hundredths of a second since midnight plus 1, and days
        # since 28 December 1800; the files were written today (or, just
        # past midnight, yesterday).
        today = (datetime.date.today() - datetime.date(1800, 12, 28)).days
        if not 1 <= le(h, 75, 4) <= 8640001 or le(h, 79, 4) not in (today, today - 1):
            fail("data header", f"{n} offset 75",
                 f"stamp time {le(h, 75, 4)} date {le(h, 79, 4)}, expected a time of day and day {today}")
        want_len = d["rec1"] + self.slots * d["reclen"]
        if len(raw) != want_len:
            fail("data header", f"{n} length", f"{len(raw)} bytes, {self.slots} slots make {want_len}")
            return False
        return True

    def check_descriptors(self):
        offset = 85
        for what, plain, scrambled in self.decl["descriptors"]:
            stored = self.raw[offset:offset + len(plain)]
            got = self.scramble(stored) if scrambled else stored
            if got != plain:
                fail("descriptors", f"{self.name} offset {offset}", f"{what}: {got.hex(' ')}, expected {plain.hex(' ')}")
            offset += len(plain)
        if offset != self.decl["rec1"]:
            fail("descriptors", f"{self.name} offset {offset}", f"descriptor area ends at {offset}, not {self.decl['rec1']}")
        return True

    def read_records(self):
        d = self.decl
        for n in range(1, self.slots + 1):
            at = d["rec1"] + (n - 1) * d["reclen"]
            status, link = self.raw[at], le(self.raw, at + 1, 4)
            data = self.raw[at + 5:at + d["reclen"]]
            if d["attr"] & 0x04:
                data = unscramble(data, self.key)
            self.records[n] = (status, link, data)
            if status & 0x10:
                if status & ~0x55:
                    fail("records", f"{self.name} offset {at}", f"record {n}: deleted status {status:#04x}")
            elif status & 0x01 == 0 or status & ~0x45:
                fail("records", f"{self.name} offset {at}", f"record {n}: status {status:#04x}, expected 0x01 (+0x04 after a put)")
        live = [n for n, (s, _l, _d) in self.records.items() if not s & 0x10]
        for what, got, want, offset in [("first live record", self.first_live, min(live, default=0), 29),
                                        ("last live record", self.last_live, max(live, default=0), 25)]:
            if got != want:
                fail("records", f"{self.name} offset {offset}", f"{what} {got}, expected {want}")
        self.check_deleted_chain()

    def check_deleted_chain(self):
        seen, n = [], self.chain
        while n:
            if n in seen or n > self.slots:
                fail("deleted chain", f"{self.name} record {n}", f"chain {seen} runs to {n}")
                return
            status, link, _ = self.records[n]
            if not status & 0x10:
                fail("deleted chain", f"{self.name} record {n}", f"on the chain with status {status:#04x}")
            seen.append(n)
            n = link
        deleted = sorted(n for n, (s, _l, _d) in self.records.items() if s & 0x10)
        if sorted(seen) != deleted or len(seen) != self.deleted:
            fail("deleted chain", f"{self.name} offset 9",
                 f"count {self.deleted}, chain {seen}, deleted records {deleted}")

    def live(self):
        return {n: (link, data) for n, (s, link, data) in self.records.items() if not s & 0x10}


def packed_value(raw, where):
    """A 6-byte packed decimal of 2 places: sign in bit 0x80 of the first byte, 11 digits."""
    if raw[0] & 0x70:
        fail("records", where, f"packed cost {raw.hex()} has bits 0x70 of its first byte set")
    digits = [raw[0] & 0x0F] + [nibble for b in raw[1:] for nibble in (b >> 4, b & 0x0F)]
    if any(x > 9 for x in digits):
        fail("records", where, f"packed cost {raw.hex()} holds a nibble above 9")
    cents = int("".join(str(min(x, 9)) for x in digits))
    return -cents if raw[0] & 0x80 else cents


class MemoFile:
    def __init__(self, path, key):
        self.name = os.path.basename(path)
        self.raw = open(path, "rb").read()
        self.key = key
        self.owner = {}  # block -> what holds it
        if self.raw[:2] != b"M3" or len(self.raw) < 6:
            fail("memo", f"{self.name} offset 0", f"no 'M3' header: {self.raw[:2]!r}")
            self.blocks = 0
            return
        if (len(self.raw) - 6) % 256:
            fail("memo", f"{self.name} length", f"{len(self.raw)} is not 6 plus whole blocks")
        self.blocks = (len(self.raw) - 6) // 256

    def block(self, n):
        at = 6 + (n - 1) * 256
        return le(self.raw, at, 4), unscramble(self.raw[at + 4:at + 256], self.key)

    def chain(self, first, holder):
        """The blocks of a chain, each claimed once; None if the chain is broken."""
        blocks, n = [], first
        while n:
            if not 1 <= n <= self.blocks:
                fail("memo", f"{self.name} block {n}", f"{holder}: link to a block outside 1..{self.blocks}")
                return None
            if n in self.owner:
                fail("memo", f"{self.name} block {n}", f"{holder}: block already used by {self.owner[n]}")
                return None
            self.owner[n] = holder
            blocks.append(n)
            n = self.block(n)[0]
        return blocks

    def memo(self, first, holder):
        blocks = self.chain(first, holder)
        if not blocks:
            return ""
        body = b"".join(self.block(n)[1] for n in blocks[:-1])
        last = self.block(blocks[-1])[1]
        used = len(last.rstrip(b"\0"))
        where = f"{self.name} block {blocks[-1]}"
        if used == 0 or last[used - 1] == 0x20:
            fail("memo", where, f"{holder}: last block ends in blanks or holds no text")
        if b"\0" in body or b"\0" in last[:used]:
            fail("memo", where, f"{holder}: zero byte inside the text")
        if len(body) + used > 255:
            fail("memo", where, f"{holder}: {len(body) + used} characters, more than 255")
        return (body + last[:used]).decode("cp437")

    def check_free_chain(self):
        if self.blocks and self.chain(le(self.raw, 2, 4), "free chain") is not None:
            lost = [n for n in range(1, self.blocks + 1) if n not in self.owner]
            if lost:
                fail("memo", self.name, f"blocks {lost} are on no chain")


def key_value(data, components):
    value = b"".join(data[FIELD_AT[c][0]:FIELD_AT[c][0] + FIELD_AT[c][1]] for c in components)
    return value.translate(bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"))


def check_key_file(path, components, live, built):
    name = os.path.basename(path)
    raw = open(path, "rb").read()
    key_length = sum(FIELD_AT[c][1] for c in components)
    size = key_length + 4
    most = 499 // size
    if len(raw) < 1024 or len(raw) % 512:
        fail("key header", f"{name} length", f"{len(raw)} bytes is not whole 512-byte nodes")
        return
    root, entries, nodes, last_leaf = (le(raw, o, 4) for o in (0, 4, 8, 12))
    last_rec, first_rec, depth = le(raw, 16, 4), le(raw, 20, 4), le(raw, 33, 2)
    for offset, got, want, what in [(24, le(raw, 24, 4), 0, "reserved long"), (28, raw[28], 0x30, "key flags"),
                                    (29, raw[29], most, "max entries"), (30, raw[30], len(components), "components"),
                                    (31, le(raw, 31, 2), size, "entry size"),
                                    (8, nodes, len(raw) // 512 - 1, "nodes in use (file length)")]:
        if got != want:
            fail("key header", f"{name} offset {offset}", f"{what} {got}, expected {want}")
    if any(raw[35:512]):
        fail("key header", f"{name} offset 35", "header block not zero after byte 35")
    if not 1 <= root <= nodes:
        fail("key header", f"{name} offset 0", f"root {root} outside 1..{nodes}")
        return

    def node(n):
        at = n * 512
        b = raw[at:at + 512]
        count = b[0]
        items = [(le(b, 13 + i * size, 4), b[17 + i * size:13 + (i + 1) * size]) for i in range(count)]
        return count, le(b, 1, 4), le(b, 5, 4), le(b, 9, 4), items, b

    levels, used = [[root]], {root}
    leaf_entries = []

    def walk(n, level, parent):
        count, _nx, _pv, up, items, b = node(n)
        where = f"{name} node {n}"
        if up != parent:
            fail("key node", where, f"parent {up}, expected {parent}")
        if count > most or 13 + count * size > 512 or (count == 0 and not (n == root and entries == 0)):
            fail("key node", where, f"{count} entries (at most {most})")
            return None
        if any(b[13 + count * size:]):
            fail("key node", where, "bytes after the last entry are not zero")
        if level == depth - 1:
            leaf_entries.extend((value, number, n) for number, value in items)
            return items[-1][1] if items else None
        children = []
        for child, value in items:
            if not 1 <= child <= nodes or child in used:
                fail("key node", where, f"child {child} outside 1..{nodes} or reached twice")
                return None
            used.add(child)
            children.append(child)
            greatest = walk(child, level + 1, n)
            if greatest != value:
                fail("key node", where, f"separator for child {child} is {value!r}, child's greatest is {greatest!r}")
        while len(levels) <= level + 1:
            levels.append([])
        levels[level + 1].extend(children)
        return items[-1][1] if items else None

    walk(root, 0, 0)
    if len(levels) != depth:
        fail("key header", f"{name} offset 33", f"depth {depth}, the tree has {len(levels)} levels")
    for level, row in enumerate(levels):
        for i, n in enumerate(row):
            _c, nx, pv, _up, _items, _b = node(n)
            want_prev = row[i - 1] if i else 0
            want_next = row[i + 1] if i + 1 < len(row) else 0
            if (nx, pv) != (want_next, want_prev):
                fail("key node", f"{name} node {n}", f"level {level + 1} links next {nx} prev {pv}, expected {want_next} {want_prev}")
    if levels and levels[-1] and last_leaf != levels[-1][-1]:
        fail("key header", f"{name} offset 12", f"last leaf {last_leaf}, the rightmost leaf is {levels[-1][-1]}")
    for n in range(1, nodes + 1):
        if n not in used and any(raw[n * 512:(n + 1) * 512]):
            fail("key node", f"{name} node {n}", "node outside the tree is not zero-filled")
    got = [(value, number) for value, number, _n in leaf_entries]
    if got != sorted(set(got)):
        bad = next(i for i in range(1, len(got)) if got[i - 1] >= got[i])
        fail("key order", f"{name} node {leaf_entries[bad][2]}",
             f"entry {got[bad]!r} does not follow {got[bad - 1]!r}")
    want = sorted((key_value(data, components), n) for n, (_l, data) in live.items()
                  if key_value(data, components).strip(b" "))
    if got != want:
        missing = sorted(set(want) - set(got))[:3]
        extra = sorted(set(got) - set(want))[:3]
        fail("key entries", name, f"{len(got)} entries, {len(want)} expected; missing {missing}, not wanted {extra}")
    if entries != len(got):
        fail("key header", f"{name} offset 4", f"entries {entries}, the leaves hold {len(got)}")
    ends = (want[-1][1], want[0][1]) if want else (0, 0)
    if (last_rec, first_rec) != ends:
        fail("key header", f"{name} offset 16", f"last/first entry records {last_rec}/{first_rec}, expected {ends[0]}/{ends[1]}")
    if built:
        check_built_tree(name, levels, lambda n: node(n)[0], most)


def check_built_tree(name, levels, count, most):
    """A key written whole: nodes numbered from the root down level by level, each full but the last of its level."""
    order = [n for row in levels for n in row]
    if order != list(range(1, len(order) + 1)):
        fail("built key", name, f"nodes level by level are {order[:8]}..., expected 1, 2, 3, ...")
    for row in levels:
        short = [n for n in row[:-1] if count(n) != most]
        if short:
            fail("built key", f"{name} node {short[0]}", f"{count(short[0])} entries, a built node other than the last of its level holds {most}")


def equipment_declaration(memo_width=0):
    rec1 = 85 + 27 * 17 + (19 + 12) * 2 + (19 + 6) + (2 + 3)
    return dict(attr=0xEE, keys=3, fields=17, pictures=1, reclen=346, rec1=rec1, memo=255, memo_width=memo_width, prefix="ITM",
                descriptors=expected_descriptors("ITM", ITM_FIELDS, ITM_KEYS, ["D1"]))


def check_purchased(value, where):
    """The date text of picture @D1: blanks, or month (its first digit a blank when leading), day, two-digit year of the 1900s."""
    if value == " " * 8:
        return
    valid = value[0] in " 1" and value[1:].replace("/", "").isdigit() and value[2] + value[5] == "//"
    try:
        valid = valid and bool(datetime.date(1900 + int(value[6:8]), int(value[0:2]), int(value[3:5])))
    except ValueError:
        valid = False
    if not valid:
        fail("records", where, f"date {value!r} is not in the form of picture @D1")


def check_packed(dat, memo, chains):
    """A packed file: records 1..N with no deleted slot, memos re-chained into consecutive blocks in record order."""
    live = sorted(dat.live())
    if live != list(range(1, len(live) + 1)) or dat.deleted or dat.chain:
        fail("packed", dat.name, f"records {live[:5]}..., {dat.deleted} deleted, chain head {dat.chain}")
    if le(memo.raw, 2, 4) != 0:
        fail("packed", f"{memo.name} offset 2", f"free head {le(memo.raw, 2, 4)}, expected 0")
    blocks = [b for _n, chain in sorted(chains.items()) for b in chain]
    if blocks != list(range(1, memo.blocks + 1)):
        fail("packed", memo.name, f"memo blocks in record order are {blocks[:8]}..., expected 1..{memo.blocks}")


def decode_equipment(directory, key, packed, memo_width):
    dat = DataFile(os.path.join(directory, "LENSLG.DAT"), equipment_declaration(memo_width), key)
    if not dat.ok:
        return None
    live = dat.live()
    for number, (_name, components) in enumerate(ITM_KEYS, 1):
        check_key_file(os.path.join(directory, f"LENSLG.K{number:02d}"), components, live, packed)
    memo = MemoFile(os.path.join(directory, "LENSLG.MEM"), key)
    records, chains = {}, {}
    for n, (link, data) in sorted(live.items()):
        fields = {name: data[o:o + ln].decode("cp437") for name, _t, o, ln in ITM_FIELDS if name != "COST"}
        fields["COST"] = packed_value(data[110:116], f"LENSLG.DAT record {n} offset 110")
        check_purchased(fields["PURCHASED"], f"LENSLG.DAT record {n} offset 333")
        fields["NOTES"] = memo.memo(link, f"record {n}") if memo.blocks else ""
        chains[n] = [b for b, holder in memo.owner.items() if holder == f"record {n}"]
        records[n] = fields
    memo.check_free_chain()
    if packed:
        check_packed(dat, memo, chains)
    return records


def decode_control(directory):
    decl = dict(attr=0xA0, keys=0, fields=2, pictures=0, reclen=85, rec1=139, memo=0, memo_width=0, prefix="CON",
                descriptors=expected_descriptors("CON", CON_FIELDS, [], []))
    con = DataFile(os.path.join(directory, "CONTROL.DAT"), decl, 0)
    if not con.ok:
        return None
    live = con.live()
    if list(live) != [1] or con.slots != 1:
        fail("control", "CONTROL.DAT", f"live records {list(live)} of {con.slots} slots, expected record 1 only")
        return None
    data = live[1][1]
    return data[0:40].decode("cp437"), data[40:80].decode("cp437")


def money(cents):
    return f"{'-' if cents < 0 else ''}{abs(cents) // 100}.{abs(cents) % 100:02d}"


def compare_with_export(records, export):
    rows = {int(r["RECORD"]): r for r in export}
    if sorted(rows) != sorted(records):
        fail("export", "records", f"export has {sorted(set(rows) ^ set(records))[:5]} where the file differs")
    for n in sorted(set(rows) & set(records)):
        for field, want in rows[n].items():
            if field == "RECORD":
                continue
            got = records[n][field]
            got = money(got) if field == "COST" else got.strip(" ")
            if got != want:
                fail("export", f"LENSLG.DAT record {n} {field}", f"decoded {got!r}, export says {want!r}")


# ---------------------------------------------------------------- reports
CR, LF, FF = "\r", "\n", "\f"
DOUBLE, SINGLE = "\u2550", "\u2500"  # printed as code page 437 0xCD and 0xC4


def picture_amount(cents, width, currency, commas):
    """Right-aligned amount: optional floating '$', comma rule, two decimals; a negative amount's
    '-' just left of it, in place of the '$' when the text fills the width, else asterisks."""
    negative, cents = cents < 0, abs(cents)
    if cents >= 10 ** 9:
        return "*" * width
    whole = str(cents // 100)
    if commas == "all":
        whole = f"{cents // 100:,}"
    elif commas == "last" and len(whole) > 3:
        whole = whole[:-3] + "," + whole[-3:]
    text = currency + whole + f".{cents % 100:02d}"
    if negative:
        if len(text) < width:
            text = "-" + text
        elif currency:
            text = "-" + text[1:]
        else:
            return "*" * width
    return text.rjust(width)


def cost_picture(cents):
    return picture_amount(cents, 13, "$", "all")


def centred(value, width=40):
    value = value.strip(" ")
    left = (width - len(value) + 1) // 2
    return (" " * left + value).ljust(width)


def cols(width, *placed):
    """A line of `width` characters with each (column, text) laid in at its 1-based column."""
    line = [" "] * width
    for column, value in placed:
        line[column - 1:column - 1 + len(value)] = list(value)
    return "".join(line)


class Listing:
    """Pages of a report: header, body sections that never split, padding and footer."""

    def __init__(self, page_length, header, footer):
        self.page_length, self.header, self.footer = page_length, header, footer
        self.out, self.page, self.body = [], 0, 0
        self.new_page()

    def new_page(self):
        self.page += 1
        self.out.append(self.header(self.page))
        self.body = 0

    def end_page(self):
        pad = self.page_length - self.body if self.body <= self.page_length else 0
        self.out.append(CR + LF * pad + self.footer)
        self.body += pad + self.footer.count(LF)

    def print(self, section):
        lines = section.count(LF)
        if self.page_length < self.body + lines:
            if self.page_length >= self.body:
                self.end_page()
            self.new_page()
        self.out.append(section)
        self.body += lines

    def close(self):
        self.end_page()
        return "".join(self.out)


def title_block(owner, title, title_column, vendor_style=False):
    name, company = owner
    gap = LF + LF + CR if vendor_style else LF + CR
    return (cols(60, (21, centred(name))) + LF + CR + cols(60, (21, centred(company))) + gap
            + cols(title_column + len(title) - 1, (title_column, title)) + CR + LF + LF + LF + CR)


def in_key_order(rows, key):
    """The rows that have an entry in the key, in the key's order (value, then record number)."""
    return sorted((r for r in rows if key(r).strip(b" ")), key=lambda r: (key(r), r["n"]))


def dept_report(rows, owner, date):
    header = lambda page: (cols(79, (1, date), (70, "Page #"), (77, f"{page:3d}")) + LF + LF + LF + CR
                           + "Dept:       Make:  Model:           Description:                Cost:" + LF + CR
                           + DOUBLE * 79 + CR + LF + CR)
    main = Listing(52, header, CR + LF + LF + CR + FF + CR)
    rows = in_key_order(rows, lambda r: upper(r["DEPT"] + r["MAKE"]))
    dept_total = grand = 0

    def dept_footer(last):
        main.print(LF + CR + " " * 65 + SINGLE * 12 + LF + CR
                   + cols(77, (1, "Total Cost"), (12, last["DEPT"]), (66, picture_amount(dept_total, 12, "", "all")))
                   + CR + LF + CR)

    # Groups as the key orders them, letter case aside; a footer names its group as the group's
    # first record spells it.
    first = None
    for i, r in enumerate(rows):
        prev = rows[i - 1] if i else None
        if prev is None or upper(r["DEPT"]) != upper(prev["DEPT"]):
            if prev is not None:
                main.print(CR)
                dept_footer(first)
            dept_total = 0
            first = r
            main.print(r["DEPT"] + CR + LF + CR)
            main.print(cols(26, (12, r["MAKE"])) + CR + LF + CR)
        elif upper(r["MAKE"]) != upper(prev["MAKE"]):
            main.print(CR)
            main.print(cols(26, (12, r["MAKE"])) + CR + LF + CR)
        main.print(cols(77, (20, r["MODEL"]), (37, r["DISC"]), (65, cost_picture(r["COST"]))) + CR + LF + CR)
        dept_total += r["COST"]
        grand += r["COST"]
    main.print(CR)
    dept_footer(first)
    main.print(LF + LF + CR + " " * 65 + DOUBLE * 12 + LF + CR
               + cols(77, (1, "Grand Total All Equipment:"), (66, picture_amount(grand, 12, "", "all"))) + CR + LF + CR)
    return title_block(owner, "Photography Equipment Listed By Dept", 23) + main.close()


def make_report(rows, owner, date, printer2=False):
    """The make listing; the copy for the second printer rules off its total and ends its pages differently."""
    header = lambda page: (cols(78, (1, date), (69, "Page #"), (76, f"{page:3d}")) + LF + LF + LF + CR
                           + "Make:         Model:          Description:                   Cost:" + LF + CR
                           + DOUBLE * 79 + CR + LF + CR)
    main = Listing(52, header, CR + LF + CR + LF + CR + FF + CR if printer2 else CR + LF + LF + CR + FF + CR)
    rows = in_key_order(rows, lambda r: upper(r["MAKE"] + r["MODEL"]))
    grand = 0
    for i, r in enumerate(rows):
        new_make = not i or upper(r["MAKE"]) != upper(rows[i - 1]["MAKE"])
        if i and new_make:
            main.print(CR)
        if new_make:
            main.print(r["MAKE"] + CR + LF + CR)
        main.print(cols(75, (14, r["MODEL"]), (31, r["DISC"]), (63, cost_picture(r["COST"]))) + LF + CR
                   + cols(60, (14, "Serial Number:"), (31, r["SN"])) + CR + LF + CR)
        grand += r["COST"]
    main.print(CR)
    total = cols(74, (1, "Grand Total All Equipment Listed"), (63, picture_amount(grand, 12, "$", "last")))
    if printer2:
        main.print(" " * 64 + DOUBLE * 10 + LF + LF + CR + total + CR + LF + CR)
    else:
        main.print(LF + CR + " " * 64 + DOUBLE * 10 + LF + CR + total + CR + LF + CR)
    return title_block(owner, "Photography Equipment Listed By Make", 23) + main.close()


def vendor_report(rows, owner, date):
    header = lambda page: (cols(77, (1, date), (68, "Page #"), (75, f"{page:3d}")) + LF + LF + LF + CR
                           + DOUBLE * 79 + CR + LF + CR)
    main = Listing(53, header, CR + LF + LF + CR + FF + CR)
    rows = in_key_order(rows, lambda r: upper(r["VENDER"]))
    for i, r in enumerate(rows):
        new_vendor = not i or upper(r["VENDER"]) != upper(rows[i - 1]["VENDER"])
        if i and new_vendor:
            main.print(CR)
        if new_vendor:
            main.print(r["VENDER"] + CR + LF + CR)
        address = (r["ADDRESS1"].rstrip(" ") + "," + r["ADDRESS2"])[:50].ljust(50)
        city = (r["CITY"].rstrip(" ") + "," + r["STATE"].rstrip(" ") + "  " + r["ZIP"])[:60].ljust(60)
        main.print(r["CONTACT"] + LF + CR + address + LF + CR + city + LF + CR + r["PHONE"] + CR + LF + LF + LF + CR)
    main.print(CR)
    main.print(CR)
    return title_block(owner, "Photography Equipment Vendors", 27, vendor_style=True) + main.close()


def upper(value):
    return value.encode("cp437").translate(
        bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"))


def export_rows(export):
    """The export's records with every text field padded to its width, as the record buffer holds it."""
    rows = []
    for r in export:
        row = {name: r[name].ljust(length) for name, _t, _o, length in ITM_FIELDS if name != "COST"}
        whole, _, cents = r["COST"].lstrip("-").partition(".")
        row["COST"] = (-1 if r["COST"].startswith("-") else 1) * (int(whole) * 100 + int(cents.ljust(2, "0")))
        row["n"] = int(r["RECORD"])
        rows.append(row)
    return rows


def check_pages(name, got, title_lines, page_lines):
    """Every page padded to its full length and ejected by a form feed."""
    pages = got.split(b"\f\r")
    if pages[-1] != b"":
        fail(f"report {name}", "end of file", f"{len(pages[-1])} bytes after the last form feed")
    for number, page in enumerate(pages[:-1], 1):
        want = page_lines + (title_lines if number == 1 else 0)
        lines = page.count(b"\n")
        if lines != want or b"\f" in page:
            fail(f"report {name}", f"page {number}", f"{lines} lines before its form feed, expected {want}")


def compare_report(name, path, want, title_lines, page_lines):
    got = open(path, "rb").read()
    want = want.encode("cp437")
    check_pages(name, got, title_lines, page_lines)
    if got == want:
        return
    at = next((i for i in range(min(len(got), len(want))) if got[i] != want[i]), min(len(got), len(want)))
    line = want[:at].count(b"\n") + 1
    page = want[:at].count(b"\f") + 1
    fail(f"report {name}", f"{os.path.basename(path)} offset {at} (page {page}, line {line})",
         f"expected {want[max(0, at - 20):at + 40]!r}, printed {got[max(0, at - 20):at + 40]!r}"
         f" ({len(want)} bytes expected, {len(got)} printed)")


def find(directory, *names):
    for n in names:
        if os.path.exists(os.path.join(directory, n)):
            return os.path.join(directory, n)
    return None


def tree_shape(path):
    """The key file's tree as 'root:count / leaf:count leaf:count ...', level by level from the root."""
    raw = open(path, "rb").read()
    rows, level = [], [le(raw, 0, 4)]
    for _ in range(le(raw, 33, 2)):
        rows.append(" ".join(f"{n}:{raw[n * 512]}" for n in level))
        level = [le(raw, n * 512 + 13 + i * le(raw, 31, 2), 4) for n in level for i in range(raw[n * 512])]
    return f"nodes {le(raw, 8, 4)}: " + " / ".join(rows)


def memo_map(directory, key):
    """Each live record's memo blocks and the free chain, as '1:1,2 2:- free:3'."""
    dat = DataFile(os.path.join(directory, "LENSLG.DAT"), equipment_declaration(), key)
    memo = MemoFile(os.path.join(directory, "LENSLG.MEM"), key)
    chains = [f"{n}:{','.join(map(str, memo.chain(link, n) or [])) or '-'}" for n, (link, _d) in sorted(dat.live().items())]
    return " ".join(chains + [f"free:{','.join(map(str, memo.chain(le(memo.raw, 2, 4), 'free') or [])) or '-'}"])


def main(argv):
    if argv[1] == "tree":
        print(tree_shape(argv[2]))
        return 0
    if argv[1] == "memo":
        print(memo_map(argv[2], owner_key(argv[3], int(argv[4], 0))))
        return 0
    files_only = "--files-only" in argv or "--packed" in argv
    packed = "--packed" in argv
    options = [a for a in argv if a.startswith("--")]
    memo_width = int(next((a.split("=")[1] for a in options if a.startswith("--memo-width=")), "0"))
    argv = [a for a in argv if a not in options]
    directory, export_path, owner_id, constant = argv[1], argv[2], argv[3], int(argv[4], 0)
    with open(export_path, newline="", encoding="utf-8") as f:
        export = list(csv.DictReader(f))
    records = decode_equipment(directory, owner_key(owner_id, constant), packed, memo_width)
    if records is not None:
        compare_with_export(records, export)
    owner = None if files_only else decode_control(directory)
    today = datetime.date.today()
    date = f"{today:%B} {today.day}, {today.year}".ljust(21)
    rows = export_rows(export)
    if owner is not None:
        # Title lines, then header + body + footer lines of every page.
        for title, build, names, lines in [("by dept", dept_report, ("DEPT.TXT",), (5, 5 + 52 + 2)),
                                           ("by make", make_report, ("make.txt", "MAKE.TXT"), (5, 5 + 52 + 2)),
                                           ("by vendor", vendor_report, ("vendor.txt", "VENDOR.TXT"), (6, 4 + 53 + 2))]:
            path = find(directory, *names)
            if path is None:
                fail(f"report {title}", names[0], "the report file was not written")
            else:
                compare_report(title, path, build(rows, owner, date), *lines)
        # What the printers received: the department listing on the first,
        # the make listing on the second.
        for option, title, listing in [("--lpt1=", "by dept on lpt1", lambda: dept_report(rows, owner, date)),
                                       ("--lpt2=", "by make on lpt2", lambda: make_report(rows, owner, date, True))]:
            path = next((a[len(option):] for a in options if a.startswith(option)), None)
            if path is not None:
                compare_report(title, path, listing(), 5, 5 + 52 + 2)
    failed = 0
    for check, where, what in FAILURES:
        known = KNOWN.get(check)
        print(f"{'KNOWN FAULT' if known else 'MISMATCH'} [{check}] {where}: {what}" + (f" ({known})" if known else ""))
        failed += not known
    print(f"format audit: {len(FAILURES) - failed} known faults, {failed} mismatches, {len(records or {})} records")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
