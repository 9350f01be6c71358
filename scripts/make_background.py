#!/usr/bin/python3
"""Draws the Vesmire editor background: 450x310 RGBA PNG, or the same picture larger.

The knobs themselves are drawn by the framework on top of this picture, so
the picture only provides the panel, a recessed well behind each dial, a
dark readout slot behind each value box, and the branding in free space.
Every shape is drawn in the window's own coordinates; the larger picture only
scales the drawing, so a window shown above 100% gets edges as sharp as its text.
Where the scaled size is no whole number of pixels (1.75 times 450 is 787.5), the
picture is the next whole number larger, its last column and row the drawing's edge
as the screen's pixels there show it.
"""
import math
import struct
import sys
import zlib

import cairo

W, H = 450, 310

# Knob component origins (140x140 each); dial centre is (x+70, y+62.5).
KNOBS = [(5, 10), (155, 10), (305, 10), (80, 150), (230, 150)]
WELL_R = 60.0
ACCENT = (0x42 / 255, 0xA2 / 255, 0xC8 / 255)

SANS = "DejaVu Sans"
SANS_COND = "DejaVu Sans Condensed"


def rgb(hexval, a=1.0):
    return ((hexval >> 16 & 255) / 255, (hexval >> 8 & 255) / 255, (hexval & 255) / 255, a)


class XorShift:
    """Tiny fixed-seed PRNG so the texture never depends on library versions."""

    def __init__(self, seed):
        self.s = seed & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s / 4294967296.0


def set_font(ctx, family, size, bold=False):
    ctx.select_font_face(family, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    fo = cairo.FontOptions()
    # Unhinted outlines: identical glyph shapes whatever the local fontconfig says.
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(fo)


def spaced_width(ctx, text, tracking):
    return sum(ctx.text_extents(ch).x_advance for ch in text) + tracking * (len(text) - 1)


def spaced_path(ctx, text, cx, baseline, tracking):
    """Adds a letter-spaced text outline centred on cx."""
    x = cx - spaced_width(ctx, text, tracking) / 2
    for ch in text:
        ctx.move_to(x, baseline)
        ctx.text_path(ch)
        x += ctx.text_extents(ch).x_advance + tracking


def rounded_rect(ctx, x, y, w, h, r):
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def brushed_texture():
    """Horizontal streaks, stored premultiplied: light above zero, dark below."""
    rng = XorShift(0x5EED1234)
    data = bytearray(W * H * 4)
    span = 24
    for y in range(H):
        row_bias = (rng.next() - 0.5) * 0.6
        raw = [rng.next() - 0.5 for _ in range(W + span)]
        acc = sum(raw[:span])
        for x in range(W):
            v = acc / span * 3.2 + row_bias + (raw[x] * 0.25)
            acc += raw[x + span] - raw[x]
            a = int(min(1.0, abs(v)) * 14)
            i = (y * W + x) * 4
            if v > 0:
                data[i:i + 4] = bytes((a, a, a, a))
            else:
                data[i + 3] = a
    return cairo.ImageSurface.create_for_data(data, cairo.FORMAT_ARGB32, W, H, W * 4)


def draw_panel(ctx):
    g = cairo.LinearGradient(0, 0, 0, H)
    g.add_color_stop_rgba(0.0, *rgb(0x34404A))
    g.add_color_stop_rgba(0.55, *rgb(0x29333B))
    g.add_color_stop_rgba(1.0, *rgb(0x1C2329))
    ctx.set_source(g)
    ctx.paint()

    ctx.set_source_surface(brushed_texture(), 0, 0)
    ctx.paint()

    # Gentle vignette pulls the eye to the controls.
    v = cairo.RadialGradient(W / 2, H * 0.45, 80, W / 2, H * 0.45, 300)
    v.add_color_stop_rgba(0.0, 0, 0, 0, 0.0)
    v.add_color_stop_rgba(1.0, 0, 0, 0, 0.45)
    ctx.set_source(v)
    ctx.paint()

    # Thin bevel: light top edge, dark sides, then an inner hairline.
    ctx.set_line_width(1.0)
    rounded_rect(ctx, 0.5, 0.5, W - 1, H + 20, 9)
    b = cairo.LinearGradient(0, 0, 0, H)
    b.add_color_stop_rgba(0.0, 1, 1, 1, 0.22)
    b.add_color_stop_rgba(0.3, 1, 1, 1, 0.05)
    b.add_color_stop_rgba(1.0, 1, 1, 1, 0.0)
    ctx.set_source(b)
    ctx.stroke()
    rounded_rect(ctx, 3.5, 3.5, W - 7, H + 20, 7)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.stroke()

    # Faint accent strip along the top in the controls' own blue.
    a = cairo.LinearGradient(40, 0, W - 40, 0)
    a.add_color_stop_rgba(0.0, *ACCENT, 0.0)
    a.add_color_stop_rgba(0.5, *ACCENT, 0.55)
    a.add_color_stop_rgba(1.0, *ACCENT, 0.0)
    ctx.set_source(a)
    ctx.rectangle(40, 1.5, W - 80, 1.0)
    ctx.fill()


def dial_angle_point(cx, cy, theta, r):
    # theta is clockwise from 12 o'clock, as the knobs use.
    return cx + r * math.sin(theta), cy - r * math.cos(theta)


def draw_well(ctx, cx, cy):
    R = WELL_R
    # Soft drop of the panel around the hole.
    for i in range(6):
        ctx.arc(cx, cy + 1.0, R + 4 - i * 0.6, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.05)
        ctx.fill()

    # Upper outer lip catches the light.
    lip = cairo.LinearGradient(0, cy - R, 0, cy + R)
    lip.add_color_stop_rgba(0.0, 1, 1, 1, 0.20)
    lip.add_color_stop_rgba(0.45, 1, 1, 1, 0.0)
    ctx.set_source(lip)
    ctx.set_line_width(1.0)
    ctx.arc(cx, cy, R + 1.5, 0, 2 * math.pi)
    ctx.stroke()

    # Wall: shadowed at the top, lit on the lower rim.
    wall = cairo.LinearGradient(0, cy - R, 0, cy + R)
    wall.add_color_stop_rgba(0.0, *rgb(0x07090B))
    wall.add_color_stop_rgba(0.5, *rgb(0x151B1F))
    wall.add_color_stop_rgba(1.0, *rgb(0x4A5862))
    ctx.set_source(wall)
    ctx.arc(cx, cy, R, 0, 2 * math.pi)
    ctx.fill()

    # Floor: dark and smooth so the blue name at the centre stays readable.
    fr = R - 3.0
    floor = cairo.RadialGradient(cx, cy - 6, 4, cx, cy, fr)
    floor.add_color_stop_rgba(0.0, *rgb(0x161D21))
    floor.add_color_stop_rgba(0.7, *rgb(0x0F1417))
    floor.add_color_stop_rgba(1.0, *rgb(0x0B0F11))
    ctx.set_source(floor)
    ctx.arc(cx, cy, fr, 0, 2 * math.pi)
    ctx.fill()

    # Inner shadow cast by the upper wall.
    ctx.save()
    ctx.arc(cx, cy, fr, 0, 2 * math.pi)
    ctx.clip()
    for i in range(8):
        ctx.set_line_width(2.0)
        ctx.arc(cx, cy - 2.0, fr + 1 - i * 1.2, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.16)
        ctx.stroke()
    ctx.restore()

    # A satin bed under the knob's arc. The framework draws the arc's track and its
    # value part in two dark greys; against a lighter bed both read as grooves.
    arc_r, half = 48.5, 5.5
    bed = cairo.LinearGradient(0, cy - arc_r, 0, cy + arc_r)
    bed.add_color_stop_rgba(0.0, *rgb(0x6A7A84))
    bed.add_color_stop_rgba(1.0, *rgb(0x46545D))
    ctx.set_source(bed)
    ctx.set_line_width(2 * half)
    ctx.arc(cx, cy, arc_r, 0, 2 * math.pi)
    ctx.stroke()
    for r, alpha in ((arc_r - half, 0.55), (arc_r + half, 0.35)):
        ctx.set_source_rgba(0, 0, 0, alpha)
        ctx.set_line_width(1.0)
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        ctx.stroke()

    # Faint lit edge on the lower floor rim.
    rim = cairo.LinearGradient(0, cy, 0, cy + fr)
    rim.add_color_stop_rgba(0.0, 1, 1, 1, 0.0)
    rim.add_color_stop_rgba(1.0, 1, 1, 1, 0.10)
    ctx.set_source(rim)
    ctx.set_line_width(1.0)
    ctx.arc(cx, cy, fr - 0.5, 0.15 * math.pi, 0.85 * math.pi)
    ctx.stroke()

    # Scale ticks just outside the well, over the knob's sweep.
    n = 11
    for k in range(n):
        theta = 1.2 * math.pi + 1.6 * math.pi * k / (n - 1)
        major = k in (0, n // 2, n - 1)
        r0, r1 = R + 3.0, R + (7.0 if major else 5.5)
        x0, y0 = dial_angle_point(cx, cy, theta, r0)
        x1, y1 = dial_angle_point(cx, cy, theta, r1)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        ctx.set_line_width(1.4 if major else 1.0)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_source_rgba(0.80, 0.87, 0.92, 0.45 if major else 0.25)
        ctx.stroke()


def draw_readout(ctx, bx, by):
    """Recessed slot behind a 70x15 value box."""
    x, y, w, h = bx - 2, by - 1, 74, 17
    rounded_rect(ctx, x, y + 1, w, h, 5)
    ctx.set_source_rgba(1, 1, 1, 0.07)
    ctx.fill()
    rounded_rect(ctx, x, y, w, h, 5)
    ctx.set_source_rgba(*rgb(0x0C1012))
    ctx.fill()
    ctx.save()
    rounded_rect(ctx, x, y, w, h, 5)
    ctx.clip()
    sh = cairo.LinearGradient(0, y, 0, y + 5)
    sh.add_color_stop_rgba(0.0, 0, 0, 0, 0.6)
    sh.add_color_stop_rgba(1.0, 0, 0, 0, 0.0)
    ctx.set_source(sh)
    ctx.paint()
    ctx.restore()


def draw_emblem(ctx, cx, cy, r):
    """Three phase-shifted waves in a ring: several voices, one sound."""
    ctx.save()
    ctx.arc(cx, cy + 1, r, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.06)
    ctx.set_line_width(1.5)
    ctx.stroke()
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill_preserve()
    ctx.set_source_rgba(*ACCENT, 0.55)
    ctx.set_line_width(1.2)
    ctx.stroke()
    ctx.arc(cx, cy, r - 2.2, 0, 2 * math.pi)
    ctx.clip()
    for k, (alpha, phase) in enumerate(((0.35, 0.9), (0.55, 0.45), (0.95, 0.0))):
        ctx.new_path()
        steps = 60
        for i in range(steps + 1):
            t = i / steps
            x = cx - r + 2 * r * t
            y = cy + (r * 0.42) * math.sin(2 * math.pi * 1.25 * t + phase) * math.sin(math.pi * t)
            if i == 0:
                ctx.move_to(x, y)
            else:
                ctx.line_to(x, y)
        ctx.set_line_width(1.6 if k == 2 else 1.2)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_source_rgba(*ACCENT, alpha)
        ctx.stroke()
    ctx.restore()


def draw_screw(ctx, cx, cy, slot_angle):
    r = 4.0
    ctx.arc(cx, cy + 0.8, r + 0.6, 0, 2 * math.pi)
    ctx.set_source_rgba(1, 1, 1, 0.08)
    ctx.fill()
    ctx.arc(cx, cy, r + 0.4, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.fill()
    head = cairo.RadialGradient(cx - 1.5, cy - 1.5, 0.5, cx, cy, r)
    head.add_color_stop_rgba(0.0, *rgb(0x8A979F))
    head.add_color_stop_rgba(1.0, *rgb(0x3A444B))
    ctx.set_source(head)
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    ctx.fill()
    dx, dy = math.cos(slot_angle) * (r - 0.8), math.sin(slot_angle) * (r - 0.8)
    ctx.move_to(cx - dx, cy - dy)
    ctx.line_to(cx + dx, cy + dy)
    ctx.set_line_width(1.2)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    ctx.set_source_rgba(*rgb(0x161B1F))
    ctx.stroke()


def engraved_text(ctx, text, cx, baseline, family, size, bold, tracking, fill):
    set_font(ctx, family, size, bold)
    # Dark bite above, light catch below: reads as cut into the plate.
    ctx.new_path()
    spaced_path(ctx, text, cx, baseline + 1, tracking)
    ctx.set_source_rgba(1, 1, 1, 0.08)
    ctx.fill()
    spaced_path(ctx, text, cx, baseline - 0.7, tracking)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    spaced_path(ctx, text, cx, baseline, tracking)
    ctx.set_source(fill)
    ctx.fill()


def draw_branding(ctx):
    # Left column (x 0..80): product emblem and name.
    lx = 44
    draw_emblem(ctx, lx, 196, 19)
    silver = cairo.LinearGradient(0, 226, 0, 244)
    silver.add_color_stop_rgba(0.0, *rgb(0xF2F6F8))
    silver.add_color_stop_rgba(1.0, *rgb(0xA9B8C0))
    engraved_text(ctx, "Vesmire", lx, 243, SANS_COND, 16.5, True, 0.3, silver)
    sub = cairo.SolidPattern(*ACCENT, 0.9)
    engraved_text(ctx, "STEREO", lx, 259, SANS, 8, True, 1.6, sub)
    engraved_text(ctx, "CHORUS", lx, 270, SANS, 8, True, 1.6, sub)

    # Right column (x 370..450): maker mark and name.
    rx = W - lx
    ctx.save()
    ctx.translate(rx, 200)
    # A folded-wing chevron mark.
    for dx, alpha in ((-1, 0.9), (1, 0.6)):
        ctx.move_to(0, 8)
        ctx.line_to(dx * 16, -8)
        ctx.line_to(dx * 7, -4)
        ctx.close_path()
        ctx.set_source_rgba(0.86, 0.91, 0.94, alpha * 0.85)
        ctx.fill()
    ctx.move_to(0, -12)
    ctx.line_to(3.5, -6)
    ctx.line_to(0, 2)
    ctx.line_to(-3.5, -6)
    ctx.close_path()
    ctx.set_source_rgba(*ACCENT, 0.9)
    ctx.fill()
    ctx.restore()
    grey = cairo.SolidPattern(*rgb(0xC9D3D9))
    engraved_text(ctx, "Corvane", rx, 234, SANS, 12.5, True, 0.6, grey)
    ctx.set_source_rgba(*ACCENT, 0.5)
    ctx.rectangle(rx - 22, 242, 44, 1)
    ctx.fill()


def render(scale=1):
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, math.ceil(W * scale), math.ceil(H * scale))
    ctx = cairo.Context(surf)
    ctx.set_antialias(cairo.ANTIALIAS_GRAY)
    if scale != 1:
        # Everything below draws in window pixels, the brushed texture too, which the
        # enlargement smooths rather than redraws, so both pictures look alike.
        ctx.scale(scale, scale)

    ctx.push_group()
    draw_panel(ctx)
    for kx, ky in KNOBS:
        draw_well(ctx, kx + 70, ky + 62.5)
    for kx, ky in KNOBS:
        draw_readout(ctx, kx + 35, ky + 125)
    draw_branding(ctx)
    # Fixed slot angles: looks hand-assembled, stays reproducible.
    for (sx, sy), ang in zip(((14, 164), (W - 14, 164), (14, 280), (W - 14, 280)),
                             (0.35, 1.1, 2.2, 0.8)):
        draw_screw(ctx, sx, sy, ang)
    ctx.pop_group_to_source()

    # Rounded top corners; the lower edge dissolves into the black strip below.
    ctx.save()
    rounded_rect(ctx, 0, 0, W, H + 40, 10)
    ctx.clip()
    fade = cairo.LinearGradient(0, 0, 0, H)
    fade.add_color_stop_rgba(0.0, 0, 0, 0, 1)
    fade.add_color_stop_rgba((H - 16) / H, 0, 0, 0, 1)
    fade.add_color_stop_rgba(1.0, 0, 0, 0, 0)
    ctx.mask(fade)
    ctx.restore()
    surf.flush()
    return surf


def png_bytes(surf):
    """Own PNG encoder: always RGBA8 colour type 6, no interlace, no timestamps."""
    width, height, stride = surf.get_width(), surf.get_height(), surf.get_stride()
    src = bytes(surf.get_data())
    little = sys.byteorder == "little"
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        row = src[y * stride:(y + 1) * stride]
        for x in range(width):
            p = row[x * 4:x * 4 + 4]
            if little:
                b, g, r, a = p
            else:
                a, r, g, b = p
            if a == 0:
                raw += b"\0\0\0\0"
            elif a == 255:
                raw += bytes((r, g, b, 255))
            else:
                # Cairo stores premultiplied colour; PNG wants straight alpha.
                raw += bytes((min(255, (r * 255 + a // 2) // a),
                              min(255, (g * 255 + a // 2) // a),
                              min(255, (b * 255 + a // 2) // a), a))

    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body
                + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit("usage: make_background.py OUT.png [SCALE]")
    scale = float(sys.argv[2]) if len(sys.argv) == 3 else 1
    if not 1 <= scale <= 4:
        sys.exit("make_background.py: SCALE must be from 1 to 4 (1.5, 1.75, 2, ...)")
    scale = int(scale) if scale == int(scale) else scale
    data = png_bytes(render(scale))
    with open(sys.argv[1], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
