#!/usr/bin/env python3
# Writes composed.txt: the tool bar faces that are put together from a few
# drawn parts (pages, folders, arrows, badges) rather than drawn pixel by pixel
# in faces.txt. build_faces.py reads both; run this one first after a change.
import os

CX, CY = 24, 20


class Face:
    def __init__(self):
        self.px = [['.'] * CX for _ in range(CY)]

    def put(self, x, y, c):
        if 0 <= x < CX and 0 <= y < CY:
            self.px[y][x] = c

    def fill(self, cells, colour, edge='K'):
        """Fills a set of cells; with an edge colour, outlines it by one pixel."""
        cells = set(cells)
        if edge:
            for (x, y) in cells:
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1)):
                    if (x + dx, y + dy) not in cells:
                        self.put(x + dx, y + dy, edge)
        for (x, y) in cells:
            self.put(x, y, colour)

    def sprite(self, x, y, rows):
        for j, row in enumerate(rows):
            for i, c in enumerate(row):
                if c != '_':
                    self.put(x + i, y + j, c)

    def rows(self):
        return [''.join(r) for r in self.px]


# Cell sets.
def rect(x, y, w, h):
    return {(x + i, y + j) for i in range(w) for j in range(h)}


def disc(cx, cy, r):
    return {(x, y) for x in range(cx - r, cx + r + 1) for y in range(cy - r, cy + r + 1)
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r}


def line(x0, y0, x1, y1):
    cells, n = set(), max(abs(x1 - x0), abs(y1 - y0), 1)
    for i in range(n + 1):
        cells.add((round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n)))
    return cells


def arrow(x, y, d, length, shaft=2):
    """A solid arrow whose tail is at (x, y), pointing d (l r u d)."""
    head = shaft + 2
    body = length - head
    cells = set()
    for i in range(length):
        half = (shaft // 2) if i < body else (length - i - 1)
        half = max(half, 0)
        for j in range(-half, half + (shaft % 2 if i < body else 1)):
            cells.add((i, j))
    out = set()
    for (i, j) in cells:
        out.add({'r': (x + i, y + j), 'l': (x - i, y + j), 'd': (x + j, y + i), 'u': (x + j, y - i)}[d])
    return out


# Glyphs of a small font, 3 x 5, and a few of 5 x 7.
FONT = {
    'A': ['_K_', 'K_K', 'KKK', 'K_K', 'K_K'], 'B': ['KK_', 'K_K', 'KK_', 'K_K', 'KK_'],
    'F': ['KKK', 'K__', 'KK_', 'K__', 'K__'], 'X': ['K_K', 'K_K', '_K_', 'K_K', 'K_K'],
    'Z': ['KKK', '__K', '_K_', 'K__', 'KKK'], 'S': ['_KK', 'K__', '_K_', '__K', 'KK_'],
    'L': ['K__', 'K__', 'K__', 'K__', 'KKK'], 'O': ['_K_', 'K_K', 'K_K', 'K_K', '_K_'],
    'G': ['_KK', 'K__', 'K_K', 'K_K', '_KK'], '0': ['KKK', 'K_K', 'K_K', 'K_K', 'KKK'],
    '1': ['_K_', 'KK_', '_K_', '_K_', 'KKK'], 'a': ['___', 'KK_', '_KK', 'K_K', 'KKK'],
    'b': ['K__', 'K__', 'KK_', 'K_K', 'KK_'],
}
BIG_EXCL = ['KK', 'KK', 'KK', 'KK', 'KK', '__', 'KK']
BOLD_Q = ['_KKKK_', 'KK__KK', 'KK__KK', '___KK_', '__KK__', '__KK__', '______', '__KK__', '__KK__']
BOLD_A = ['___KK___', '___KK___', '__KKKK__', '__K__K__', '_KK__KK_', '_KKKKKK_', 'KK____KK', 'KK____KK',
          'KK____KK']
BOLD_Z = ['KKKKKKK', 'KKKKKKK', '____KK_', '___KK__', '__KK___', '_KK____', 'KKKKKKK', 'KKKKKKK']
HASH = ['_K_K_', 'KKKKK', '_K_K_', 'KKKKK', '_K_K_']


def text(f, x, y, s, colour='K'):
    for ch in s:
        g = FONT[ch]
        f.sprite(x, y, [r.replace('K', colour) for r in g])
        x += 4


def glyph(f, x, y, g, colour='K'):
    f.sprite(x, y, [r.replace('K', colour) for r in g])


# Drawn parts.
def page(f, x, y, w=12, h=15, lines=True, ear=True):
    f.fill(rect(x, y, w, h), 'W')
    if ear:
        for (i, j) in ((w - 1, -1), (w, -1), (w, 0)):
            f.put(x + i, y + j, '.')
        for (i, j) in ((w - 2, -1), (w - 2, 0), (w - 2, 1), (w - 1, 1), (w - 1, 0), (w, 1)):
            f.put(x + i, y + j, 'K')
    if lines:
        for j in range(y + 2, y + h - 1, 2):
            f.fill(rect(x + 1, j, w - 3 - (j % 3), 1), 'K', None)


def folder(f, x, y, w=16, h=11, colour='y'):
    f.fill(rect(x, y, 6, 2), colour)
    f.fill(rect(x, y + 2, w, h), colour)
    f.fill(rect(x + 1, y + 3, w - 2, 1), 'W', None)


def envelope(f, x, y, w=16, h=10):
    f.fill(rect(x, y, w, h), 'W')
    half = w // 2
    for i in range(half):
        j = i * (h - 2) // half
        f.put(x + i, y + j, 'K')
        f.put(x + w - 1 - i, y + j, 'K')


def disk(f, x, y):
    f.fill(rect(x, y, 10, 10), 'B')
    f.fill(rect(x + 2, y, 6, 3), 'G', None)
    f.put(x + 5, y + 1, 'K')
    f.fill(rect(x + 1, y + 5, 8, 5), 'W', None)
    f.fill(rect(x + 2, y + 6, 5, 1), 'b', None)


def monitor(f, x, y, w=16, h=12, screen='B'):
    f.fill(rect(x, y, w, h), 'G')
    f.fill(rect(x + 2, y + 1, w - 4, h - 3), screen, None)
    for i in range(x + 2, x + w - 2):
        f.put(i, y + h - 2, 'G')
    f.fill(rect(x + w // 2 - 3, y + h + 1, 6, 1), 'G')


def window(f, x, y, w, h, caption='B'):
    f.fill(rect(x, y, w, h), 'W')
    f.fill(rect(x, y, w, 2), caption, None)
    for i in range(x, x + w):
        f.put(i, y + 2, 'K')


def person(f, x, y, colour='b'):
    f.fill(disc(x + 4, y + 2, 2), 'y')
    f.fill(rect(x, y + 7, 9, 5) - {(x, y + 7), (x + 8, y + 7)}, colour)


def magnifier(f, x, y):
    f.fill(disc(x + 4, y + 4, 3), 'C')
    f.put(x + 3, y + 3, 'W')
    f.put(x + 3, y + 2, 'W')
    f.fill(line(x + 8, y + 8, x + 11, y + 11) | line(x + 9, y + 8, x + 11, y + 10), 'Y')


def wrench(f, x, y):
    f.fill(line(x + 2, y + 8, x + 7, y + 3) | line(x + 2, y + 7, x + 6, y + 3), 'G')
    f.fill(rect(x + 6, y, 3, 3) - {(x + 7, y)}, 'G')


def check(f, x, y, colour='l'):
    f.fill(line(x, y + 3, x + 2, y + 5) | line(x + 2, y + 5, x + 7, y) | line(x + 1, y + 3, x + 2, y + 4)
           | line(x + 2, y + 4, x + 7, y - 1), colour)


def cross(f, x, y, n=7, colour='r'):
    c = line(x, y, x + n, y + n) | line(x + 1, y, x + n, y + n - 1) | line(x + n, y, x, y + n) | \
        line(x + n - 1, y, x, y + n - 1)
    f.fill(c, colour)


def plus(f, x, y, colour='l'):
    f.fill(rect(x + 2, y, 2, 6) | rect(x, y + 2, 6, 2), colour)


def minus(f, x, y, colour='r'):
    f.fill(rect(x, y + 2, 6, 2), colour)


def boxed(f, x, y, sign):
    f.fill(rect(x, y, 7, 7), 'W')
    f.fill(rect(x + 1, y + 3, 5, 1), 'K', None)
    if sign == '+':
        f.fill(rect(x + 3, y + 1, 1, 5), 'K', None)


def trash(f, x, y):
    f.fill(rect(x, y + 2, 10, 1), 'G')
    f.fill(rect(x + 3, y, 4, 1), 'G')
    f.fill(rect(x + 1, y + 4, 8, 10), 'G')
    for i in (x + 3, x + 5, x + 7):
        f.fill(rect(i, y + 6, 1, 6), 'K', None)


def cylinder(f, x, y, w=12, h=13, colour='c'):
    f.fill(rect(x, y + 1, w, h - 2) | rect(x + 1, y, w - 2, h), colour)
    for i in range(x + 1, x + w - 1):
        f.put(i, y + 2, 'K')
    f.put(x, y + 1, 'K')
    f.put(x + w - 1, y + 1, 'K')
    f.fill(rect(x + 2, y + 1, w - 4, 1), 'C', None)


def pin(f, x, y, colour='r'):
    f.fill(disc(x + 3, y + 2, 2), colour)
    f.fill(line(x + 3, y + 5, x + 3, y + 9), 'G', None)
    f.put(x + 2, y + 1, 'W')


def lock(f, x, y):
    f.fill(rect(x + 2, y, 5, 1) | rect(x + 1, y + 1, 1, 4) | rect(x + 7, y + 1, 1, 4), 'G')
    f.fill(rect(x, y + 5, 9, 6), 'y')
    f.fill(rect(x + 4, y + 7, 1, 2), 'K', None)


def ribbon(f, x, y, colour='r'):
    f.fill(rect(x, y, 5, 9) - {(x + 2, y + 8), (x + 2, y + 7)}, colour)


def clock(f, x, y, r=5):
    f.fill(disc(x + r, y + r, r), 'W')
    f.fill(line(x + r, y + r, x + r, y + 2) | line(x + r, y + r, x + r + 3, y + r), 'K', None)


def tree(f, x, y, roots_only=False):
    nodes = [(0, 0), (4, 4), (4, 8), (8, 12), (0, 12)] if not roots_only else [(0, 0), (0, 6), (0, 12)]
    if not roots_only:
        f.fill(line(x + 1, y + 3, x + 1, y + 11), 'K', None)
        f.fill(line(x + 2, y + 5, x + 3, y + 5) | line(x + 2, y + 13, x - 1, y + 13), 'K', None)
        f.fill(line(x + 5, y + 7, x + 5, y + 11) | line(x + 5, y + 13, x + 7, y + 13), 'K', None)
    for (i, j) in nodes:
        f.fill(rect(x + i, y + j, 3, 2), 'W')


def globe(f, x, y, r=6):
    f.fill(disc(x + r, y + r, r), 'b')
    f.fill(rect(x + r - 3, y + r - 3, 3, 3) | rect(x + r + 1, y + r + 1, 3, 2) | rect(x + r - 1, y + 2, 2, 1), 'l',
           None)
    f.fill(line(x + r, y + 1, x + r, y + 2 * r - 1), 'C', None)
    f.fill(line(x + 1, y + r, x + 2 * r - 1, y + r), 'C', None)


def phone(f, x, y):
    f.fill(rect(x, y + 4, 16, 9) - {(x, y + 4), (x + 15, y + 4)}, 'r')
    f.fill(rect(x + 1, y, 14, 3) | rect(x, y + 1, 3, 4) | rect(x + 13, y + 1, 3, 4), 'K', None)
    f.fill(disc(x + 8, y + 8, 2), 'W')
    f.put(x + 8, y + 8, 'K')


def newspaper(f, x, y, w=16, h=13):
    f.fill(rect(x, y, w, h), 'W')
    f.fill(rect(x + 1, y + 1, w - 2, 2), 'K', None)
    for j in range(y + 4, y + h - 1, 2):
        f.fill(rect(x + 1, j, w // 2 - 2, 1), 'G', None)
        f.fill(rect(x + w // 2 + 1, j, w // 2 - 2, 1), 'G', None)


def book(f, x, y, w=14, h=15, colour='R'):
    f.fill(rect(x, y, w, h), colour)
    f.fill(rect(x + 2, y + h - 2, w - 2, 1), 'W', None)
    f.fill(rect(x + 1, y, 1, h), 'K', None)


def sliders(f, x, y):
    """The settings badge: a small dialog with two sliders."""
    f.fill(rect(x, y, 9, 8), '.')
    for j, k in ((y + 2, 2), (y + 5, 5)):
        f.fill(rect(x + 1, j, 7, 1), 'G', None)
        f.fill(rect(x + k, j - 1, 2, 3), 'b', None)


def modem(f, x, y):
    f.fill(rect(x, y, 18, 6), 'G')
    for i in range(3):
        f.put(x + 3 + 3 * i, y + 3, 'l' if i != 1 else 'r')
    f.fill(rect(x + 12, y + 2, 4, 1), 'K', None)


def scroll(f, x, y, w=13, h=15):
    f.fill(rect(x, y + 1, w, h - 2), 'W')
    f.fill(rect(x - 1, y, w + 2, 2), 'Y')
    f.fill(rect(x - 1, y + h - 2, w + 2, 2), 'Y')
    for j in range(y + 4, y + h - 3, 2):
        f.fill(rect(x + 1 + (j % 4 == 0), j, w - 4, 1), 'K', None)


def play(f, x, y, colour='g'):
    f.fill({(x + i, y + j) for i in range(6) for j in range(i, 11 - i)}, colour)


def stack(f, x, y, n=3, w=11, h=12):
    for k in range(n - 1, -1, -1):
        f.fill(rect(x + 2 * k, y + 2 * (n - 1 - k), w, h), 'W')


def toolbarpic(f, x, y):
    f.fill(rect(x, y, 20, 8), '.')
    for i in range(3):
        f.fill(rect(x + 1 + 6 * i, y + 1, 5, 6), 'W')
        f.fill(rect(x + 2 + 6 * i, y + 2, 3, 3), ('b', 'r', 'l')[i], None)


FACES = {}


def face(n):
    def put(fn):
        f = Face()
        fn(f)
        FACES[n] = f
        return fn
    return put


@face(10)
def _(f):
    newspaper(f, 2, 2)
    glyph(f, 6, 7, ['K_K', 'K_K', 'K_K', 'KKK'], 'R')
    sliders(f, 14, 11)


@face(11)
def _(f):
    page(f, 2, 2, 11, 15)
    f.fill(arrow(11, 11, 'r', 11, 2), 'l')


@face(12)
def _(f):
    page(f, 11, 2, 11, 15)
    f.fill(arrow(1, 9, 'r', 12, 2), 'b')


@face(13)
def _(f):
    scroll(f, 5, 2)
    glyph(f, 13, 10, FONT['S'], 'R')


@face(14)
def _(f):
    f.fill(rect(1, 8, 14, 9), 'Y')
    for i in range(3):
        f.fill(rect(3 + i, 3 + 2 * i, 10, 4), 'W')
    magnifier(f, 11, 4)


@face(15)
def _(f):
    f.fill(rect(5, 3, 10, 5), 'W')
    f.fill(rect(2, 7, 16, 6), 'W')
    f.fill(rect(3, 9, 14, 1), 'G', None)
    f.put(14, 8, 'l')
    f.fill(rect(4, 14, 12, 2), 'W')
    sliders(f, 14, 11)


@face(16)
def _(f):
    book(f, 3, 2, 13, 16, 'g')
    clock(f, 11, 8, 5)


@face(17)
def _(f):
    f.fill(arrow(10, 16, 'u', 14, 3), 'b')
    f.fill(rect(2, 18, 20, 1), 'K', None)


@face(18)
def _(f):
    envelope(f, 4, 6, 16, 10)
    f.fill(arrow(3, 13, 'u', 11, 2), 'b')
    f.fill(arrow(20, 3, 'd', 11, 2), 'r')


@face(19)
def _(f):
    monitor(f, 3, 2, 18, 13, 'K')
    glyph(f, 6, 4, ['K__', '_K_', 'K__'], 'l')
    f.fill(rect(10, 6, 3, 1), 'l', None)


@face(20)
def _(f):
    c = {(x, y) for x in range(6, 18) for y in range(4, 16) if 25 <= (x - 12) ** 2 + (y - 10) ** 2 <= 40 and
         not (x < 12 and y > 10)}
    f.fill(c, 'b')
    f.fill(arrow(7, 9, 'd', 7, 1) | {(4, 12), (5, 12), (6, 12), (7, 12), (8, 12), (9, 12), (10, 12), (5, 13),
                                       (6, 13), (7, 13), (8, 13), (9, 13), (6, 14), (7, 14), (8, 14), (7, 15)}, 'b')


@face(21)
def _(f):
    f.fill(disc(7, 14, 3), 'r')
    f.fill(disc(16, 14, 3), 'r')
    f.fill({(7, 14)}, '.', None)
    f.fill({(16, 14)}, '.', None)
    f.fill(line(9, 12, 15, 2) | line(10, 12, 16, 2), 'G')
    f.fill(line(14, 12, 8, 2) | line(13, 12, 7, 2), 'G')


@face(22)
def _(f):
    page(f, 3, 2, 11, 13)
    page(f, 9, 6, 11, 13)


@face(23)
def _(f):
    f.fill(rect(3, 3, 13, 16), 'Y')
    f.fill(rect(6, 2, 7, 3), 'G')
    page(f, 10, 7, 11, 12)


@face(24)
def _(f):
    page(f, 3, 2, 12, 16)
    cross(f, 12, 9, 7)


@face(25)
def _(f):
    page(f, 7, 2, 14, 16, lines=False)
    for j in range(5, 17, 3):
        f.put(9, j, 'b')
        f.fill(rect(11, j, 7, 1), 'K', None)
    glyph(f, 1, 2, ['KK_KK', 'KK_KK', '_K__K', 'K__K_'], 'b')


@face(26)
def _(f):
    folder(f, 1, 8, 13, 10)
    page(f, 12, 2, 10, 14)
    f.fill(arrow(4, 5, "r", 9, 1), "l")


@face(27)
def _(f):
    envelope(f, 1, 6, 16, 11)
    f.fill(line(22, 1, 14, 9) | line(21, 1, 13, 9) | line(22, 2, 14, 10), 'y')
    f.put(12, 11, 'K')


@face(28)
def _(f):
    page(f, 3, 2, 14, 16, lines=False)
    text(f, 5, 6, 'FAX', 'B')
    f.fill(rect(5, 13, 9, 1), 'K', None)
    f.fill(rect(5, 15, 6, 1), 'K', None)


@face(29)
def _(f):
    book(f, 3, 2, 15, 16, 'B')
    text(f, 9, 7, 'A', 'W')
    f.fill(rect(18, 4, 2, 3), 'r', None)
    f.fill(rect(18, 9, 2, 3), 'l', None)


@face(30)
def _(f):
    glyph(f, 3, 5, BIG_EXCL, 'r')
    f.fill(arrow(8, 10, 'r', 13, 3), 'r')


@face(31)
def _(f):
    ribbon(f, 3, 4)
    f.fill(arrow(10, 10, 'r', 11, 3), 'b')


@face(32)
def _(f):
    ribbon(f, 16, 4)
    f.fill(arrow(13, 10, 'l', 11, 3), 'b')


@face(33)
def _(f):
    page(f, 2, 2, 13, 16)
    magnifier(f, 9, 5)


@face(34)
def _(f):
    cylinder(f, 6, 4, 12, 12)
    f.fill(arrow(0, 10, 'r', 6, 1), 'r')
    f.fill(arrow(23, 10, 'l', 6, 1), 'r')


@face(35)
def _(f):
    trash(f, 7, 4)
    page(f, 2, 1, 7, 8, lines=False)


@face(36)
def _(f):
    stack(f, 2, 2, 3, 12, 12)
    check(f, 10, 10)
    check(f, 14, 6)


@face(37)
def _(f):
    cylinder(f, 2, 3, 13, 14)
    check(f, 13, 9)


@face(39)
def _(f):
    globe(f, 2, 3)
    plus(f, 16, 2)


@face(40)
def _(f):
    newspaper(f, 2, 5, 14, 12)
    plus(f, 16, 2)


@face(41)
def _(f):
    sig = line(2, 16, 5, 11) | line(5, 11, 7, 16) | line(7, 16, 10, 12) | line(10, 12, 12, 16) | line(12, 16, 14, 14)
    f.fill(sig, 'B', None)
    f.fill(line(21, 1, 14, 10) | line(20, 1, 13, 10) | line(21, 2, 14, 11), 'b')
    f.put(12, 12, 'K')
    f.fill(rect(2, 18, 18, 1), 'G', None)


@face(42)
def _(f):
    page(f, 4, 2, 14, 16, lines=False)
    person(f, 6, 4, 'g')
    for j in (5, 8, 11):
        f.fill(rect(12, j, 4, 1), 'K', None)
    f.fill(rect(6, 16, 9, 1), 'K', None)


@face(43)
def _(f):
    folder(f, 2, 5, 15, 12)
    plus(f, 16, 1)


@face(44)
def _(f):
    trash(f, 3, 3)
    sliders(f, 14, 11)


@face(45)
def _(f):
    monitor(f, 2, 2, 16, 12, 'c')
    sliders(f, 14, 11)


@face(46)
def _(f):
    modem(f, 2, 6)
    sliders(f, 14, 11)


@face(47)
def _(f):
    monitor(f, 3, 2, 18, 14, 'W')
    f.fill(rect(6, 4, 12, 2), 'B', None)


@face(48)
def _(f):
    f.fill(rect(2, 3, 20, 14), 'W')
    for i, c in enumerate('rylbmC'):
        f.fill(rect(4 + (i % 3) * 6, 5 + (i // 3) * 6, 4, 4), c)


@face(49)
def _(f):
    glyph(f, 3, 4, BOLD_A, 'B')
    glyph(f, 12, 6, BOLD_A[2:], 'R')
    f.fill(rect(2, 15, 20, 1), 'K', None)


@face(50)
def _(f):
    f.fill(rect(2, 8, 14, 10), 'Y')
    f.fill(rect(2, 8, 14, 2), 'y', None)
    f.fill(arrow(9, 0, 'd', 8, 2), 'l')
    plus(f, 17, 10)


@face(51)
def _(f):
    folder(f, 1, 1, 9, 5)
    f.fill(line(3, 9, 3, 15) | line(4, 11, 8, 11) | line(4, 16, 8, 16), 'K', None)
    folder(f, 10, 7, 9, 4)
    folder(f, 10, 13, 9, 4)


@face(52)
def _(f):
    window(f, 1, 2, 22, 16)
    toolbarpic(f, 2, 6)


@face(53)
def _(f):
    window(f, 1, 2, 22, 16)
    f.fill(rect(2, 14, 20, 3), 'G', None)
    f.fill(rect(3, 15, 9, 1), 'K', None)
    f.fill(rect(14, 15, 7, 1), 'W', None)


@face(54)
def _(f):
    folder(f, 1, 3, 13, 11)
    trash(f, 12, 4)


@face(55)
def _(f):
    page(f, 2, 2, 14, 16, lines=False)
    for j in (5, 9, 13):
        f.fill(rect(4, j, 2, 2), 'B', None)
        f.fill(rect(7, j, 6, 1), 'K', None)
    disk(f, 13, 9)


@face(56)
def _(f):
    disk(f, 11, 8)
    f.fill(arrow(5, 1, 'd', 15, 3), 'r')


@face(57)
def _(f):
    disk(f, 11, 8)
    f.fill(arrow(5, 17, 'u', 15, 3), 'b')


@face(58)
def _(f):
    folder(f, 1, 4, 15, 12)
    check(f, 13, 8)


@face(59)
def _(f):
    tree(f, 3, 2)
    check(f, 13, 8)


@face(60)
def _(f):
    f.fill(rect(1, 4, 22, 5), 'W')
    f.fill(rect(8, 4, 1, 5) | rect(16, 4, 1, 5), 'K', None)
    f.fill(arrow(12, 14, 'r', 9, 1) | arrow(12, 14, 'l', 9, 1), 'K', None)


@face(61)
def _(f):
    tree(f, 6, 2)


@face(62)
def _(f):
    tree(f, 8, 2, roots_only=True)
    for j in (2, 8, 14):
        f.fill(rect(12, j, 6, 1), 'K', None)


@face(63)
def _(f):
    for j in (3, 8, 13):
        f.fill(rect(12, j, 10, 3), 'W')
    clock(f, 1, 5, 5)


@face(64)
def _(f):
    person(f, 2, 3, 'b')
    person(f, 12, 6, 'g')


@face(65)
def _(f):
    page(f, 2, 2, 13, 16)
    f.fill(rect(12, 8, 9, 9), 'W')
    glyph(f, 14, 10, HASH, 'R')


@face(66)
def _(f):
    page(f, 1, 1, 10, 12)
    folder(f, 8, 8, 14, 10)
    f.fill(arrow(6, 10, 'r', 8, 1), 'l')


@face(67)
def _(f):
    envelope(f, 3, 7, 18, 11)
    f.fill({(3 + i, 7 - min(i, 17 - i) // 2) for i in range(18)} | rect(5, 6, 14, 1), 'W')


@face(68)
def _(f):
    page(f, 3, 2, 15, 16)
    ribbon(f, 13, 1)


@face(69)
def _(f):
    page(f, 3, 4, 14, 14)
    pin(f, 13, 1, 'l')


@face(70)
def _(f):
    page(f, 3, 2, 13, 16)
    cross(f, 11, 9, 7)


@face(71)
def _(f):
    page(f, 10, 2, 12, 16)
    f.fill(arrow(12, 9, 'l', 11, 3), 'r')


@face(72)
def _(f):
    tree(f, 3, 2)
    f.fill({(x, y) for x in range(9, 22) for y in range(5, 18) if 16 <= (x - 15) ** 2 + (y - 11) ** 2 <= 36}
           | line(11, 7, 19, 15) | line(12, 7, 19, 14), 'r')


@face(73)
def _(f):
    page(f, 3, 2, 13, 16)
    f.fill(rect(14, 5, 7, 13), '.', None)
    glyph(f, 16, 6, BIG_EXCL, 'r')


@face(74)
def _(f):
    book(f, 2, 4, 12, 14, 'B')
    person(f, 11, 2, 'b')
    plus(f, 17, 13)


@face(75)
def _(f):
    person(f, 1, 3, 'b')
    page(f, 11, 2, 11, 16)


@face(76)
def _(f):
    for k in range(3):
        window(f, 2 + 4 * k, 2 + 4 * k, 12, 8)


@face(77)
def _(f):
    for (x, y) in ((1, 2), (12, 2), (1, 11), (12, 11)):
        window(f, x, y, 10, 7)


@face(78)
def _(f):
    window(f, 1, 1, 22, 11)
    for i in range(3):
        f.fill(rect(2 + 7 * i, 14, 5, 4), 'W')
        f.fill(rect(3 + 7 * i, 15, 3, 2), 'b', None)


@face(79)
def _(f):
    book(f, 4, 2, 15, 16, 'g')
    glyph(f, 8, 5, BOLD_Q, 'W')


@face(80)
def _(f):
    glyph(f, 3, 2, BOLD_Q, 'b')
    magnifier(f, 9, 6)


@face(81)
def _(f):
    envelope(f, 2, 3, 15, 10)
    lock(f, 13, 8)


@face(82)
def _(f):
    glyph(f, 3, 4, BOLD_Q, 'g')
    f.sprite(14, 7, ['K______', 'KK_____', 'KWK____', 'KWWK___', 'KWWWK__', 'KWWWWK_', 'KWWKKKK', 'KWK____',
                     'KK_____', 'K______'])


@face(83)
def _(f):
    f.fill(disc(12, 10, 8), 'b')
    f.fill(rect(11, 5, 2, 2) | rect(11, 8, 2, 7) | rect(10, 8, 1, 1) | rect(10, 14, 4, 1), 'W', None)


@face(84)
def _(f):
    c = {(x, y) for x in range(9, 21) for y in range(3, 15) if 16 <= (x - 14) ** 2 + (y - 9) ** 2 <= 36 and
         not (x < 14 and y > 9)} | rect(9, 13, 5, 2)
    f.fill(c, 'y')
    f.fill(arrow(10, 14, 'l', 8, 2), 'y')


@face(85)
def _(f):
    f.fill(arrow(19, 10, 'l', 15, 4), 'r')
    f.fill(rect(20, 4, 2, 13), 'K', None)


@face(86)
def _(f):
    f.fill(arrow(4, 10, 'r', 15, 4), 'r')
    f.fill(rect(2, 4, 2, 13), 'K', None)


@face(87)
def _(f):
    folder(f, 9, 5, 14, 11)
    f.fill(arrow(12, 12, 'l', 11, 3), 'b')


@face(88)
def _(f):
    folder(f, 1, 5, 14, 11)
    f.fill(arrow(11, 12, 'r', 11, 3), 'b')


@face(89)
def _(f):
    page(f, 4, 1, 15, 18, lines=False)
    for j in range(3, 17):
        if j % 2:
            f.put(7, j, 'r')
            f.put(15, j, 'r')
    for j in range(5, 16, 2):
        f.fill(rect(8, j, 7, 1), 'K', None)
    text(f, 17, 13, 'a', 'B')


@face(90)
def _(f):
    folder(f, 1, 8, 14, 10)
    f.fill(arrow(18, 18, 'u', 17, 3), 'b')


@face(91)
def _(f):
    folder(f, 1, 8, 14, 10)
    f.fill(arrow(18, 1, 'd', 17, 3), 'r')


@face(92)
def _(f):
    folder(f, 1, 4, 15, 12)
    cross(f, 13, 10, 7)


@face(93)
def _(f):
    disk(f, 2, 2)
    envelope(f, 8, 8, 15, 10)


@face(94)
def _(f):
    folder(f, 1, 2, 15, 14)
    for j in (8, 11, 14):
        f.fill(rect(3, j, 10, 1), 'K', None)
    envelope(f, 14, 11, 9, 7)


@face(95)
def _(f):
    globe(f, 1, 4)
    f.fill(rect(15, 1, 8, 11), '.', None)
    glyph(f, 16, 2, BOLD_Q, 'b')


@face(96)
def _(f):
    phone(f, 1, 3)
    sliders(f, 14, 11)


@face(97)
def _(f):
    page(f, 3, 2, 15, 16, lines=False)
    f.fill(rect(4, 3, 12, 4), 'c', None)
    for j in (4, 5):
        f.fill(rect(5, j, 8 - 2 * (j - 4), 1), 'W', None)
    for j in range(9, 17, 2):
        f.fill(rect(5, j, 10, 1), 'K', None)


@face(98)
def _(f):
    f.fill(rect(4, 3, 16, 14), 'W')
    f.fill(rect(8, 9, 8, 2), 'G', None)


@face(99)
def _(f):
    envelope(f, 5, 5, 17, 11)
    f.fill(arrow(1, 2, 'r', 8, 1), 'r')


@face(100)
def _(f):
    for x in range(3, 21):
        if x % 2:
            f.put(x, 3, 'K')
            f.put(x, 16, 'K')
    for y in range(3, 17):
        if y % 2:
            f.put(3, y, 'K')
            f.put(20, y, 'K')
    plus(f, 9, 7, 'y')


@face(101)
def _(f):
    page(f, 2, 2, 11, 16, lines=False)
    text(f, 3, 4, '01', 'B')
    text(f, 3, 11, '10', 'B')
    f.fill(arrow(12, 10, 'r', 6, 1), 'l')
    f.fill(rect(18, 5, 4, 11), 'y')


@face(102)
def _(f):
    folder(f, 1, 1, 13, 8)
    f.fill(rect(3, 12, 19, 7), 'W')
    text(f, 5, 13, 'ab', 'K')
    f.fill(rect(14, 13, 1, 5), 'K', None)


@face(103)
def _(f):
    folder(f, 1, 2, 12, 10)
    page(f, 14, 5, 8, 13)
    f.fill(arrow(7, 15, 'r', 7, 1), 'l')


@face(104)
def _(f):
    boxed(f, 2, 6, '+')
    folder(f, 11, 4, 11, 10)


@face(105)
def _(f):
    boxed(f, 3, 2, '+')
    boxed(f, 3, 11, '+')
    folder(f, 12, 1, 10, 6)
    folder(f, 12, 10, 10, 6)


@face(106)
def _(f):
    boxed(f, 2, 6, '-')
    folder(f, 11, 4, 11, 10)


@face(107)
def _(f):
    boxed(f, 3, 2, '-')
    boxed(f, 3, 11, '-')
    folder(f, 12, 1, 10, 6)
    folder(f, 12, 10, 10, 6)


@face(108)
def _(f):
    boxed(f, 2, 2, '+')
    boxed(f, 2, 11, '-')
    f.fill(line(16, 1, 12, 9) | line(12, 9, 17, 9) | line(17, 9, 13, 18) | line(17, 1, 13, 9) | line(18, 9, 14, 18),
           'y')


@face(109)
def _(f):
    monitor(f, 2, 2, 16, 12, 'K')
    glyph(f, 5, 4, ['K__', '_K_', 'K__'], 'l')
    sliders(f, 14, 11)


@face(110)
def _(f):
    f.fill(line(14, 1, 8, 10) | line(8, 10, 15, 10) | line(15, 10, 9, 18) | line(15, 1, 9, 9) | line(16, 10, 10, 18),
           'y')


@face(112)
def _(f):
    scroll(f, 3, 2)
    f.fill(rect(13, 7, 8, 12), '.', None)
    play(f, 15, 8)


@face(113)
def _(f):
    book(f, 3, 2, 13, 16, 'B')
    text(f, 6, 5, 'LOG', 'W')
    f.fill(disc(18, 14, 3), 'r')


@face(114)
def _(f):
    book(f, 2, 2, 12, 16, 'B')
    f.fill(rect(16, 5, 2, 11) | rect(20, 5, 2, 11), 'b')


@face(115)
def _(f):
    f.fill(rect(2, 3, 11, 14), 'W')
    glyph(f, 4, 6, BOLD_Z, 'B')
    f.fill(arrow(18, 18, 'u', 17, 3), 'b')


@face(116)
def _(f):
    f.fill(rect(2, 3, 11, 14), 'W')
    glyph(f, 4, 6, BOLD_Z, 'B')
    f.fill(arrow(18, 1, 'd', 17, 3), 'r')


@face(117)
def _(f):
    window(f, 1, 2, 15, 12)
    window(f, 6, 6, 15, 12)
    plus(f, 16, 1)


@face(118)
def _(f):
    f.fill(rect(1, 4, 22, 12), 'W')
    for i in range(1, 4):
        f.fill(rect(1 + (22 * i) // 4, 5, 1, 10), 'G', None)
    text(f, 3, 7, 'A', 'B')
    text(f, 9, 7, 'b', 'B')
    text(f, 14, 7, 'a', 'B')
    text(f, 19, 7, 'B', 'B')


@face(119)
def _(f):
    envelope(f, 2, 7, 16, 11)
    pin(f, 15, 1, 'r')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, 'composed.txt'), 'w') as out:
        out.write('# Written by compose_faces.py: do not edit.\n')
        for n in sorted(FACES):
            out.write(f'face {n}\n')
            for r in FACES[n].rows():
                out.write(r + '\n')


main()
