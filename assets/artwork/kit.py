"""Drawing kit shared by the artwork scripts: the lounge backdrop, neon text, tiles, icons.

Only SVG Tiny 1.2 is used (gradients, paths, text, opacity), which is what QtSvg draws.
QtSvg takes one font family per text, so the Debian families are named directly
(Noto Serif CJK SC stands in for SimSun, AR PL UKai CN for KaiTi).
"""
import os
import random

HERE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SERIF = "Noto Serif CJK SC"
KAI = "AR PL UKai CN"
SANS = "Noto Sans CJK SC"
LATIN = "DejaVu Sans"

# How far the backdrop of a picture goes on past its 800 x 600 frame on each side: a display wider
# (or taller) than 4:3 shows it around the picture, the frame's contents staying in the middle.
SIDE = 400

NEON = ["#ff3cc7", "#27e0ff", "#ffc83d", "#a57bff", "#3dffa8", "#ff7a3d", "#ff5e7e", "#4d8bff"]


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def svg(width, height, body, defs=""):
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
            f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">\n'
            f'<defs>\n{defs}</defs>\n{body}</svg>\n')


def write(name, content):
    with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
        f.write(content)


def text(x, y, s, size, fill="#ffffff", family=SERIF, anchor="start", weight="bold", extra=""):
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="{weight}" '
            f'text-anchor="{anchor}" fill="{fill}" {extra}>{esc(s)}</text>\n')


def neon_text(x, y, s, size, colour, family=SERIF, anchor="start", core="#ffffff"):
    """Text with a soft coloured halo: wide faint strokes under a bright core."""
    out = ""
    for width, opacity in ((14, 0.10), (8, 0.22), (4, 0.45)):
        out += (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="bold" '
                f'text-anchor="{anchor}" fill="none" stroke="{colour}" stroke-width="{width}" '
                f'stroke-opacity="{opacity}" stroke-linejoin="round">{esc(s)}</text>\n')
    out += text(x, y, s, size, core, family, anchor, extra=f'stroke="{colour}" stroke-width="1.2"')
    return out


def glow_defs(prefix, colour):
    return (f'<radialGradient id="{prefix}" cx="0.5" cy="0.5" r="0.5">'
            f'<stop offset="0" stop-color="{colour}" stop-opacity="0.55"/>'
            f'<stop offset="0.5" stop-color="{colour}" stop-opacity="0.16"/>'
            f'<stop offset="1" stop-color="{colour}" stop-opacity="0"/></radialGradient>\n')


def lounge_defs():
    d = ('<linearGradient id="sky" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="600">'
         '<stop offset="0" stop-color="#0a0322"/><stop offset="0.55" stop-color="#1c0a46"/>'
         '<stop offset="1" stop-color="#08103a"/></linearGradient>\n'
         '<linearGradient id="beam" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#ffffff" stop-opacity="0.16"/>'
         '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>\n'
         '<linearGradient id="floor" gradientUnits="userSpaceOnUse" x1="0" y1="430" x2="0" y2="600">'
         '<stop offset="0" stop-color="#2a0d5c" stop-opacity="0"/>'
         '<stop offset="1" stop-color="#3b0f6e" stop-opacity="0.7"/></linearGradient>\n'
         '<linearGradient id="panel" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#2b145e" stop-opacity="0.85"/>'
         '<stop offset="1" stop-color="#120733" stop-opacity="0.85"/></linearGradient>\n'
         '<linearGradient id="strip" x1="0" y1="0" x2="0" y2="1">'
         '<stop offset="0" stop-color="#1b0b40" stop-opacity="0.9"/>'
         '<stop offset="1" stop-color="#0c0426" stop-opacity="0.9"/></linearGradient>\n')
    d += glow_defs("glowPink", "#ff2bd6") + glow_defs("glowCyan", "#1fd2ff") + glow_defs("glowGold", "#ffb938")
    for i, c in enumerate(NEON):
        d += (f'<linearGradient id="tile{i}" x1="0" y1="0" x2="0" y2="1">'
              f'<stop offset="0" stop-color="{c}" stop-opacity="0.30"/>'
              f'<stop offset="0.45" stop-color="#1d0b45" stop-opacity="0.92"/>'
              f'<stop offset="1" stop-color="#0d0528" stop-opacity="0.95"/></linearGradient>\n'
              f'<radialGradient id="badge{i}" cx="0.35" cy="0.3" r="0.8">'
              f'<stop offset="0" stop-color="#ffffff"/><stop offset="0.35" stop-color="{c}"/>'
              f'<stop offset="1" stop-color="{c}" stop-opacity="0.55"/></radialGradient>\n')
    return d


def lounge(seed, width=800, height=600, beams=True):
    """The common backdrop: gradient sky, two coloured glows, light beams, stars, floor. Sky, stars
    and floor go on SIDE past the frame, for displays wider or taller than the picture."""
    rnd = random.Random(seed)
    out = f'<rect x="{-SIDE}" y="{-SIDE}" width="{width + 2 * SIDE}" height="{height + 2 * SIDE}" fill="url(#sky)"/>\n'
    out += '<ellipse cx="120" cy="80" rx="360" ry="260" fill="url(#glowPink)"/>\n'
    out += '<ellipse cx="700" cy="520" rx="380" ry="280" fill="url(#glowCyan)"/>\n'
    if beams:
        for x, spread in ((170, -140), (400, 0), (630, 140)):
            out += (f'<path d="M{x - 10},0 L{x + 10},0 L{x + spread + 110},{height} '
                    f'L{x + spread - 110},{height} Z" fill="url(#beam)" opacity="0.55"/>\n')
    for _ in range(70):
        x, y, r = rnd.uniform(0, width), rnd.uniform(0, height * 0.8), rnd.choice((0.7, 1.0, 1.4, 2.0))
        out += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="#ffffff" fill-opacity="{rnd.uniform(0.25, 0.8):.2f}"/>\n'
    side = random.Random(seed + 1000)  # the stars beside the frame leave those inside as they were
    for left in (-SIDE, width):
        for _ in range(36):
            x, y, r = side.uniform(left + 3, left + SIDE - 3), side.uniform(0, height * 0.8), side.choice((0.7, 1.0, 1.4, 2.0))
            out += f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="#ffffff" fill-opacity="{side.uniform(0.25, 0.8):.2f}"/>\n'
    out += f'<rect x="{-SIDE}" y="{height - 170}" width="{width + 2 * SIDE}" height="{170 + SIDE}" fill="url(#floor)"/>\n'
    return out


def legend(name, body):
    """Marks a legend (what the keys do, the page): the program keeps the on-screen display off it."""
    return f'<g id="legend_{name}">\n{body}</g>\n'


def key_strip():
    keys = [("F1", "原唱"), ("F2", "伴唱"), ("F3", "切歌"), ("F4", "已点"), ("F5", "暂停"), ("↑↓", "音量"), ("T", "画面")]
    out = '<rect x="20" y="562" width="760" height="30" rx="15" fill="url(#strip)" stroke="#7a4dff" stroke-opacity="0.55"/>\n'
    x = 44
    for key, label in keys:
        out += text(x, 583, key, 14, "#27e0ff", LATIN)
        out += text(x + (26 if len(key) > 1 else 16), 583, label, 15, "#e9dcff", SANS, weight="normal")
        x += 106
    return legend("keys", out)


def badge(cx, cy, r, digit, colour_index):
    c = NEON[colour_index % len(NEON)]
    out = f'<circle cx="{cx}" cy="{cy}" r="{r + 5}" fill="{c}" fill-opacity="0.18"/>\n'
    out += f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="url(#badge{colour_index % len(NEON)})" stroke="#ffffff" stroke-width="1.5"/>\n'
    out += text(cx, cy + r * 0.42, str(digit), int(r * 1.25), "#1a0638", LATIN, "middle")
    return out


def tile(x, y, w, h, digit, label, ci, icon="", label_size=34):
    c = NEON[ci % len(NEON)]
    out = f'<rect x="{x - 4}" y="{y - 4}" width="{w + 8}" height="{h + 8}" rx="22" fill="none" stroke="{c}" stroke-opacity="0.18" stroke-width="8"/>\n'
    out += f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="18" fill="url(#tile{ci % len(NEON)})" stroke="{c}" stroke-width="2.5"/>\n'
    out += f'<path d="M{x + 20},{y + 3} H{x + w - 20}" stroke="#ffffff" stroke-opacity="0.35" stroke-width="2" stroke-linecap="round"/>\n'
    out += badge(x + 34, y + 34, 22, digit, ci)
    out += icon
    out += text(x + w / 2, y + h - 24, label, label_size, "#ffffff", SERIF, "middle",
                extra=f'stroke="{c}" stroke-width="0.8"')
    return out


# ---- small vector icons, drawn around a centre point ----

def icon_mic(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})">'
            f'<rect x="-9" y="-26" width="18" height="30" rx="9" fill="{colour}" fill-opacity="0.9"/>'
            f'<path d="M-15,-4 Q-15,14 0,14 Q15,14 15,-4" fill="none" stroke="{colour}" stroke-width="3"/>'
            f'<path d="M0,14 V24 M-9,24 H9" stroke="{colour}" stroke-width="3" stroke-linecap="round"/>'
            f'<path d="M-4,-20 V-4" stroke="#ffffff" stroke-opacity="0.6" stroke-width="2" stroke-linecap="round"/>'
            f'</g>\n')


def icon_note(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})">'
            f'<path d="M-6,12 V-16 L14,-20 V8" fill="none" stroke="{colour}" stroke-width="3"/>'
            f'<ellipse cx="-10" cy="13" rx="6" ry="4.5" fill="{colour}"/>'
            f'<ellipse cx="10" cy="9" rx="6" ry="4.5" fill="{colour}"/></g>\n')


def icon_person(cx, cy, s, colour, long_hair=False):
    hair = (f'<path d="M-13,-14 Q-15,-34 0,-34 Q15,-34 13,-14 L15,2 L-15,2 Z" fill="{colour}" fill-opacity="0.55"/>'
            if long_hair else "")
    return (f'<g transform="translate({cx},{cy}) scale({s})">{hair}'
            f'<circle cx="0" cy="-18" r="11" fill="{colour}"/>'
            f'<path d="M-22,20 Q-22,-2 0,-2 Q22,-2 22,20 Z" fill="{colour}"/></g>\n')


def icon_group(cx, cy, s, colour):
    return (icon_person(cx - 20 * s, cy + 4 * s, s * 0.8, colour) + icon_person(cx + 20 * s, cy + 4 * s, s * 0.8, colour)
            + icon_person(cx, cy, s, colour))


def icon_search(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})">'
            f'<circle cx="-4" cy="-4" r="15" fill="none" stroke="{colour}" stroke-width="4"/>'
            f'<path d="M7,7 L20,20" stroke="{colour}" stroke-width="6" stroke-linecap="round"/></g>\n')


def icon_globe(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})" fill="none" stroke="{colour}" stroke-width="2.5">'
            f'<circle r="20"/><ellipse rx="9" ry="20"/><path d="M-20,0 H20 M-17,-10 H17 M-17,10 H17"/></g>\n')


def icon_grid(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})" fill="{colour}">'
            f'<rect x="-20" y="-20" width="17" height="17" rx="4"/><rect x="3" y="-20" width="17" height="17" rx="4" fill-opacity="0.6"/>'
            f'<rect x="-20" y="3" width="17" height="17" rx="4" fill-opacity="0.6"/><rect x="3" y="3" width="17" height="17" rx="4"/></g>\n')


def icon_star(cx, cy, s, colour):
    return (f'<g transform="translate({cx},{cy}) scale({s})">'
            f'<path d="M0,-22 L6,-7 L22,-7 L9,3 L14,19 L0,9 L-14,19 L-9,3 L-22,-7 L-6,-7 Z" fill="{colour}"/></g>\n')


def icon_glyph(cx, cy, glyph, size, colour, family=SERIF):
    return text(cx, cy + size * 0.36, glyph, size, colour, family, "middle")


def header(title, subtitle, colour):
    out = neon_text(400, 78, title, 50, colour, KAI, "middle")
    out += f'<path d="M190,98 H610" stroke="{colour}" stroke-width="2" stroke-opacity="0.8"/>\n'
    out += f'<path d="M150,98 H650" stroke="{colour}" stroke-width="6" stroke-opacity="0.15"/>\n'
    out += legend("hint", text(400, 128, subtitle, 20, "#d9c9ff", SANS, "middle", weight="normal"))
    return out


