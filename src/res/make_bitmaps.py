#!/usr/bin/env python3
"""Draws the application's bitmaps and writes them as PNG files beside this script.

Run it after changing a design; its output is committed, so the build needs no Python.
Only the standard library is used (PNG written through zlib).
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self, w, h, fill=(0, 0, 0, 255)):
        self.w, self.h = w, h
        self.px = [list(fill) for _ in range(w * h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            if len(c) == 3:
                c = (*c, 255)
            self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, w, h, c):
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                self.set(x, y, c)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def outline(self, x0, y0, w, h, c):
        self.hline(x0, x0 + w - 1, y0, c)
        self.hline(x0, x0 + w - 1, y0 + h - 1, c)
        self.vline(x0, y0, y0 + h - 1, c)
        self.vline(x0 + w - 1, y0, y0 + h - 1, c)

    def save(self, name):
        raw = b"".join(
            b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
            for y in range(self.h))

        def chunk(tag, data):
            body = tag + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 9))
               + chunk(b"IEND", b""))
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


# Red studio LEDs: a lit element and the faint glow of an unlit one.
LIT = (255, 48, 32)
LIT_CORE = (255, 150, 120)
UNLIT = (46, 8, 6)

# 5 x 7 dot-matrix font, codes 32..126: five columns each, bit 0 the top row.
FONT5X7 = [
    "0000000000", "00005f0000", "0007000700", "147f147f14", "242a7f2a12",
    "2313086462", "3649552250", "0005030000", "001c224100", "0041221c00",
    "082a1c2a08", "08083e0808", "0050300000", "0808080808", "0060600000",
    "2010080402", "3e5149453e", "00427f4000", "4261514946", "2141454b31",
    "1814127f10", "2745454539", "3c4a494930", "0171090503", "3649494936",
    "064949291e", "0036360000", "0056360000", "0814224100", "1414141414",
    "0041221408", "0201510906", "324979413e", "7e1111117e", "7f49494936",
    "3e41414122", "7f4141221c", "7f49494941", "7f09090101", "3e41415132",
    "7f0808087f", "00417f4100", "2040413f01", "7f08142241", "7f40404040",
    "7f0204027f", "7f0408107f", "3e4141413e", "7f09090906", "3e4151215e",
    "7f09192946", "4649494931", "01017f0101", "3f4040403f", "1f2040201f",
    "7f2018207f", "6314081463", "0304780403", "6151494543", "007f414100",
    "0204081020", "0041417f00", "0402010204", "4040404040", "0001020400",
    "2054545478", "7f48444438", "3844444420", "384444487f", "3854545418",
    "087e090102", "081454543c", "7f08040478", "00447d4000", "2040443d00",
    "007f102844", "00417f4000", "7c04180478", "7c08040478", "3844444438",
    "7c14141408", "081414187c", "7c08040408", "4854545420", "043f444020",
    "3c4040207c", "1c2040201c", "3c4030403c", "4428102844", "0c5050503c",
    "4464544c44", "0008364100", "00007f0000", "0041360800", "0201020402",
]


def led5x7():
    cell_w, cell_h, codes = 16, 20, 128
    c = Canvas(cell_w * codes, cell_h)
    for k in range(codes):
        code = 32 + k
        cols = FONT5X7[code - 32] if code <= 126 else "0000000000"
        bits = [int(cols[i * 2:i * 2 + 2], 16) for i in range(5)]
        for col in range(5):
            for row in range(7):
                x = k * cell_w + 1 + col * 3
                y = row * 3
                on = (bits[col] >> row) & 1
                c.rect(x, y, 2, 2, LIT if on else UNLIT)
                if on:
                    c.set(x, y, LIT_CORE)
    c.save("LED5X7.png")


# Seven segments a..g plus the decimal point, per code 32..58 (" " to ":").
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abdeg", "3": "abcdg", "4": "bcfg", "5": "acdfg",
    "6": "acdefg", "7": "abc", "8": "abcdefg", "9": "abcdfg", "-": "g", "_": "d",
    "'": "f", '"': "bf", ".": "p", ",": "p",
}


def led7seg():
    cell_w, cell_h = 12, 17
    chars = [chr(code) for code in range(32, 59)]
    c = Canvas(cell_w * len(chars), cell_h)
    for k, ch in enumerate(chars):
        x0 = k * cell_w
        lit = SEGMENTS.get(ch, "")
        if ch == ":":
            for y in (5, 11):
                c.rect(x0 + 5, y, 2, 2, LIT)
            continue
        # Segment rectangles inside the cell: digits 8 wide, 15 high, a dot to the right.
        seg = {
            "a": (x0 + 2, 1, 6, 2), "g": (x0 + 2, 7, 6, 2), "d": (x0 + 2, 13, 6, 2),
            "f": (x0 + 1, 2, 2, 5), "b": (x0 + 7, 2, 2, 5),
            "e": (x0 + 1, 8, 2, 5), "c": (x0 + 7, 8, 2, 5),
            "p": (x0 + 10, 13, 2, 2),
        }
        for name, (x, y, w, h) in seg.items():
            c.rect(x, y, w, h, LIT if name in lit else UNLIT)
    c.save("LED7SEG.png")


def scale():
    w, h = 385, 25
    face, groove = (62, 64, 68), (18, 18, 20)
    c = Canvas(w, h, (*face, 255))
    c.outline(0, 0, w, h, (30, 30, 32))
    c.hline(1, w - 2, 1, (96, 98, 104))
    c.vline(1, 1, h - 2, (96, 98, 104))
    # The groove the thumb runs in.
    c.rect(6, 11, w - 12, 3, groove)
    c.hline(6, w - 7, 14, (110, 112, 118))
    mid = w // 2
    # Ticks: every 12 pixels from the centre, taller every fourth, the centre tallest.
    for i in range(0, mid // 12 + 1):
        for x in (mid - i * 12, mid + i * 12):
            if 6 <= x <= w - 7:
                tall = 4 if i % 4 == 0 else 2
                c.vline(x, 9 - tall, 8, (200, 200, 204))
                c.vline(x, 16, 16 + tall, (200, 200, 204))
    c.rect(mid - 1, 3, 3, 5, LIT)
    c.rect(mid - 1, 17, 3, 5, LIT)
    c.save("SCALE.png")


def slider():
    w, h = 15, 21
    c = Canvas(w, h, (0, 0, 0, 0))
    for y in range(h):
        for x in range(w):
            shade = 210 - (x * 70) // w
            c.set(x, y, (shade, shade, shade + 4))
    c.outline(0, 0, w, h, (20, 20, 22))
    c.hline(1, w - 2, 1, (245, 245, 248))
    c.vline(1, 1, h - 2, (245, 245, 248))
    c.hline(1, w - 2, h - 2, (90, 90, 96))
    c.vline(w - 2, 1, h - 2, (90, 90, 96))
    for x in (4, 7, 10):
        c.vline(x, 5, h - 6, (70, 70, 76))
        c.vline(x + 1, 5, h - 6, (240, 240, 244))
    c.vline(7, 2, 3, LIT)
    c.vline(7, h - 4, h - 3, LIT)
    c.save("SLIDER.png")


INK = (40, 40, 48)
PAPER = (255, 255, 255)


def icon_new():
    c = Canvas(16, 16, (0, 0, 0, 0))
    c.rect(3, 1, 9, 14, PAPER)
    c.outline(3, 1, 10, 14, INK)
    for i in range(3):
        c.hline(10 + i, 12, 1 + i, (0, 0, 0, 0))
    c.hline(9, 12, 4, INK)
    c.vline(9, 1, 4, INK)
    c.set(10, 2, INK)
    c.set(11, 3, INK)
    return c


def icon_open():
    c = Canvas(16, 16, (0, 0, 0, 0))
    body, flap = (232, 190, 70), (250, 216, 110)
    c.rect(1, 4, 12, 10, body)
    c.outline(1, 4, 12, 10, INK)
    c.rect(2, 3, 4, 1, body)
    c.hline(2, 5, 2, INK)
    for i in range(6):
        c.hline(4 + i // 2 - (i % 2), 14 - i // 2, 8 + i // 2, flap)
    c.hline(3, 15, 7, INK)
    c.set(15, 8, INK)
    c.hline(2, 14, 13, INK)
    c.vline(14, 8, 12, INK)
    return c


def icon_save():
    c = Canvas(16, 16, (0, 0, 0, 0))
    c.rect(1, 1, 14, 14, (60, 90, 170))
    c.outline(1, 1, 14, 14, INK)
    c.rect(4, 2, 8, 5, PAPER)
    c.hline(5, 10, 4, (150, 150, 160))
    c.rect(4, 9, 8, 5, (190, 190, 200))
    c.rect(9, 10, 2, 3, INK)
    return c


def icon_cut():
    c = Canvas(16, 16, (0, 0, 0, 0))
    for i in range(8):
        c.set(4 + i // 2, 1 + i, INK)
        c.set(11 - i // 2, 1 + i, INK)
    for cx in (4, 11):
        c.outline(cx - 2, 10, 5, 5, (180, 30, 30))
        c.outline(cx - 1, 11, 3, 3, (180, 30, 30))
    return c


def page(c, x, y, lines=True):
    c.rect(x, y, 8, 10, PAPER)
    c.outline(x, y, 8, 10, INK)
    if lines:
        for i in range(3):
            c.hline(x + 2, x + 5, y + 3 + 2 * i, (120, 120, 140))


def icon_copy():
    c = Canvas(16, 16, (0, 0, 0, 0))
    page(c, 1, 1)
    page(c, 7, 5)
    return c


def icon_paste():
    c = Canvas(16, 16, (0, 0, 0, 0))
    c.rect(1, 2, 10, 13, (170, 120, 60))
    c.outline(1, 2, 10, 13, INK)
    c.rect(4, 1, 4, 3, (150, 150, 160))
    c.outline(4, 1, 4, 3, INK)
    page(c, 7, 5)
    return c


def app_icon():
    c = Canvas(32, 32, (0, 0, 0, 0))
    c.rect(1, 5, 30, 22, (36, 38, 44))
    c.outline(1, 5, 30, 22, (10, 10, 12))
    c.rect(4, 8, 24, 10, (0, 0, 0))
    # "MPG" in the 5x7 font at single-pixel dots inside the display.
    x = 6
    for ch in "MPG":
        cols = FONT5X7[ord(ch) - 32]
        for col in range(5):
            bits = int(cols[col * 2:col * 2 + 2], 16)
            for row in range(7):
                if (bits >> row) & 1:
                    c.set(x + col, 9 + row, LIT)
        x += 7
    c.rect(5, 21, 5, 3, LIT)                 # record lamp
    c.rect(13, 21, 14, 3, (90, 92, 100))     # tape slot
    return c


# The ECL toolbar's 32 by 32 buttons: a small grid of rows, with a mark saying what the command
# does to it.
GRID = (90, 110, 150)
ROW = (235, 240, 250)
HOT = (250, 205, 80)
GREEN = (40, 150, 60)
RED = (190, 40, 40)
BLUE = (40, 80, 170)


def rows(c, x, y, n=3, w=18, hot=None):
    for i in range(n):
        fill = HOT if hot == i else ROW
        c.rect(x, y + i * 6, w, 6, fill)
        c.outline(x, y + i * 6, w, 7, GRID)


def plus(c, x, y, col=GREEN):
    c.rect(x - 1, y - 5, 3, 11, col)
    c.rect(x - 5, y - 1, 11, 3, col)


def arrow_h(c, x0, x1, y, col, head_right=True):
    c.rect(min(x0, x1), y - 1, abs(x1 - x0) + 1, 3, col)
    tip = x1 if head_right else x0
    d = -1 if head_right else 1
    for i in range(6):
        c.vline(tip + d * i, y - 5 + i, y + 5 - i, col)


def arrow_v(c, x, y0, y1, col):
    """Vertical arrow from y0 to y1, head at y1."""
    c.rect(x - 1, min(y0, y1), 3, abs(y1 - y0) + 1, col)
    d = -1 if y1 > y0 else 1
    for i in range(6):
        c.hline(x - 5 + i, x + 5 - i, y1 + d * i, col)


def ecl_new_output_file():
    c = Canvas(32, 32, (0, 0, 0, 0))
    c.rect(6, 3, 16, 22, PAPER)
    c.outline(6, 3, 16, 22, INK)
    for i in range(4):
        c.hline(9, 18, 8 + 4 * i, (120, 120, 140))
    plus(c, 24, 24)
    return c


def ecl_append_clip():
    c = Canvas(32, 32, (0, 0, 0, 0))
    rows(c, 3, 3, 3)
    c.rect(3, 21, 18, 6, HOT)
    c.outline(3, 21, 18, 7, GRID)
    plus(c, 26, 24)
    return c


def ecl_insert_append():
    c = Canvas(32, 32, (0, 0, 0, 0))
    rows(c, 3, 3, 4, hot=1)
    arrow_h(c, 22, 30, 12, BLUE, head_right=False)
    return c


def ecl_delete_row():
    c = Canvas(32, 32, (0, 0, 0, 0))
    rows(c, 3, 5, 3, w=22, hot=1)
    for i in range(12):
        for d in (0, 1):
            c.set(18 + i + d, 14 + i, RED)
            c.set(29 - i + d, 14 + i, RED)
    return c


def curl(c, right):
    # A half circle with an arrow head: undo turns left, redo right.
    import math
    cx, cy, r = 16, 17, 9
    for a in range(0, 181, 3):
        t = math.radians(a)
        x = cx + (r * math.cos(t) if right else -r * math.cos(t))
        y = cy - r * math.sin(t)
        c.rect(int(round(x)) - 1, int(round(y)) - 1, 3, 3, BLUE)
    tipx = cx + r if not right else cx - r
    tipx = cx - r if not right else cx + r
    for i in range(6):
        c.hline(tipx - 5 + i, tipx + 5 - i, cy + 6 - i, BLUE)
    return c


def ecl_undo():
    return curl(Canvas(32, 32, (0, 0, 0, 0)), right=False)


def ecl_redo():
    return curl(Canvas(32, 32, (0, 0, 0, 0)), right=True)


def ecl_apply_vtr():
    c = Canvas(32, 32, (0, 0, 0, 0))
    c.rect(2, 4, 28, 14, (60, 62, 70))
    c.outline(2, 4, 28, 14, INK)
    for cx in (10, 22):
        c.outline(cx - 3, 8, 7, 7, (200, 200, 210))
    arrow_v(c, 16, 19, 29, GREEN)
    return c


def ecl_goto(kind):
    c = Canvas(32, 32, (0, 0, 0, 0))
    rows(c, 3, 4, 4, w=14, hot={"first": 0, "previous": 1, "next": 2, "last": 3}[kind])
    if kind in ("first", "previous"):
        arrow_v(c, 25, 26, 6, BLUE)
        if kind == "first":
            c.hline(19, 31, 3, BLUE)
    else:
        arrow_v(c, 25, 5, 25, BLUE)
        if kind == "last":
            c.hline(19, 31, 28, BLUE)
    return c


def ecl_apply_default():
    c = Canvas(32, 32, (0, 0, 0, 0))
    rows(c, 3, 12, 3, w=20, hot=0)
    c.rect(6, 2, 14, 8, PAPER)
    c.outline(6, 2, 14, 8, INK)
    c.hline(8, 17, 5, (120, 120, 140))
    arrow_v(c, 27, 4, 18, GREEN)
    return c


ECL_BUTTONS = (
    ("NEWOUTPUTFILE", ecl_new_output_file), ("APPENDCLIP", ecl_append_clip),
    ("INSERTAPPEND", ecl_insert_append), ("DELETEROW", ecl_delete_row),
    ("UNDO", ecl_undo), ("REDO", ecl_redo), ("APPLYVTR", ecl_apply_vtr),
    ("GOTOFIRST", lambda: ecl_goto("first")), ("GOTOPREVIOUS", lambda: ecl_goto("previous")),
    ("GOTONEXT", lambda: ecl_goto("next")), ("GOTOLAST", lambda: ecl_goto("last")),
    ("APPLYDEFAULT", ecl_apply_default),
)


# --- the tape-deck panel's transport toolbar -------------------------------------------------

DECK = (30, 60, 120)
MARK = (190, 30, 30)


def tri(c, x0, y0, h, right, col, filled=True):
    """A triangle h rows high with its point to the right (or left), tip at half height."""
    half = h // 2
    for row in range(h):
        reach = half - abs(row - half)
        for dx in range(reach + 1):
            if filled or dx == reach or row in (0, h - 1):
                c.set(x0 + dx if right else x0 - dx, y0 + row, col)
        if not filled:
            c.set(x0, y0 + row, col)


def deck_icon():
    return Canvas(16, 16, (0, 0, 0, 0))


def icon_seek_in():
    c = deck_icon()
    c.vline(3, 2, 13, MARK)
    c.hline(3, 5, 2, MARK)
    c.hline(3, 5, 13, MARK)
    tri(c, 6, 3, 11, False, DECK)
    c.rect(7, 7, 7, 2, DECK)
    return c


def icon_seek_out():
    c = deck_icon()
    c.vline(12, 2, 13, MARK)
    c.hline(10, 12, 2, MARK)
    c.hline(10, 12, 13, MARK)
    tri(c, 9, 3, 11, True, DECK)
    c.rect(2, 7, 7, 2, DECK)
    return c


def icon_eject():
    c = deck_icon()
    for row in range(6):
        c.hline(7 - row, 8 + row, 3 + row, DECK)
    c.rect(2, 11, 12, 2, DECK)
    return c


def icon_rewind():
    c = deck_icon()
    tri(c, 7, 3, 11, False, DECK)
    tri(c, 13, 3, 11, False, DECK)
    c.vline(8, 3, 13, (0, 0, 0, 0))
    return c


def icon_fast_forward():
    c = deck_icon()
    tri(c, 2, 3, 11, True, DECK)
    tri(c, 8, 3, 11, True, DECK)
    return c


def icon_shuttle_reverse():
    c = deck_icon()
    tri(c, 8, 2, 13, False, DECK, filled=False)
    c.vline(11, 5, 10, DECK)
    c.vline(13, 5, 10, DECK)
    return c


def icon_shuttle_forward():
    c = deck_icon()
    tri(c, 7, 2, 13, True, DECK, filled=False)
    c.vline(2, 5, 10, DECK)
    c.vline(4, 5, 10, DECK)
    return c


def icon_stop_vtr():
    c = deck_icon()
    c.rect(3, 3, 10, 10, DECK)
    return c


def icon_pause_vtr():
    c = deck_icon()
    c.rect(3, 3, 3, 10, DECK)
    c.rect(10, 3, 3, 10, DECK)
    return c


def icon_play_vtr():
    c = deck_icon()
    tri(c, 4, 2, 13, True, (20, 120, 40))
    return c


def icon_step_forward():
    c = deck_icon()
    c.rect(3, 3, 2, 10, DECK)
    tri(c, 7, 3, 11, True, DECK)
    return c


def icon_step_reverse():
    c = deck_icon()
    tri(c, 8, 3, 11, False, DECK)
    c.rect(11, 3, 2, 10, DECK)
    return c


def icon_loop_vtr():
    c = deck_icon()
    c.outline(2, 4, 12, 8, DECK)
    c.outline(3, 5, 10, 6, DECK)
    c.rect(6, 3, 4, 4, (0, 0, 0, 0))
    tri(c, 10, 2, 5, True, MARK)
    c.vline(2, 4, 11, MARK)
    c.vline(13, 4, 11, MARK)
    return c


TAPEDECK_ICONS = (
    ("SEEKIN", icon_seek_in), ("SEEKOUT", icon_seek_out), ("EJECT", icon_eject),
    ("REWIND", icon_rewind), ("SHUTTLEREV", icon_shuttle_reverse), ("STOPVTR", icon_stop_vtr),
    ("PAUSEVTR", icon_pause_vtr), ("PLAYVTR", icon_play_vtr),
    ("SHUTTLEFWD", icon_shuttle_forward), ("FASTFWD", icon_fast_forward),
    ("STEPFWD", icon_step_forward), ("STEPREV", icon_step_reverse), ("LOOPVTR", icon_loop_vtr),
)


# --- the viewer panel's player toolbar -------------------------------------------------------

PLAYER = (40, 40, 48)
RECORD = (210, 0, 0)


def player_icon():
    return Canvas(32, 32, (0, 0, 0, 0))


def disc(c, cx, cy, r, col, edge):
    for y in range(cy - r, cy + r + 1):
        for x in range(cx - r, cx + r + 1):
            d = (x - cx) ** 2 + (y - cy) ** 2
            if d <= r * r:
                c.set(x, y, edge if d > (r - 2) ** 2 else col)


def player_record():
    c = player_icon()
    disc(c, 15, 15, 10, RECORD, (120, 0, 0))
    return c


def player_goto_start():
    c = player_icon()
    c.rect(8, 7, 3, 17, PLAYER)
    tri(c, 20, 7, 17, False, PLAYER)
    return c


def doubled(small):
    """The tape deck's 16-pixel transport design at the player's 32 pixels, in the player's
    colour where the deck's is."""
    c = player_icon()
    for y in range(small.h):
        for x in range(small.w):
            p = small.px[y * small.w + x]
            col = (*PLAYER, 255) if tuple(p[:3]) == DECK and p[3] else tuple(p)
            c.rect(2 * x, 2 * y, 2, 2, col)
    return c


def player_goto_end():
    c = player_icon()
    tri(c, 11, 7, 17, True, PLAYER)
    c.rect(21, 7, 3, 17, PLAYER)
    return c


PLAYER_ICONS = (
    ("RECORD", player_record), ("GOTOSTART", player_goto_start),
    ("JUMPREV", lambda: doubled(icon_rewind())), ("STOP", lambda: doubled(icon_stop_vtr())),
    ("PAUSE", lambda: doubled(icon_pause_vtr())), ("PLAY", lambda: doubled(icon_play_vtr())),
    ("JUMPFWD", lambda: doubled(icon_fast_forward())), ("GOTOEND", player_goto_end),
    ("STEPFWD", lambda: doubled(icon_step_forward())), ("STEPREV", lambda: doubled(icon_step_reverse())),
)


def main():
    led5x7()
    led7seg()
    scale()
    slider()
    for name, draw in (("ECLNEW", icon_new), ("ECLOPEN", icon_open), ("ECLSAVE", icon_save),
                       ("EDITCUT", icon_cut), ("EDITCOPY", icon_copy),
                       ("EDITPASTE", icon_paste)):
        draw().save("toolbar_%s.png" % name)
    app_icon().save("KIVOSTREAM.png")
    for name, draw in ECL_BUTTONS:
        draw().save("ecl_%s.png" % name)
    for name, draw in TAPEDECK_ICONS:
        draw().save("toolbar_%s.png" % name)
    for name, draw in PLAYER_ICONS:
        draw().save("player_%s.png" % name)


if __name__ == "__main__":
    main()
