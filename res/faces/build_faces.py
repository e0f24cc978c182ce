#!/usr/bin/env python3
# Writes the tool bar face strips toolfaces0.bmp .. toolfaces11.bmp (4 bits a
# pixel, the 16-colour palette) from faces.txt (drawn by hand) and composed.txt
# (written by compose_faces.py), and divider.cur from divider.txt. Run it after
# changing any of them.
import os
import struct
import sys

PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
           (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
           (0, 255, 255), (255, 255, 255)]
CODES = {'K': 0, 'R': 1, 'g': 2, 'Y': 3, 'B': 4, 'M': 5, 'c': 6, '.': 7, 'G': 8, 'r': 9, 'l': 10, 'y': 11,
         'b': 12, 'm': 13, 'C': 14, 'W': 15}
CX, CY, PER_STRIP, STRIPS = 24, 20, 10, 12


def read_faces(path):
    faces, current = {}, None
    for n, line in enumerate(open(path), 1):
        line = line.rstrip('\n')
        if line.startswith('#') or (not line and current is None):
            continue
        if line.startswith('face '):
            current = int(line.split()[1])
            faces[current] = []
            continue
        if current is None:
            continue
        if len(line) != CX or any(c not in CODES for c in line):
            sys.exit(f'{path}({n}): a row is {CX} palette letters')
        faces[current].append([CODES[c] for c in line])
    for face, rows in faces.items():
        if len(rows) != CY:
            sys.exit(f'face {face}: {len(rows)} rows, not {CY}')
    return faces


def write_strip(path, cells):
    width = CX * PER_STRIP
    stride = (width // 2 + 3) & ~3
    bits = bytearray()
    for y in reversed(range(CY)):
        row = [cells[x // CX][y][x % CX] for x in range(width)]
        packed = bytes((row[i] << 4) | row[i + 1] for i in range(0, width, 2))
        bits += packed + b'\0' * (stride - len(packed))
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, width, CY, 1, 4, 0, len(bits), 0, 0, 16, 0)
    offset = 14 + len(header) + len(colours)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(bits), 0, 0, offset) + header + colours + bits)


def write_cursor(src, path, hot):
    rows = [l.rstrip('\n') for l in open(src) if not l.startswith('#')]
    rows = [r for r in rows if r]
    if len(rows) != 32 or any(len(r) != 32 or set(r) - set('KW.') for r in rows):
        sys.exit(f'{src}: 32 rows of 32 of K, W and .')

    def plane(bit):
        out = bytearray()
        for r in reversed(rows):
            v = 0
            for c in r:
                v = (v << 1) | bit(c)
            out += v.to_bytes(4, 'big')
        return bytes(out)

    xor = plane(lambda c: 1 if c == 'W' else 0)
    mask = plane(lambda c: 1 if c == '.' else 0)
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    colours = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = header + colours + xor + mask
    entry = struct.pack('<BBBBHHII', 32, 32, 2, 0, hot[0], hot[1], len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(struct.pack('<HHH', 0, 2, 1) + entry + image)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    faces = read_faces(os.path.join(here, 'faces.txt'))
    composed = read_faces(os.path.join(here, 'composed.txt'))
    both = sorted(set(faces) & set(composed))
    if both:
        sys.exit(f'faces {both} are both drawn and composed')
    faces.update(composed)
    missing = [n for n in range(STRIPS * PER_STRIP) if n not in faces]
    if missing:
        print(f'faces left plain grey: {missing}')
    blank = [[CODES['.']] * CX for _ in range(CY)]
    for s in range(STRIPS):
        cells = [faces.get(s * PER_STRIP + i, blank) for i in range(PER_STRIP)]
        write_strip(os.path.join(here, f'toolfaces{s}.bmp'), cells)
    write_cursor(os.path.join(here, 'divider.txt'), os.path.join(here, 'divider.cur'), (15, 14))


main()
