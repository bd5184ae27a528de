#!/usr/bin/env python3
"""Draws the pictures of wexa's toolbar, context menu, pointers and icon and
writes them as XPM files (text, so that they diff well) into resources/img.

Run once after changing a picture:  python3 tools/art/make_art.py
The output is committed; the build only reads the XPM files.
"""
import math
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "img")

# The 16 colours of the toolbar pictures (one character each).
PALETTE16 = {
    "k": "#000000", "w": "#FFFFFF", "g": "#CCCCCC", "d": "#808080",
    "r": "#FF0000", "R": "#800000", "y": "#FFFF00", "Y": "#808000",
    "b": "#0000FF", "B": "#000080", "c": "#00FFFF", "C": "#008080",
    "n": "#00FF00", "N": "#008000", "m": "#FF00FF", "M": "#800080",
}


class Canvas:
    """A grid of colour keys, row 0 at the top."""

    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.set(x, y0, c)
            self.set(x, y1, c)
        for y in range(y0, y1 + 1):
            self.set(x0, y, c)
            self.set(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i / n
            y = y0 + (y1 - y0) * i / n
            for dx in range(width):
                for dy in range(width):
                    self.set(int(round(x)) + dx - width // 2, int(round(y)) + dy - width // 2, c)

    def disc(self, cx, cy, r, c):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, c)

    def ring(self, cx, cy, r, c, width=1):
        for y in range(self.h):
            for x in range(self.w):
                d = math.hypot(x - cx, y - cy)
                if r - width < d <= r:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if ya == yb:
                    continue
                if min(ya, yb) <= y + 0.5 < max(ya, yb):
                    xs.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.floor(xs[i + 1] - 0.5)) + 1):
                    self.set(x, y, c)

    def outline(self, pts, c):
        for i in range(len(pts)):
            (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
            self.line(xa, ya, xb, yb, c)

    def stamp(self, x0, y0, rows, keys):
        """Copies an ASCII picture; characters not in keys are left alone."""
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch in keys:
                    self.set(x0 + dx, y0 + dy, keys[ch])


def write_xpm(name, canvas, palette, hot=None):
    """palette: key -> colour; keys of one character or two."""
    used = sorted({c for row in canvas.px for c in row})
    for k in used:
        if k not in palette:
            raise SystemExit("%s: colour key %r has no colour" % (name, k))
    keys = sorted(palette) if len(palette) <= 16 else used
    cpp = max(len(k) for k in keys)
    ident = name.replace(".", "_").replace("-", "_")
    header = "%d %d %d %d" % (canvas.w, canvas.h, len(keys), cpp)
    if hot:
        header += " %d %d" % hot
    lines = ["/* XPM */", "static char * %s_xpm[] = {" % ident, '"%s",' % header]
    for k in keys:
        lines.append('"%s c %s",' % (k.ljust(cpp), palette[k]))
    rows = ['"%s"' % "".join(c.ljust(cpp) for c in row) for row in canvas.px]
    lines.append(",\n".join(rows) + "};")
    with open(os.path.join(OUT, name + ".xpm"), "w") as f:
        f.write("\n".join(lines) + "\n")


def page(cv, x0, y0, x1, y1, fold=6):
    """A white page with a black outline and a folded top right corner."""
    cv.polygon([(x0, y0), (x1 - fold, y0), (x1 + 1, y0 + fold + 1), (x1 + 1, y1 + 1), (x0, y1 + 1)], "w")
    cv.outline([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], "k")
    cv.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold + 1), (x1 + 1, y0 + fold + 1)], "g")
    cv.outline([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], "k")


def text_lines(cv, x0, x1, ys, c="d"):
    for y in ys:
        cv.line(x0, y, x1, y, c)


def draw_new():
    cv = Canvas(32, 32, "g")
    page(cv, 7, 3, 24, 28)
    # A small yellow star: something new.
    cv.stamp(2, 1, ["  y  ", " yyy ", "yyyyy", " yyy ", " y y "], {"y": "y"})
    return cv


def draw_open():
    cv = Canvas(32, 32, "g")
    # The back of the folder with its tab.
    cv.polygon([(3, 8), (10, 8), (12, 10), (24, 10), (24, 26), (3, 26)], "Y")
    cv.outline([(3, 8), (10, 8), (12, 10), (24, 10), (24, 26), (3, 26)], "k")
    # A page sticking out.
    cv.rect(8, 5, 20, 16, "w")
    cv.frame(8, 5, 20, 16, "k")
    text_lines(cv, 10, 18, [8, 10, 12])
    # The front flap, tilted open.
    cv.polygon([(7, 15), (29, 15), (24, 26), (3, 26)], "y")
    cv.outline([(7, 15), (29, 15), (24, 26), (3, 26)], "k")
    return cv


def draw_save():
    cv = Canvas(32, 32, "g")
    cv.polygon([(4, 3), (25, 3), (28, 6), (28, 28), (4, 28)], "B")
    cv.outline([(4, 3), (25, 3), (28, 6), (28, 28), (4, 28)], "k")
    # The metal shutter with its window.
    cv.rect(9, 3, 22, 11, "d")
    cv.frame(9, 3, 22, 11, "k")
    cv.rect(17, 5, 19, 9, "B")
    # The label.
    cv.rect(8, 16, 24, 27, "w")
    cv.frame(8, 16, 24, 27, "k")
    text_lines(cv, 10, 22, [19, 22, 25], "b")
    return cv


def draw_cut():
    cv = Canvas(32, 32, "g")
    # Blades, crossing above the pivot.
    cv.line(11, 20, 22, 2, "d", 2)
    cv.line(20, 20, 9, 2, "d", 2)
    cv.line(12, 20, 22, 3, "k")
    cv.line(19, 20, 9, 3, "k")
    cv.set(15, 12, "k")
    cv.set(16, 12, "k")
    # Handles: two red rings.
    cv.ring(9, 24, 5, "r", 2)
    cv.ring(22, 24, 5, "r", 2)
    cv.ring(9, 24, 6, "k", 1)
    cv.ring(22, 24, 6, "k", 1)
    return cv


def draw_copy():
    cv = Canvas(32, 32, "g")
    page(cv, 3, 2, 18, 22, 5)
    text_lines(cv, 5, 12, [9, 12, 15, 18])
    page(cv, 12, 9, 27, 29, 5)
    text_lines(cv, 14, 25, [17, 20, 23, 26])
    return cv


def draw_paste():
    cv = Canvas(32, 32, "g")
    # The board.
    cv.rect(5, 5, 25, 29, "Y")
    cv.frame(5, 5, 25, 29, "k")
    # The clip at the top.
    cv.rect(11, 2, 19, 7, "d")
    cv.frame(11, 2, 19, 7, "k")
    cv.rect(13, 1, 17, 3, "d")
    cv.frame(13, 1, 17, 3, "k")
    # A page on the board.
    page(cv, 13, 12, 28, 30, 5)
    text_lines(cv, 15, 25, [19, 22, 25, 28])
    return cv


def draw_delete():
    cv = Canvas(32, 32, "g")
    cv.line(6, 6, 25, 25, "R", 6)
    cv.line(25, 6, 6, 25, "R", 6)
    cv.line(6, 6, 25, 25, "r", 4)
    cv.line(25, 6, 6, 25, "r", 4)
    return cv


def draw_find():
    cv = Canvas(32, 32, "g")
    # Handle, then the lens over it.
    cv.line(19, 19, 28, 28, "k", 4)
    cv.line(19, 19, 27, 27, "Y", 2)
    cv.disc(12, 12, 9, "k")
    cv.disc(12, 12, 7, "c")
    cv.set(9, 8, "w")
    cv.set(8, 9, "w")
    cv.set(10, 7, "w")
    cv.set(8, 10, "w")
    return cv


def draw_print():
    cv = Canvas(32, 32, "g")
    # Paper going in at the top.
    cv.rect(9, 2, 22, 12, "w")
    cv.frame(9, 2, 22, 12, "k")
    text_lines(cv, 11, 20, [5, 7, 9])
    # The printer's body.
    cv.rect(3, 12, 28, 24, "d")
    cv.frame(3, 12, 28, 24, "k")
    cv.rect(5, 14, 26, 15, "g")
    cv.set(25, 18, "n")
    cv.set(24, 18, "n")
    # The printed page coming out at the front.
    cv.rect(8, 20, 23, 29, "w")
    cv.frame(8, 20, 23, 29, "k")
    text_lines(cv, 10, 21, [23, 25, 27], "k")
    return cv


def draw_about():
    cv = Canvas(32, 32, "g")
    cv.disc(15.5, 15.5, 13, "k")
    cv.disc(15.5, 15.5, 12, "b")
    cv.rect(14, 7, 17, 10, "w")       # the dot
    cv.rect(14, 13, 17, 24, "w")      # the stem
    cv.rect(12, 13, 13, 14, "w")      # serif
    cv.rect(12, 23, 19, 24, "w")      # foot
    return cv


def draw_togglemenu():
    """110 x 20, 256 colours: a title bar above a row of toolbar buttons."""
    w, h = 110, 20
    pal = {}
    cv = Canvas(w, h, "g0")
    pal["g0"] = "#CCCCCC"
    pal["k0"] = "#000000"
    pal["w0"] = "#FFFFFF"
    pal["d0"] = "#808080"
    # Title bar: a blue gradient from left to right, one colour a column.
    for x in range(1, w - 1):
        t = x / (w - 1)
        r = int(0x00 + t * 0x60)
        g = int(0x00 + t * 0x90)
        b = int(0x80 + t * 0x7F)
        key = "%c%c" % (chr(ord("A") + x // 26 % 26), chr(ord("a") + x % 26))
        pal[key] = "#%02X%02X%02X" % (r, g, b)
        for y in range(1, 8):
            cv.set(x, y, key)
    cv.frame(0, 0, w - 1, 8, "k0")
    # The title text, as white strokes, and the window buttons at the right.
    for x0 in (14, 20, 26, 32, 38):
        cv.rect(x0, 3, x0 + 3, 5, "w0")
    for x0 in (w - 28, w - 19, w - 10):
        cv.rect(x0, 2, x0 + 6, 6, "g0")
        cv.frame(x0, 2, x0 + 6, 6, "k0")
    cv.rect(3, 2, 9, 6, "g0")  # system menu
    cv.frame(3, 2, 9, 6, "k0")
    # A row of toolbar buttons, each with a coloured picture.
    colours = ["#FFFFFF", "#FFFF00", "#000080", "#FF0000", "#00FFFF", "#808000", "#FF0000", "#008080", "#808080"]
    for i, col in enumerate(colours):
        x0 = 2 + i * 12
        key = "p%d" % i
        pal[key] = col
        cv.rect(x0, 10, x0 + 10, 18, "g0")
        cv.line(x0, 10, x0 + 10, 10, "w0")
        cv.line(x0, 10, x0, 18, "w0")
        cv.line(x0, 18, x0 + 10, 18, "d0")
        cv.line(x0 + 10, 10, x0 + 10, 18, "d0")
        cv.rect(x0 + 3, 12, x0 + 7, 16, key)
        cv.frame(x0 + 3, 12, x0 + 7, 16, "k0")
    cv.line(0, 19, w - 1, 19, "d0")
    return cv, pal


POINTER_PALETTE = {".": "None", "k": "#000000", "w": "#FFFFFF", "g": "#CCCCCC", "y": "#FFFF00"}

ARROW = [
    "k",
    "kk",
    "kwk",
    "kwwk",
    "kwwwk",
    "kwwwwk",
    "kwwwwwk",
    "kwwwwwwk",
    "kwwwwwwwk",
    "kwwwwwwwwk",
    "kwwwwwkkkkk",
    "kwwkwwk",
    "kwk kwwk",
    "kk  kwwk",
    "k    kwwk",
    "     kwwk",
    "      kk",
]

HAND = [
    "    kk",
    "   kwwk",
    "   kwwk",
    "   kwwk",
    "   kwwk",
    "   kwwkkk",
    "   kwwkwwkkk",
    "   kwwkwwkwwkk",
    "kkkkwwkwwkwwkwk",
    "kwwkwwwwwwwwkwwk",
    "kwwkwwwwwwwwwwwk",
    " kwwwwwwwwwwwwwk",
    "  kwwwwwwwwwwwwk",
    "  kwwwwwwwwwwwk",
    "   kwwwwwwwwwwk",
    "   kwwwwwwwwwk",
    "    kwwwwwwwwk",
    "    kwwwwwwwwk",
    "    kkkkkkkkkk",
]


def draw_drop_pointer():
    """An arrow with a small page at its lower right: a file over the editor."""
    cv = Canvas(32, 32, ".")
    cv.stamp(0, 0, ARROW, {"k": "k", "w": "w"})
    # The page.
    x0, y0, x1, y1, fold = 14, 14, 27, 30, 4
    cv.polygon([(x0, y0), (x1 - fold, y0), (x1 + 1, y0 + fold + 1), (x1 + 1, y1 + 1), (x0, y1 + 1)], "w")
    cv.outline([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], "k")
    cv.outline([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], "k")
    for y in (20, 23, 26):
        cv.line(x0 + 3, y, x1 - 3, y, "g")
    return cv, (0, 0)


def draw_hand_pointer():
    cv = Canvas(32, 32, ".")
    cv.stamp(6, 2, HAND, {"k": "k", "w": "w"})
    return cv, (6 + 4, 2)  # the fingertip


def draw_icon():
    """The program's icon: a page of text with a yellow pencil."""
    cv = Canvas(32, 32, ".")
    page(cv, 4, 1, 24, 30, 6)
    text_lines(cv, 7, 16, [6, 9])
    text_lines(cv, 7, 21, [12, 15, 18, 21, 24, 27], "B")
    cv.line(27, 8, 15, 26, "k", 4)
    cv.line(27, 8, 16, 25, "y", 2)
    cv.set(14, 27, "k")
    cv.set(15, 27, "k")
    cv.set(14, 28, "k")
    return cv


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, fn in [("new", draw_new), ("open", draw_open), ("save", draw_save), ("cut", draw_cut),
                     ("copy", draw_copy), ("paste", draw_paste), ("delete", draw_delete),
                     ("find", draw_find), ("print", draw_print), ("about", draw_about)]:
        write_xpm(name, fn(), PALETTE16)
    cv, pal = draw_togglemenu()
    write_xpm("togglemenu", cv, pal)
    cv, hot = draw_drop_pointer()
    write_xpm("drop", cv, POINTER_PALETTE, hot)
    cv, hot = draw_hand_pointer()
    write_xpm("hand", cv, POINTER_PALETTE, hot)
    write_xpm("wexa", draw_icon(), dict(PALETTE16, **{".": "None"}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
