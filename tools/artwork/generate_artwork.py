#!/usr/bin/python3
"""Draws the Kalvoren editor artwork and writes the PNGs the plug-in embeds.

The editor places, crops and rotates these bitmaps at fixed window pixels, so
every scale and box printed on the face is computed from that same geometry
(the constants below) rather than eyeballed.

Each image is written at 1x (name.png) and, for screens that draw the editor
magnified, at 2x and 3x (name_2x.png, name_3x.png): the same drawing rendered
at that many device pixels per window pixel, so every position, pivot, strip
pitch and glyph cell scales exactly.

Usage: /usr/bin/python3 tools/artwork/generate_artwork.py [output-dir]
"""

import array
import math
import os
import random
import struct
import sys
import tempfile
import zlib

import cairo

# --------------------------------------------------------------------------
# Editor geometry (window pixels) that the artwork has to agree with.

WIDTH, HEIGHT = 260, 550

POWER_BUTTON = (27, 17, 38, 38)
LOGO_AREA = (73, 17, 169, 48)
NOTICE_BADGE = (230, 6, 24, 24)

# Output meters: the editor crops meterLeds from the bottom and draws it with
# its bottom edge at y = 341, lighting whole 222/11-pixel cells.
METER_COLUMNS = (("L", 50), ("R", 108))
METER_W, METER_H = 26, 222
METER_BOTTOM = 341
METER_TOP = METER_BOTTOM - METER_H
LED_COUNT = 11
LED_PITCH = METER_H / LED_COUNT
LED_SCALE = ("+3", "0", "-3", "-6", "-9", "-12", "-18", "-24", "-36", "-48", "INF")
LED_ZONES = ("red",) + ("yellow",) * 4 + ("green",) * 6
LED_HEIGHT = 7
LED_X0, LED_X1 = 3, 23

# Level fader: slider bounds and the cap image it moves.
LEVEL_SLIDER = (190, 87, 32, 268)
THUMB_W, THUMB_H = 32, 65
THUMB_CAP = (3, 3, 26, 47)          # opaque cap: x 3..28, y 3..49
THUMB_LINE_ROW = 26                  # white centre line occupies rows 26 and 27
THUMB_CENTRE_X = LEVEL_SLIDER[0] + THUMB_CAP[0] + THUMB_CAP[2] / 2

# Knobs: slider origin in the window and the pivot the cap image turns about.
KNOB_SIZE = 45
KNOB_SWEEP = 150.0                   # degrees either side of 12 o'clock


class Knob:
    def __init__(self, asset, title, origin, pivot, colour, minor_steps, major_every, labels):
        self.asset = asset
        self.title = title
        self.origin = origin
        self.pivot = pivot
        self.colour = colour
        self.minor_steps = minor_steps
        self.major_every = major_every
        self.labels = labels          # (fraction of travel, text)

    @property
    def centre(self):
        return (self.origin[0] + self.pivot[0], self.origin[1] + self.pivot[1])


KNOBS = (
    Knob("senseKnob", "SENSE", (32, 426), (22.5, 22.81), (1.0, 1.0, 1.0), 12, 2,
         ((0 / 6, "-60"), (2 / 6, "-50"), (3 / 6, "-45"), (4 / 6, "-40"), (6 / 6, "-30"))),
    Knob("amountKnob", "AMOUNT", (108, 426), (22.5, 22.81), (0xE6 / 255, 0x39 / 255, 0x33 / 255), 20, 5,
         ((0.0, "0"), (0.5, "50"), (1.0, "100"))),
    Knob("sideChainKnob", "SIDE CHAIN", (184, 426), (22.3, 22.81), (0x33 / 255, 0xC5 / 255, 0x4D / 255), 20, 5,
         ((0.0, "0"), (0.5, "50"), (1.0, "100"))),
)

# Numeric read-outs: anchor, width in characters, sign glyph, unit and the
# range of values the editor shows there.
GLYPH_W, GLYPH_H = 12, 16


class Readout:
    def __init__(self, x, y, width, signed, unit, low, high):
        self.x, self.y, self.width, self.signed = x, y, width, signed
        self.unit, self.low, self.high = unit, low, high

    def glyphs(self, value):
        """Characters and pen positions exactly as the editor lays them out."""
        text = ("%.1f" % abs(value))[:self.width - 1]
        pen = self.x + GLYPH_W * (self.width - len(text))
        placed = []
        if self.signed:
            if value < 0:
                placed.append(("-", self.x, 10))
            pen += 9
        for c in text:
            advance = 6 if c == "." else GLYPH_W
            placed.append((c, pen, advance))
            pen += advance
        return placed

    def extent(self):
        """Leftmost and rightmost pixel any displayable value can touch."""
        left, right = WIDTH, 0
        for step in range(1001):
            value = self.low + (self.high - self.low) * step / 1000
            for _, x, w in self.glyphs(value):
                left, right = min(left, x), max(right, x + w)
        return left, right


LEVEL_READOUT = Readout(180, 335, 4, True, "dB", -12.0, 0.0)
KNOB_READOUTS = (
    Readout(28, 501, 4, True, "dB", -60.0, -30.0),
    Readout(101, 501, 5, False, "%", 0.0, 100.0),
    Readout(177, 501, 5, False, "%", 0.0, 100.0),
)


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def thumb_top(value):
    """Top edge of the fader cap relative to the slider, computed in single
    precision like the fader's look-and-feel (thumb radius 12, track 12..256)."""
    slider_pos = f32(12 + (1.0 - value) * 244)
    scale = f32(f32(256 - THUMB_H // 2 - 12) / f32(12 + 256))
    return int(f32(f32(scale * slider_pos) - 12))


def level_line_y(db):
    """Window y of the middle of the cap's white line when the read-out shows db."""
    value = round((1.0 + db / 12.0) * 1000) / 1000      # parameter step is 0.001
    return LEVEL_SLIDER[1] + thumb_top(value) + THUMB_LINE_ROW + 1


def led_top(k):
    """First row (meter-strip coordinates) of LED k, counted from the top.
    Each LED sits in the middle of its cell so the editor's crop, which falls
    within a pixel of a cell boundary, never cuts a bar."""
    centre = METER_H - LED_PITCH * (LED_COUNT - k - 0.5)
    return int(math.floor(centre - LED_HEIGHT / 2 + 0.5))


# --------------------------------------------------------------------------
# Palette

ORANGE = (1.0, 0.55, 0.10)
LABEL = (0.90, 0.90, 0.88)
LABEL_DIM = (0.60, 0.61, 0.63)
METER_GROUND = (0.035, 0.035, 0.04)
LED_LIT = {"red": (1.0, 0.16, 0.10), "yellow": (1.0, 0.80, 0.10), "green": (0.25, 0.95, 0.25)}
LED_UNLIT = {"red": (0.20, 0.07, 0.06), "yellow": (0.19, 0.16, 0.06), "green": (0.07, 0.17, 0.07)}

FONT = "DejaVu Sans"
FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


# --------------------------------------------------------------------------
# Drawing helpers

# Device pixels per window pixel of each image set the editor embeds.
SCALES = (1, 2, 3)


def new_surface(w, h, scale):
    """A transparent surface for a w x h window-pixel drawing at the given scale;
    the context takes window-pixel coordinates."""
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, w * scale, h * scale)
    ctx = cairo.Context(surface)
    ctx.scale(scale, scale)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_GRAY)
    options.set_hint_style(cairo.HINT_STYLE_SLIGHT)
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(options)
    return surface, ctx


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    ctx.close_path()


def vertical_gradient(y0, y1, stops):
    gradient = cairo.LinearGradient(0, y0, 0, y1)
    for offset, colour in stops:
        gradient.add_color_stop_rgba(offset, *colour)
    return gradient


def text(ctx, s, x, y, size, colour, align="centre", bold=True, tracking=0.0, alpha=1.0):
    """Draws s with its baseline at y; x is the left, centre or right end."""
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    advances = [ctx.text_extents(c).x_advance for c in s]
    width = sum(advances) + tracking * (len(s) - 1)
    pen = {"left": x, "centre": x - width / 2, "right": x - width}[align]
    ctx.set_source_rgba(*colour, alpha)
    for c, advance in zip(s, advances):
        ctx.move_to(pen, y)
        ctx.show_text(c)
        pen += advance + tracking


def printed(label):
    """Scale legends use a typographic minus; the ASCII hyphen looks like a dash mark."""
    return label.replace("-", "\u2212")


def engraved_text(ctx, s, x, y, size, colour, **kw):
    """Printed legend with a faint dark shadow so it reads on the brushed face."""
    text(ctx, s, x, y + 0.8, size, (0, 0, 0), alpha=0.6, **kw)
    text(ctx, s, x, y, size, colour, **kw)


def recessed_panel(ctx, x, y, w, h, r=5):
    """A panel pressed into the face: dark fill, shadowed top edge, lit bottom edge."""
    rounded_rect(ctx, x + 0.5, y + 1.5, w - 1, h - 1, r)
    ctx.set_source_rgba(1, 1, 1, 0.07)
    ctx.set_line_width(1)
    ctx.stroke()
    rounded_rect(ctx, x, y, w, h - 1, r)
    ctx.set_source(vertical_gradient(y, y + h, ((0, (0.085, 0.088, 0.095, 1)),
                                                (1, (0.115, 0.118, 0.125, 1)))))
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.85)
    ctx.set_line_width(1)
    ctx.stroke()
    rounded_rect(ctx, x + 1, y + 1, w - 2, h - 3, r - 1)
    ctx.set_source(vertical_gradient(y, y + 10, ((0, (0, 0, 0, 0.45)), (1, (0, 0, 0, 0)))))
    ctx.set_line_width(2)
    ctx.stroke()


def screw(ctx, cx, cy, angle):
    ctx.arc(cx, cy + 0.6, 4.6, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.fill()
    head = cairo.RadialGradient(cx - 1.5, cy - 1.5, 0.5, cx, cy, 4.2)
    head.add_color_stop_rgb(0, 0.62, 0.63, 0.65)
    head.add_color_stop_rgb(1, 0.22, 0.23, 0.25)
    ctx.arc(cx, cy, 4.2, 0, 2 * math.pi)
    ctx.set_source(head)
    ctx.fill()
    dx, dy = 3.0 * math.cos(angle), 3.0 * math.sin(angle)
    ctx.move_to(cx - dx, cy - dy)
    ctx.line_to(cx + dx, cy + dy)
    ctx.set_source_rgba(0.05, 0.05, 0.06, 0.9)
    ctx.set_line_width(1.2)
    ctx.stroke()


def write_png(surface, path):
    """Writes 8-bit RGBA (colour type 6, non-interlaced) whatever the content:
    cairo's own writer drops the alpha channel of opaque images.
    The temporary file is renamed into place so no reader sees half an image."""
    surface.flush()
    w, h, stride = surface.get_width(), surface.get_height(), surface.get_stride()
    pixels = array.array("I", bytes(surface.get_data()))
    assert pixels.itemsize == 4
    raw = bytearray()
    previous = bytes(w * 4)
    for y in range(h):
        row = bytearray(w * 4)
        base = y * stride // 4
        for x in range(w):
            p = pixels[base + x]
            a = p >> 24
            if a:
                row[4 * x] = (((p >> 16) & 255) * 255 + a // 2) // a
                row[4 * x + 1] = (((p >> 8) & 255) * 255 + a // 2) // a
                row[4 * x + 2] = ((p & 255) * 255 + a // 2) // a
                row[4 * x + 3] = a
        raw.append(2)                                       # "Up" filter
        raw.extend((c - u) & 255 for c, u in zip(row, previous))
        previous = bytes(row)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
           + chunk(b"IEND", b""))

    directory = os.path.dirname(path)
    fd, temporary = tempfile.mkstemp(dir=directory, prefix=".artwork-", suffix=".tmp")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(png)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, 0o644)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


# --------------------------------------------------------------------------
# meterLeds: the lit strip, opaque, cropped from the bottom by the editor.

def draw_led(ctx, x0, x1, top, rgb, lit):
    """One LED bar: the outer rows a little dimmer than the five in the middle."""
    if lit:
        for spread, alpha in ((3, 0.06), (2, 0.10), (1, 0.16)):
            rounded_rect(ctx, x0 - spread, top - spread, x1 - x0 + 2 * spread,
                         LED_HEIGHT + 2 * spread, spread + 1)
            ctx.set_source_rgba(*rgb, alpha)
            ctx.fill()
    for row in range(LED_HEIGHT):
        edge = row in (0, LED_HEIGHT - 1)
        level = (0.62 if edge else 1.0) if lit else (0.75 if edge else 1.0)
        ctx.rectangle(x0, top + row, x1 - x0, 1)
        ctx.set_source_rgb(*(c * level for c in rgb))
        ctx.fill()
    if lit:
        ctx.rectangle(x0 + 2, top + 2, x1 - x0 - 4, 1)
        ctx.set_source_rgba(1, 1, 1, 0.35)
        ctx.fill()


def draw_meter_leds(scale):
    surface, ctx = new_surface(METER_W, METER_H, scale)
    ctx.set_source_rgb(*METER_GROUND)
    ctx.paint()
    for k, zone in enumerate(LED_ZONES):
        draw_led(ctx, LED_X0, LED_X1, led_top(k), LED_LIT[zone], True)
    return surface


# --------------------------------------------------------------------------
# digitGlyphs: slanted seven-segment digits, then minus, then decimal point.

SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc",
    "5": "afgcd", "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg",
    "-": "g",
}


def draw_digit_glyphs(scale):
    surface, ctx = new_surface(GLYPH_W, GLYPH_H * 12, scale)
    left, right, top, bottom = 2.7, 9.3, 1.6, 14.4
    middle = (top + bottom) / 2
    half = 0.95                       # half the segment thickness
    gap = 0.45
    slant = 0.10

    def sheared(x, y, cell):
        return x + (middle - y) * slant, y + cell * GLYPH_H

    def horizontal(y, cell):
        x0, x1 = left + gap, right - gap
        return [(x0, y), (x0 + half, y - half), (x1 - half, y - half),
                (x1, y), (x1 - half, y + half), (x0 + half, y + half)], cell

    def vertical(x, y0, y1, cell):
        y0, y1 = y0 + gap, y1 - gap
        return [(x, y0), (x + half, y0 + half), (x + half, y1 - half),
                (x, y1), (x - half, y1 - half), (x - half, y0 + half)], cell

    ya, yg, yd = top + half, middle, bottom - half
    xf, xb = left + half, right - half
    shapes = {
        "a": lambda c: horizontal(ya, c), "g": lambda c: horizontal(yg, c),
        "d": lambda c: horizontal(yd, c),
        "f": lambda c: vertical(xf, ya, yg, c), "b": lambda c: vertical(xb, ya, yg, c),
        "e": lambda c: vertical(xf, yg, yd, c), "c": lambda c: vertical(xb, yg, yd, c),
    }

    ctx.set_source_rgb(0, 0, 0)
    for cell, glyph in enumerate("0123456789-"):
        for segment in SEGMENTS[glyph]:
            points, c = shapes[segment](cell)
            for i, (x, y) in enumerate(points):
                (ctx.line_to if i else ctx.move_to)(*sheared(x, y, c))
            ctx.close_path()
            ctx.fill()
    # The editor cuts the point from x 3..8 of the last cell.
    for i, (x, y) in enumerate(((3.7, bottom - 1.9), (5.6, bottom - 1.9),
                                (5.6, bottom), (3.7, bottom))):
        (ctx.line_to if i else ctx.move_to)(*sheared(x, y, 11))
    ctx.close_path()
    ctx.fill()
    return surface


# --------------------------------------------------------------------------
# levelThumb: red fader cap with a white index line and a soft shadow below.

def draw_level_thumb(scale):
    surface, ctx = new_surface(THUMB_W, THUMB_H, scale)
    cx, cy, cw, ch = THUMB_CAP
    bottom = cy + ch

    # Shadow falls below the cap and is gone by the last row.
    for row in range(bottom, THUMB_H):
        fade = 1.0 - (row - bottom + 1) / (THUMB_H - bottom)
        inset = (row - bottom) * 0.25
        ctx.rectangle(cx + inset, row, cw - 2 * inset, 1)
        ctx.set_source_rgba(0, 0, 0, 0.7 * fade ** 1.6)
        ctx.fill()

    dark, bright = (0.45, 0.05, 0.05), (0.86, 0.14, 0.12)
    for row in range(cy, bottom):
        if row < cy + 4:
            colour = (1.0, 0.42, 0.36) if row == cy else (0.93, 0.22, 0.18)
        elif row >= bottom - 4:
            colour = (0.32, 0.03, 0.03) if row == bottom - 1 else (0.55, 0.07, 0.06)
        else:
            colour = bright if (row - cy) % 3 == 0 else dark
        ctx.rectangle(cx, row, cw, 1)
        ctx.set_source_rgb(*colour)
        ctx.fill()

    # Rounded body: darker towards the sides, a soft highlight down the middle.
    shade = cairo.LinearGradient(cx, 0, cx + cw, 0)
    shade.add_color_stop_rgba(0.0, 0, 0, 0, 0.55)
    shade.add_color_stop_rgba(0.18, 0, 0, 0, 0.10)
    shade.add_color_stop_rgba(0.45, 1, 1, 1, 0.10)
    shade.add_color_stop_rgba(0.82, 0, 0, 0, 0.10)
    shade.add_color_stop_rgba(1.0, 0, 0, 0, 0.60)
    ctx.rectangle(cx, cy, cw, ch)
    ctx.set_source(shade)
    ctx.fill()

    for row, colour in ((THUMB_LINE_ROW - 1, (0.18, 0.02, 0.02)),
                        (THUMB_LINE_ROW, (1, 1, 1)), (THUMB_LINE_ROW + 1, (1, 1, 1)),
                        (THUMB_LINE_ROW + 2, (0.18, 0.02, 0.02))):
        ctx.rectangle(cx, row, cw, 1)
        ctx.set_source_rgb(*colour)
        ctx.fill()
    return surface


# --------------------------------------------------------------------------
# Knob caps: knurled translucent skirt, dark body, coloured disc with a notch.

def draw_knob(knob, scale):
    surface, ctx = new_surface(KNOB_SIZE, KNOB_SIZE, scale)
    cx, cy = knob.pivot
    reach = min(cx, cy, KNOB_SIZE - cx, KNOB_SIZE - cy) - 0.1

    lobes = 24
    for i in range(720):
        a = 2 * math.pi * i / 720
        r = reach - 2.4 * (0.5 - 0.5 * math.cos(lobes * a)) ** 2
        (ctx.line_to if i else ctx.move_to)(cx + r * math.sin(a), cy - r * math.cos(a))
    ctx.close_path()
    ctx.set_source_rgba(0, 0, 0, 0.72)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.55, 0.55, 0.58, 0.35)
    ctx.set_line_width(0.6)
    ctx.stroke()

    ctx.arc(cx, cy, 18.2, 0, 2 * math.pi)
    body = cairo.RadialGradient(cx, cy, 11, cx, cy, 18.2)
    body.add_color_stop_rgb(0, 0.20, 0.20, 0.21)
    body.add_color_stop_rgb(0.75, 0.11, 0.11, 0.12)
    body.add_color_stop_rgb(1, 0.03, 0.03, 0.03)
    ctx.set_source(body)
    ctx.fill()
    ctx.arc(cx, cy, 15.6, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.08)
    ctx.set_line_width(0.8)
    ctx.stroke()

    disc_r = 11.0
    ctx.arc(cx, cy, disc_r + 0.9, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.8)
    ctx.fill()
    face = cairo.RadialGradient(cx, cy, 1, cx, cy, disc_r)
    face.add_color_stop_rgb(0, *knob.colour)
    face.add_color_stop_rgb(0.8, *knob.colour)
    face.add_color_stop_rgb(1, *(c * 0.72 for c in knob.colour))
    ctx.arc(cx, cy, disc_r, 0, 2 * math.pi)
    ctx.set_source(face)
    ctx.fill()

    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(cx, cy - disc_r + 0.6)
    ctx.line_to(cx, cy - 2.5)
    ctx.set_source_rgba(0.06, 0.06, 0.06, 0.95)
    ctx.set_line_width(1.9)
    ctx.stroke()

    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.move_to(cx, 0)
    ctx.line_to(cx, 3.6)
    ctx.set_source_rgb(*knob.colour)
    ctx.set_line_width(2.0)
    ctx.stroke()
    return surface


# --------------------------------------------------------------------------
# Backgrounds

def brushed_face(ctx):
    ctx.set_source(vertical_gradient(0, HEIGHT, ((0, (0.205, 0.21, 0.225, 1)),
                                                 (0.5, (0.165, 0.17, 0.18, 1)),
                                                 (1, (0.13, 0.135, 0.145, 1)))))
    ctx.paint()
    grain = random.Random(7)
    for _ in range(900):
        y = grain.uniform(0, HEIGHT)
        x = grain.uniform(-40, WIDTH)
        ctx.rectangle(x, y, grain.uniform(20, 120), 0.6)
        shade = grain.choice((0.0, 1.0))
        ctx.set_source_rgba(shade, shade, shade, grain.uniform(0.015, 0.04))
        ctx.fill()
    # Bevelled outer edge of the plate.
    ctx.rectangle(0.5, 0.5, WIDTH - 1, HEIGHT - 1)
    ctx.set_source_rgba(1, 1, 1, 0.10)
    ctx.set_line_width(1)
    ctx.stroke()
    ctx.rectangle(1.5, 1.5, WIDTH - 3, HEIGHT - 3)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.stroke()


def draw_power_button(ctx, lit):
    x, y, w, h = POWER_BUTTON
    cx, cy, r = x + w / 2, y + h / 2, w / 2

    ctx.arc(cx, cy + 1, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    bezel = cairo.LinearGradient(0, cy - r, 0, cy + r)
    bezel.add_color_stop_rgb(0, 0.55, 0.56, 0.58)
    bezel.add_color_stop_rgb(0.5, 0.25, 0.26, 0.28)
    bezel.add_color_stop_rgb(1, 0.10, 0.10, 0.11)
    ctx.arc(cx, cy, r - 0.5, 0, 2 * math.pi)
    ctx.set_source(bezel)
    ctx.fill()

    # Light ring between bezel and cap.
    ctx.arc(cx, cy, r - 3, 0, 2 * math.pi)
    ctx.set_source_rgb(0.03, 0.03, 0.03)
    ctx.fill()
    if lit:
        glow = cairo.RadialGradient(cx, cy, r - 7, cx, cy, r - 2.5)
        glow.add_color_stop_rgba(0, *ORANGE, 0)
        glow.add_color_stop_rgba(0.55, *ORANGE, 1)
        glow.add_color_stop_rgba(1, *ORANGE, 0.15)
        ctx.arc(cx, cy, r - 3, 0, 2 * math.pi)
        ctx.set_source(glow)
        ctx.fill()

    cap_r = r - 6
    cap = cairo.LinearGradient(0, cy - cap_r, 0, cy + cap_r)
    cap.add_color_stop_rgb(0, 0.30, 0.31, 0.33)
    cap.add_color_stop_rgb(1, 0.09, 0.09, 0.10)
    ctx.arc(cx, cy, cap_r, 0, 2 * math.pi)
    ctx.set_source(cap)
    ctx.fill()
    ctx.arc(cx, cy, cap_r - 0.5, math.pi * 1.1, math.pi * 1.9)
    ctx.set_source_rgba(1, 1, 1, 0.18)
    ctx.set_line_width(1)
    ctx.stroke()

    symbol = ORANGE if lit else (0.36, 0.37, 0.39)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.set_line_width(2.2)
    if lit:
        for width, alpha in ((6, 0.12), (4, 0.25)):
            ctx.set_line_width(width)
            ctx.arc(cx, cy + 0.5, 6, -math.pi / 2 + 0.75, 3 * math.pi / 2 - 0.75)
            ctx.move_to(cx, cy - 7)
            ctx.line_to(cx, cy - 0.5)
            ctx.set_source_rgba(*ORANGE, alpha)
            ctx.stroke()
        ctx.set_line_width(2.2)
        symbol = (1.0, 0.72, 0.35)
    ctx.arc(cx, cy + 0.5, 6, -math.pi / 2 + 0.75, 3 * math.pi / 2 - 0.75)
    ctx.new_sub_path()
    ctx.move_to(cx, cy - 7)
    ctx.line_to(cx, cy - 0.5)
    ctx.set_source_rgb(*symbol)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)


def draw_logo(ctx):
    x, y, w, h = LOGO_AREA
    recessed_panel(ctx, x, y, w, h, 6)
    # Keep clear of the notice badge that may appear in the top-right corner.
    text(ctx, "VARNE-AUDIO", x + 12, y + 15, 7.0, LABEL_DIM, align="left", tracking=1.6)
    ctx.rectangle(x + 12, y + 19, 62, 1)
    ctx.set_source_rgb(*ORANGE)
    ctx.fill()
    text(ctx, "Kalvoren", x + 11, y + 40.5, 23.0, (0, 0, 0), align="left", alpha=0.7, tracking=0.6)
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_source(vertical_gradient(y + 22, y + 40, ((0, (1, 1, 1, 1)), (1, (0.70, 0.71, 0.74, 1)))))
    ctx.set_font_size(23.0)
    pen = x + 11
    for c in "Kalvoren":
        ctx.move_to(pen, y + 39.5)
        ctx.show_text(c)
        pen += ctx.text_extents(c).x_advance + 0.6
    text(ctx, "LEVEL RIDER", NOTICE_BADGE[0] - 2, y + 15, 6.0, ORANGE, align="right", tracking=1.0)


def value_box(ctx, readout, lit):
    """Read-out window behind the editor's digits, unit printed beside it."""
    left, right = readout.extent()
    x0, x1 = left - 4, right + 4
    y0, y1 = readout.y - 4, readout.y + GLYPH_H + 4
    rounded_rect(ctx, x0 - 1.5, y0 - 1.5, x1 - x0 + 3, y1 - y0 + 3, 3.5)
    ctx.set_source(vertical_gradient(y0 - 2, y1 + 2, ((0, (0, 0, 0, 0.9)), (1, (0.28, 0.29, 0.31, 1)))))
    ctx.fill()
    if lit:
        glow = cairo.RadialGradient((x0 + x1) / 2, (y0 + y1) / 2, 4, (x0 + x1) / 2, (y0 + y1) / 2, 40)
        glow.add_color_stop_rgba(0, *ORANGE, 0.0)
        glow.add_color_stop_rgba(0.5, *ORANGE, 0.10)
        glow.add_color_stop_rgba(1, *ORANGE, 0.0)
        rounded_rect(ctx, x0 - 6, y0 - 6, x1 - x0 + 12, y1 - y0 + 12, 8)
        rounded_rect(ctx, x0 - 1.5, y0 - 1.5, x1 - x0 + 3, y1 - y0 + 3, 3.5)
        ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
        ctx.set_source(glow)
        ctx.fill()
        ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
        window = ((0, (1.0, 0.72, 0.32, 1)), (0.5, (1.0, 0.60, 0.16, 1)), (1, (0.93, 0.47, 0.06, 1)))
    else:
        window = ((0, (0.13, 0.115, 0.10, 1)), (1, (0.085, 0.075, 0.07, 1)))
    rounded_rect(ctx, x0, y0, x1 - x0, y1 - y0, 2.5)
    ctx.set_source(vertical_gradient(y0, y1, window))
    ctx.fill()
    # Glass: a shadow under the bezel's top edge and a faint reflection.
    ctx.rectangle(x0 + 1, y0, x1 - x0 - 2, 3)
    ctx.set_source(vertical_gradient(y0, y0 + 3, ((0, (0, 0, 0, 0.35)), (1, (0, 0, 0, 0)))))
    ctx.fill()
    ctx.rectangle(x0 + 2, y0 + 3, x1 - x0 - 4, (y1 - y0) / 2 - 3)
    ctx.set_source_rgba(1, 1, 1, 0.10 if lit else 0.03)
    ctx.fill()

    engraved_text(ctx, readout.unit, x1 + 3.5, readout.y + 14.5, 7.5, LABEL_DIM, align="left")


def draw_meter_panel(ctx):
    mid = (METER_COLUMNS[0][1] + METER_W + METER_COLUMNS[1][1]) / 2
    engraved_text(ctx, "OUTPUT", mid, 85, 8.0, LABEL, tracking=1.2)
    for name, x in METER_COLUMNS:
        rounded_rect(ctx, x - 3.5, METER_TOP - 4.5, METER_W + 7, METER_H + 9, 3)
        ctx.set_source(vertical_gradient(METER_TOP, METER_BOTTOM,
                                         ((0, (0, 0, 0, 1)), (1, (0.30, 0.31, 0.33, 1)))))
        ctx.fill()
        rounded_rect(ctx, x - 2, METER_TOP - 3, METER_W + 4, METER_H + 6, 2)
        ctx.set_source_rgb(*METER_GROUND)
        ctx.fill()
        for k, zone in enumerate(LED_ZONES):
            draw_led(ctx, x + LED_X0, x + LED_X1, METER_TOP + led_top(k), LED_UNLIT[zone], False)
        engraved_text(ctx, name, x + METER_W / 2, METER_BOTTOM + 17, 9.0, LABEL)
    for k, label in enumerate(LED_SCALE):
        centre = METER_TOP + led_top(k) + LED_HEIGHT / 2
        engraved_text(ctx, printed(label), mid, centre + 2.7, 7.5,
                      LABEL if k == 0 or label == "0" else LABEL_DIM)


def draw_level_panel(ctx):
    x, y, w, h = LEVEL_SLIDER
    cx = THUMB_CENTRE_X
    engraved_text(ctx, "LEVEL", cx, 85, 8.0, LABEL, tracking=1.2)
    top, bottom = level_line_y(0) - 8, level_line_y(-12) + 8

    # Fader slot.
    rounded_rect(ctx, cx - 4, top - 1, 8, bottom - top + 2, 3)
    ctx.set_source(vertical_gradient(top, bottom, ((0, (0, 0, 0, 1)), (1, (0.32, 0.33, 0.35, 1)))))
    ctx.fill()
    rounded_rect(ctx, cx - 3, top, 6, bottom - top, 2.5)
    ctx.set_source_rgb(0.02, 0.02, 0.025)
    ctx.fill()
    ctx.rectangle(cx - 0.5, top + 3, 1, bottom - top - 6)
    ctx.set_source_rgba(1, 1, 1, 0.06)
    ctx.fill()

    # Scale: two-pixel marks exactly where the cap's white line sits.
    for step in range(13):
        line = level_line_y(-step)
        major = step % 3 == 0
        colour = LABEL if major else LABEL_DIM
        length = 8 if major else 5
        for x0 in (x + 1 - length, x + w):
            ctx.rectangle(x0, line - 1, length, 2)
            ctx.set_source_rgb(*colour)
            ctx.fill()
        engraved_text(ctx, printed(str(-step)), x - 9, line + 2.8, 7.5 if major else 7.0, colour, align="right")


def draw_knob_bed(ctx, knob):
    cx, cy = knob.centre
    engraved_text(ctx, knob.title, cx, 392, 8.0, LABEL, tracking=1.0)

    for i in range(knob.minor_steps + 1):
        angle = math.radians(-KNOB_SWEEP + 2 * KNOB_SWEEP * i / knob.minor_steps)
        major = i % knob.major_every == 0
        r0, r1 = 24.6, 29.0 if major else 27.6
        s, c = math.sin(angle), math.cos(angle)
        ctx.move_to(cx + r0 * s, cy - r0 * c)
        ctx.line_to(cx + r1 * s, cy - r1 * c)
        ctx.set_source_rgba(*LABEL, 1.0 if major else 0.7)
        ctx.set_line_width(1.3 if major else 1.0)
        ctx.stroke()

    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(6.5)
    for fraction, label in knob.labels:
        angle = math.radians(-KNOB_SWEEP + 2 * KNOB_SWEEP * fraction)
        s, c = math.sin(angle), math.cos(angle)
        label = printed(label)
        extents = ctx.text_extents(label)
        # Push the label out until its box clears the tick ring.
        half_w, half_h = extents.width / 2, 2.4
        r = 30.5 + abs(s) * half_w + abs(c) * half_h
        lx, ly = cx + r * s, cy - r * c
        engraved_text(ctx, label, lx, ly + half_h, 6.5, LABEL_DIM)

    # Black knob base under the translucent knurled skirt of the cap.
    ctx.arc(cx + 0.5, cy + 1.5, 23.0, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.fill()
    base = cairo.LinearGradient(0, cy - 22, 0, cy + 22)
    base.add_color_stop_rgb(0, 0.16, 0.16, 0.17)
    base.add_color_stop_rgb(1, 0.02, 0.02, 0.02)
    ctx.arc(cx, cy, 22.0, 0, 2 * math.pi)
    ctx.set_source(base)
    ctx.fill()


def draw_background(lit, scale):
    surface, ctx = new_surface(WIDTH, HEIGHT, scale)
    brushed_face(ctx)
    for sx, sy, a in ((8, 8, 0.6), (WIDTH - 8, 8, 2.1), (8, HEIGHT - 8, 1.2), (WIDTH - 8, HEIGHT - 8, 2.6)):
        screw(ctx, sx, sy, a)

    draw_power_button(ctx, lit)
    draw_logo(ctx)

    recessed_panel(ctx, 8, 72, 148, 296)
    recessed_panel(ctx, 160, 72, 92, 296)
    recessed_panel(ctx, 8, 374, 244, 160)
    draw_meter_panel(ctx)
    draw_level_panel(ctx)
    value_box(ctx, LEVEL_READOUT, lit)
    for knob, readout in zip(KNOBS, KNOB_READOUTS):
        draw_knob_bed(ctx, knob)
        value_box(ctx, readout, lit)
    return surface


# --------------------------------------------------------------------------

def file_name(asset, scale):
    return asset + ("" if scale == 1 else "_%dx" % scale) + ".png"


def render_all():
    """Every image at every scale, by file name."""
    images = {}
    for scale in SCALES:
        drawn = {
            "backgroundOn": draw_background(True, scale),
            "backgroundOff": draw_background(False, scale),
            "meterLeds": draw_meter_leds(scale),
            "digitGlyphs": draw_digit_glyphs(scale),
            "levelThumb": draw_level_thumb(scale),
        }
        for knob in KNOBS:
            drawn[knob.asset] = draw_knob(knob, scale)
        for asset, surface in drawn.items():
            images[file_name(asset, scale)] = surface
    return images


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "images")
    if not os.path.exists(FONT_FILE):
        sys.exit("DejaVu fonts missing: install the Debian package fonts-dejavu-core")
    os.makedirs(out_dir, exist_ok=True)
    # Render everything before writing anything, so a failure leaves the old set intact.
    images = render_all()
    for name, surface in images.items():
        write_png(surface, os.path.join(out_dir, name))
        print("wrote", os.path.normpath(os.path.join(out_dir, name)))


if __name__ == "__main__":
    main()
