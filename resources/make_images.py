#!/usr/bin/env python3
"""Draws the program's own images once; the results are committed.

  resources/icons/*.png       splash screens and window icons
  widgets/builtinImages.cpp  the toolbar, view and tree images as XPM data

Run from anywhere: python3 resources/make_images.py (ImageMagick's convert
puts the product names on the splash screens).
"""
import math
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)


class Canvas:
    """An RGBA picture painted with anti-aliased shapes (4 x 4 samples)."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = [[list(fill) for _ in range(w)] for _ in range(h)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = colour
        a = a / 255.0 * coverage
        d = self.px[y][x]
        da = d[3] / 255.0
        oa = a + da * (1 - a)
        if oa <= 0:
            return
        for i, c in enumerate((r, g, b)):
            d[i] = (c * a + d[i] * da * (1 - a)) / oa
        d[3] = oa * 255

    def shape(self, inside, colour, box=None, hard=False):
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.w, int(x1) + 2), min(self.h, int(y1) + 2)
        n = 4
        for y in range(y0, y1):
            for x in range(x0, x1):
                if hard:
                    cov = 1.0 if inside(x + 0.5, y + 0.5) else 0.0
                else:
                    hits = sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for i in range(n) for j in range(n))
                    cov = hits / (n * n)
                self.blend(x, y, colour, cov)

    def line(self, ax, ay, bx, by, width, colour, hard=False):
        def inside(x, y):
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy
            t = 0 if ll == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / ll))
            px, py = ax + t * dx, ay + t * dy
            return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
        m = width
        self.shape(inside, colour, (min(ax, bx) - m, min(ay, by) - m, max(ax, bx) + m, max(ay, by) + m), hard)

    def polyline(self, pts, width, colour, hard=False):
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            self.line(ax, ay, bx, by, width, colour, hard)

    def ring(self, cx, cy, r, width, colour, hard=False):
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            return r - width / 2 <= d <= r + width / 2
        self.shape(inside, colour, (cx - r - width, cy - r - width, cx + r + width, cy + r + width), hard)

    def disc(self, cx, cy, r, colour, hard=False):
        self.shape(lambda x, y: math.hypot(x - cx, y - cy) <= r, colour, (cx - r, cy - r, cx + r, cy + r), hard)

    def rect(self, x0, y0, x1, y1, colour):
        # pixel indices x0..x1 and y0..y1, both inclusive
        self.shape(lambda x, y: x0 <= x < x1 + 1 and y0 <= y < y1 + 1, colour, (x0, y0, x1, y1), True)

    def polygon(self, pts, colour, hard=False):
        def inside(x, y):
            c = False
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                    c = not c
            return c
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        self.shape(inside, colour, (min(xs), min(ys), max(xs), max(ys)), hard)

    def png(self, path):
        raw = b""
        for row in self.px:
            raw += b"\0" + bytes(int(round(max(0, min(255, v)))) for p in row for v in p)
        def chunk(kind, data):
            c = kind + data
            return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
            f.write(chunk(b"IEND", b""))

    def xpm(self, name):
        """C source of an XPM image; pixels are opaque or transparent."""
        colours = {}
        rows = []
        keys = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
        for row in self.px:
            line = ""
            for r, g, b, a in row:
                if a < 128:
                    key = "None"
                else:
                    key = "#%02X%02X%02X" % (int(round(r)), int(round(g)), int(round(b)))
                if key not in colours:
                    colours[key] = " " if key == "None" else keys[len(colours) - (1 if "None" in colours else 0)]
                line += colours[key]
            rows.append(line)
        out = ["static const char *const %s[] = {" % name,
               '    "%d %d %d 1",' % (self.w, self.h, len(colours))]
        for key, ch in colours.items():
            out.append('    "%s c %s",' % (ch, key))
        for i, row in enumerate(rows):
            out.append('    "%s"%s' % (row, "," if i + 1 < len(rows) else ""))
        out.append("};")
        return "\n".join(out)


BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)
DARK = (40, 48, 64, 255)
BLUE = (40, 90, 200, 255)
LENS = (200, 225, 255, 255)
RED = (210, 40, 40, 255)
GREEN = (30, 140, 60, 255)
FRAME = (0xA0, 0xA0, 0xF0, 255)


def magnifier(c):
    c.disc(9.5, 9.5, 6.5, LENS, hard=True)
    c.ring(9.5, 9.5, 6.5, 2.0, DARK, hard=True)
    c.line(14.5, 14.5, 20.5, 20.5, 3.2, DARK, hard=True)


def tool_zoom_in():
    c = Canvas(23, 23)
    magnifier(c)
    c.rect(6, 9, 13, 10, BLUE)
    c.rect(9, 6, 10, 13, BLUE)
    return c


def tool_zoom_out():
    c = Canvas(23, 23)
    magnifier(c)
    c.rect(6, 9, 13, 10, BLUE)
    return c


def tool_zoom_area():
    c = Canvas(23, 23)
    c.rect(5, 5, 17, 17, WHITE)
    for x0, y0, x1, y1 in ((5, 5, 17, 5), (5, 17, 17, 17), (5, 5, 5, 17), (17, 5, 17, 17)):
        c.rect(x0, y0, x1, y1, RED)
    # corner arrows pointing outwards
    for sx, sy in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        cx = 11 - sx * 10
        cy = 11 - sy * 10
        c.polygon([(cx + 0.5, cy + 0.5), (cx + sx * 5 + 0.5, cy + 0.5), (cx + 0.5, cy + sy * 5 + 0.5)], DARK, hard=True)
    c.rect(9, 9, 13, 13, BLUE)
    return c


def tool_zoom_selection():
    c = Canvas(23, 23)
    magnifier(c)
    for x0, y0, x1, y1 in ((6, 6, 13, 6), (6, 13, 13, 13), (6, 6, 6, 13), (13, 6, 13, 13)):
        c.rect(x0, y0, x1, y1, GREEN)
    return c


def tool_point_drag():
    c = Canvas(25, 25)
    pts = [(3.5, 20.5), (9.5, 6.5), (16.5, 15.5), (21.5, 4.5)]
    c.polyline(pts, 1.6, DARK, hard=True)
    for x, y in pts:
        c.rect(x - 2, y - 2, x + 1, y + 1, WHITE)
        for x0, y0, x1, y1 in ((x - 2, y - 2, x + 1, y - 2), (x - 2, y + 1, x + 1, y + 1),
                               (x - 2, y - 2, x - 2, y + 1), (x + 1, y - 2, x + 1, y + 1)):
            c.rect(x0, y0, x1, y1, DARK)
    x, y = pts[2]
    c.rect(x - 2, y - 2, x + 1, y + 1, RED)
    # the drag direction
    c.line(17.5, 17.5, 21.5, 21.5, 1.4, BLUE, hard=True)
    c.polygon([(22.5, 22.5), (18.5, 22.5), (22.5, 18.5)], BLUE, hard=True)
    return c


def view_base():
    c = Canvas(27, 27)
    for y in range(1, 26):
        for x in range(1, 26):
            if ((x // 2) + (y // 2)) % 2 == 0:
                c.px[y][x] = list(WHITE)
    for x in range(27):
        c.px[0][x] = list(FRAME)
        c.px[26][x] = list(FRAME)
    for y in range(27):
        c.px[y][0] = list(FRAME)
        c.px[y][26] = list(FRAME)
    for x, y in ((0, 0), (26, 0), (0, 26), (26, 26)):
        c.px[y][x] = [0, 0, 0, 0]
    return c


def axes(c, ox, oy, length, third=False):
    c.rect(ox, oy, ox + length, oy, BLACK)
    c.polygon([(ox + length + 2.5, oy + 0.5), (ox + length - 0.5, oy - 1.5), (ox + length - 0.5, oy + 2.5)], BLACK, hard=True)
    c.rect(ox, oy - length, ox, oy, BLACK)
    c.polygon([(ox + 0.5, oy - length - 2.5), (ox - 1.5, oy - length + 0.5), (ox + 2.5, oy - length + 0.5)], BLACK, hard=True)
    if third:
        c.line(ox + 0.5, oy + 0.5, ox - 3.5, oy + 4.5, 1.0, BLACK, hard=True)


def outline(c, x0, y0, x1, y1):
    for a in ((x0, y0, x1, y0), (x0, y1, x1, y1), (x0, y0, x0, y1), (x1, y0, x1, y1)):
        c.rect(*a, BLACK)


def view_top():
    c = view_base()
    outline(c, 9, 4, 22, 17)
    axes(c, 4, 22, 8)
    return c


def view_side():
    c = view_base()
    c.rect(7, 8, 22, 10, BLACK)
    axes(c, 4, 22, 8)
    return c


def view_3d():
    c = view_base()
    front = [(8.5, 11.5), (17.5, 11.5), (17.5, 18.5), (8.5, 18.5)]
    back = [(x + 5, y - 5) for x, y in front]
    for a, b in zip(front, front[1:] + front[:1]):
        c.line(a[0], a[1], b[0], b[1], 1.0, BLACK, hard=True)
    for a, b in zip(back, back[1:] + back[:1]):
        c.line(a[0], a[1], b[0], b[1], 1.0, BLACK, hard=True)
    for a, b in zip(front, back):
        c.line(a[0], a[1], b[0], b[1], 1.0, BLACK, hard=True)
    axes(c, 5, 21, 4, third=True)
    return c


def view_split():
    c = view_base()
    outline(c, 4, 4, 22, 22)
    c.rect(13, 4, 13, 22, BLACK)
    c.rect(4, 13, 22, 13, BLACK)
    return c


def tree_hatch():
    # A framed square filled with diagonal hatch lines: the tree icon of the
    # hatches a CLI import brings in.
    c = Canvas(15, 15)
    c.rect(1, 1, 13, 13, WHITE)
    for y in range(1, 14):
        for x in range(1, 14):
            if (x + y) % 4 == 0:
                c.px[y][x] = list(BLUE)
    for x0, y0, x1, y1 in ((0, 0, 14, 0), (0, 14, 14, 14), (0, 0, 0, 14), (14, 0, 14, 14)):
        c.rect(x0, y0, x1, y1, DARK)
    return c


def window_icon(accent):
    c = Canvas(48, 48)
    c.disc(24, 24, 22, (28, 36, 56, 255))
    c.ring(24, 24, 22, 2.0, accent)
    # a marked path: a wave ending in a bright spot
    pts = [(9 + i * 0.5, 30 - 9 * math.sin(i / 6.0)) for i in range(0, 55)]
    c.polyline(pts, 3.0, accent)
    c.disc(pts[-1][0], pts[-1][1], 4.0, (255, 255, 255, 255))
    c.disc(pts[-1][0], pts[-1][1], 2.2, accent)
    return c


def splash(accent, name, tagline, path):
    w, h = 480, 270
    c = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            t = (x / w) * 0.4 + (y / h) * 0.6
            c.px[y][x] = [18 + 20 * t, 26 + 34 * t, 44 + 50 * t, 255]
    # the working area grid
    for gx in range(40, w, 40):
        c.rect(gx, 0, gx, h - 1, (255, 255, 255, 18))
    for gy in range(30, h, 40):
        c.rect(0, gy, w - 1, gy, (255, 255, 255, 18))
    pts = [(40 + i * 2.0, 190 - 48 * math.sin(i / 24.0) * math.exp(-i / 260.0)) for i in range(0, 200)]
    c.polyline(pts, 4.0, accent)
    ex, ey = pts[-1]
    c.disc(ex, ey, 10, (255, 255, 255, 90))
    c.disc(ex, ey, 6, (255, 255, 255, 255))
    c.line(ex, ey, ex + 40, 0, 2.0, (255, 255, 255, 120))
    c.png(path)
    font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
    font2 = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
    subprocess.run(["convert", path, "-font", font, "-pointsize", "46", "-fill", "white",
                    "-annotate", "+40+80", name, "-font", font2, "-pointsize", "17",
                    "-fill", "#C8D4F0", "-annotate", "+42+112", tagline, path], check=True)


def main():
    write_icons()
    write_builtin_images()


def write_icons():
    icons = os.path.join(HERE, "icons")
    os.makedirs(icons, exist_ok=True)
    window_icon((255, 90, 60, 255)).png(os.path.join(icons, "quorvx_icon.png"))
    window_icon((90, 200, 120, 255)).png(os.path.join(icons, "vado_icon.png"))
    splash((255, 90, 60, 255), "Quorvex", "Laser marking jobs, prepared and marked", os.path.join(icons, "splash.png"))
    splash((90, 200, 120, 255), "Vardelo", "Jobs for tool-guided machines", os.path.join(icons, "vardelo_splash.png"))


def write_builtin_images():
    images = [
        ("zoomInImage", tool_zoom_in()), ("zoomOutImage", tool_zoom_out()),
        ("zoomAreaImage", tool_zoom_area()), ("zoomSelectionImage", tool_zoom_selection()),
        ("pointDragImage", tool_point_drag()),
        ("viewTopImage", view_top()), ("viewRightImage", view_side()), ("viewFrontImage", view_side()),
        ("view3DImage", view_3d()), ("viewSplitImage", view_split()),
        ("treeHatchImage", tree_hatch()),
    ]
    src = ["// Generated by resources/make_images.py; edit the drawing there.",
           "#include \"widgets/builtinImages.h\"", "", "namespace {", ""]
    for name, c in images:
        src.append(c.xpm(name))
        src.append("")
    src.append("} // namespace")
    src.append("")
    src.append("const char *const *builtinImage(builtinImageId id)")
    src.append("{")
    src.append("    switch (id) {")
    enum = ["IMAGE_ZOOM_IN", "IMAGE_ZOOM_OUT", "IMAGE_ZOOM_AREA", "IMAGE_ZOOM_SELECTION", "IMAGE_POINT_DRAG",
            "IMAGE_VIEW_TOP", "IMAGE_VIEW_RIGHT", "IMAGE_VIEW_FRONT", "IMAGE_VIEW_3D", "IMAGE_VIEW_SPLIT",
            "IMAGE_TREE_HATCH"]
    for e, (name, _) in zip(enum, images):
        src.append("    case %s:" % e)
        src.append("        return %s;" % name)
    src.append("    }")
    src.append("    return nullptr;")
    src.append("}")
    src.append("")
    src.append("wxBitmap builtinBitmap(builtinImageId id)")
    src.append("{")
    src.append("    const char *const *data = builtinImage(id);")
    src.append("    return data ? wxBitmap(data) : wxBitmap();")
    src.append("}")
    with open(os.path.join(TOP, "app", "widgets", "builtinImages.cpp"), "w") as f:
        f.write("\n".join(src) + "\n")


if __name__ == "__main__":
    main()
