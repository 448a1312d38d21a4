#!/usr/bin/python3
"""Turns a terminal screen captured with SGR colours into a PNG.

    ansi_to_png.py CAPTURE.txt OUT.png [--columns 80] [--rows 25]

CAPTURE.txt is what `tmux capture-pane -p -e -N` prints: one line per row,
colours as SGR sequences (16 colours, 256 colours or 24-bit). The colours
are drawn in the VGA palette; frames, rules, shades and blocks are drawn as
shapes filling their cells so that lines join, the rest of the text in
DejaVu Sans Mono.
"""
import argparse
import re
import sys

from PIL import Image, ImageDraw, ImageFont

# The VGA palette in ANSI colour order (black, red, green, brown, blue,
# magenta, cyan, light grey, then the bright eight).
VGA = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FG = VGA[7]
DEFAULT_BG = VGA[0]
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
CELL_W, CELL_H, FONT_SIZE = 10, 20, 16
GAP = 2  # half the distance between the strokes of a double line

SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;:?]*[A-Za-ln-z]|[()][0-9A-Za-z])")


def colour_256(n):
    if n < 16:
        return VGA[n]
    if n < 232:
        n -= 16
        levels = [0, 95, 135, 175, 215, 255]
        return (levels[n // 36], levels[n // 6 % 6], levels[n % 6])
    grey = 8 + 10 * (n - 232)
    return (grey, grey, grey)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.reverse = DEFAULT_FG, DEFAULT_BG, False

    def apply(self, params):
        codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 7:
                self.reverse = True
            elif c == 27:
                self.reverse = False
            elif 30 <= c <= 37:
                self.fg = VGA[c - 30]
            elif 90 <= c <= 97:
                self.fg = VGA[c - 90 + 8]
            elif 40 <= c <= 47:
                self.bg = VGA[c - 40]
            elif 100 <= c <= 107:
                self.bg = VGA[c - 100 + 8]
            elif c == 39:
                self.fg = DEFAULT_FG
            elif c == 49:
                self.bg = DEFAULT_BG
            elif c in (38, 48) and i + 1 < len(codes):
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    colour, i = colour_256(codes[i + 2]), i + 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    colour, i = tuple(codes[i + 2:i + 5]), i + 4
                else:
                    colour = None
                if colour is not None:
                    if c == 38:
                        self.fg = colour
                    else:
                        self.bg = colour
            i += 1

    def colours(self):
        return (self.bg, self.fg) if self.reverse else (self.fg, self.bg)


def parse(lines, columns, rows):
    """The screen as rows of (character, foreground, background)."""
    pen = Pen()
    screen = []
    for line in lines[:rows]:
        line = OTHER_ESCAPE.sub("", line.rstrip("\n"))
        cells = []
        pos = 0
        # tmux carries the colours over from one row to the next.
        for match in SGR.finditer(line):
            cells += [(ch, *pen.colours()) for ch in line[pos:match.start()]]
            pen.apply(match.group(1))
            pos = match.end()
        cells += [(ch, *pen.colours()) for ch in line[pos:]]
        cells = cells[:columns]
        cells += [(" ", DEFAULT_FG, DEFAULT_BG)] * (columns - len(cells))
        screen.append(cells)
    blank = [(" ", DEFAULT_FG, DEFAULT_BG)] * columns
    return screen + [blank] * (rows - len(screen))


# Box drawing: for each character the weight of its arm towards
# (up, right, down, left): 0 none, 1 single, 2 double.
BOX = {}


def _box(chars, arms):
    for ch, a in zip(chars, arms):
        BOX[ch] = a


_box("─│┌┐└┘├┤┬┴┼",
     [(0, 1, 0, 1), (1, 0, 1, 0), (0, 1, 1, 0), (0, 0, 1, 1), (1, 1, 0, 0), (1, 0, 0, 1),
      (1, 1, 1, 0), (1, 0, 1, 1), (0, 1, 1, 1), (1, 1, 0, 1), (1, 1, 1, 1)])
_box("═║╔╗╚╝╠╣╦╩╬",
     [(0, 2, 0, 2), (2, 0, 2, 0), (0, 2, 2, 0), (0, 0, 2, 2), (2, 2, 0, 0), (2, 0, 0, 2),
      (2, 2, 2, 0), (2, 0, 2, 2), (0, 2, 2, 2), (2, 2, 0, 2), (2, 2, 2, 2)])
_box("╒╓╕╖╘╙╛╜╞╟╡╢╤╥╧╨╪╫",
     [(0, 2, 1, 0), (0, 1, 2, 0), (0, 0, 1, 2), (0, 0, 2, 1), (1, 2, 0, 0), (2, 1, 0, 0),
      (1, 0, 0, 2), (2, 0, 0, 1), (1, 2, 1, 0), (2, 1, 2, 0), (1, 0, 1, 2), (2, 0, 2, 1),
      (0, 2, 1, 2), (0, 1, 2, 1), (1, 2, 0, 2), (2, 1, 0, 1), (1, 2, 1, 2), (2, 1, 2, 1)])


def stroke_end(centre, towards, offset, side_arms):
    """Where a stroke of an arm stops near the cell's centre: at the centre
    with no crossing arm, else at the crossing line on its own side (an arm
    there) or at the far one (none there). `towards` is +1 for an arm going
    right or down, -1 for left or up; `side_arms` are the crossing arms on
    the negative and the positive side of the stroke."""
    weight = max(side_arms)
    if weight == 0:
        return centre
    gap = GAP if weight == 2 else 0
    same_side = offset != 0 and side_arms[0 if offset < 0 else 1] > 0
    return centre + towards * (gap if same_side else -gap)


def draw_box(draw, x, y, arms, fg):
    """Draws single and double lines from the cell's edges to its middle."""
    up, right, down, left = arms
    cx, cy = x + CELL_W // 2, y + CELL_H // 2
    x1, y1 = x + CELL_W - 1, y + CELL_H - 1
    for weight, edge, towards in ((up, y, -1), (down, y1, 1)):
        for offset in ((-GAP, GAP) if weight == 2 else (0,) if weight else ()):
            stop = stroke_end(cy, towards, offset, (left, right))
            draw.line([(cx + offset, edge), (cx + offset, stop)], fill=fg)
    for weight, edge, towards in ((left, x, -1), (right, x1, 1)):
        for offset in ((-GAP, GAP) if weight == 2 else (0,) if weight else ()):
            stop = stroke_end(cx, towards, offset, (up, down))
            draw.line([(edge, cy + offset), (stop, cy + offset)], fill=fg)


def draw_block(draw, x, y, ch, fg):
    """Draws blocks and shades; returns False for other characters."""
    x1, y1 = x + CELL_W - 1, y + CELL_H - 1
    halves = {"█": (x, y, x1, y1), "▀": (x, y, x1, y + CELL_H // 2 - 1),
              "▄": (x, y + CELL_H // 2, x1, y1), "▌": (x, y, x + CELL_W // 2 - 1, y1),
              "▐": (x + CELL_W // 2, y, x1, y1)}
    if ch in halves:
        draw.rectangle(halves[ch], fill=fg)
        return True
    shades = {"░": lambda i, j: i % 2 == 0 and j % 2 == 0,
              "▒": lambda i, j: (i + j) % 2 == 0,
              "▓": lambda i, j: not (i % 2 == 0 and j % 2 == 0)}
    if ch in shades:
        lit = shades[ch]
        for j in range(CELL_H):
            for i in range(CELL_W):
                if lit(i, j):
                    draw.point((x + i, y + j), fill=fg)
        return True
    return False


def render(screen, font):
    rows, columns = len(screen), len(screen[0])
    image = Image.new("RGB", (columns * CELL_W, rows * CELL_H), DEFAULT_BG)
    draw = ImageDraw.Draw(image)
    for r, cells in enumerate(screen):
        for c, (ch, fg, bg) in enumerate(cells):
            x, y = c * CELL_W, r * CELL_H
            draw.rectangle((x, y, x + CELL_W - 1, y + CELL_H - 1), fill=bg)
            if ch == " " or draw_block(draw, x, y, ch, fg):
                continue
            if ch in BOX:
                draw_box(draw, x, y, BOX[ch], fg)
            else:
                draw.text((x + CELL_W / 2, y + CELL_H / 2), ch, font=font, fill=fg, anchor="mm")
    return image


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("capture")
    parser.add_argument("png")
    parser.add_argument("--columns", type=int, default=80)
    parser.add_argument("--rows", type=int, default=25)
    args = parser.parse_args()
    with open(args.capture, encoding="utf-8", errors="replace") as f:
        screen = parse(f.readlines(), args.columns, args.rows)
    image = render(screen, ImageFont.truetype(FONT, FONT_SIZE))
    image.save(args.png, optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
