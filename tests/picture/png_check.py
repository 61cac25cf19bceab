#!/usr/bin/env python3
"""Checks paletted PNGs with nothing but zlib: every chunk's CRC, the chunk
order, the palette's size and the indexes after unfiltering.
   png_check.py FILE.png INDEXES.raw COLOURS [FILE.png INDEXES.raw COLOURS...]
(exit 0 when all hold)"""
import struct
import sys
import zlib


def check(png_name, indexes_name, colours):
    png = open(png_name, 'rb').read()
    want = open(indexes_name, 'rb').read()
    colours = int(colours)
    assert png[:8] == b'\x89PNG\r\n\x1a\n', 'signature'
    at, types, idat, plte = 8, [], b'', b''
    while at < len(png):
        length, = struct.unpack('>I', png[at:at + 4])
        kind, data = png[at + 4:at + 8], png[at + 8:at + 8 + length]
        crc, = struct.unpack('>I', png[at + 8 + length:at + 12 + length])
        assert zlib.crc32(kind + data) == crc, 'CRC of %r' % kind
        types.append(kind)
        if kind == b'IHDR':
            width, height, depth, colour_type, _, _, interlace = struct.unpack('>IIBBBBB', data)
        elif kind == b'PLTE':
            plte = data
        elif kind == b'IDAT':
            idat += data
        at += 12 + length
    assert types[0] == b'IHDR' and types[1] == b'PLTE' and types[-1] == b'IEND', types
    assert set(types[2:-1]) == {b'IDAT'}, types
    assert colour_type == 3 and interlace == 0, 'not a plain paletted PNG'
    assert len(plte) == 3 * colours, 'palette of %d colours' % (len(plte) // 3)
    raw = zlib.decompress(idat)
    row_bytes = (width * depth + 7) // 8
    assert len(raw) == height * (row_bytes + 1), 'pixel bytes'
    step = max(1, depth // 8)  # bytes the filters look back
    got, previous = bytearray(), bytearray(row_bytes)
    for y in range(height):
        line = raw[y * (row_bytes + 1):(y + 1) * (row_bytes + 1)]
        row = bytearray(line[1:])
        for i in range(row_bytes):
            a = row[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            p = a + b - c
            predicted = {0: 0, 1: a, 2: b, 3: (a + b) // 2,
                         4: a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c)
                         else b if abs(p - b) <= abs(p - c) else c}[line[0]]
            row[i] = (row[i] + predicted) & 0xFF
        for x in range(width):
            bit = x * depth
            got.append(row[bit // 8] >> (8 - depth - bit % 8) & ((1 << depth) - 1))
        previous = row
    assert bytes(got) == want, 'indexes differ'


def main():
    arguments = sys.argv[1:]
    assert arguments and len(arguments) % 3 == 0, 'usage: FILE.png INDEXES.raw COLOURS...'
    for i in range(0, len(arguments), 3):
        try:
            check(*arguments[i:i + 3])
        except AssertionError as e:
            raise AssertionError('%s: %s' % (arguments[i], e))


if __name__ == '__main__':
    try:
        main()
    except AssertionError as e:
        print('png_check:', e, file=sys.stderr)
        sys.exit(1)
