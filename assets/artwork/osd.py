"""The on-screen display's panels: the act panel (volume, version, pause, key, skip), its narrow
form for the space beside the menus on a wide display, and the
"next song" band. The program draws their texts, bar and key meter; these give the frame."""
from kit import NEON, svg, write


def panel(name, width, height, colour):
    defs = (f'<linearGradient id="fill" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="#2b145e" stop-opacity="0.88"/>'
            f'<stop offset="1" stop-color="#0c0426" stop-opacity="0.88"/></linearGradient>\n'
            f'<linearGradient id="shine" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="#ffffff" stop-opacity="0.18"/>'
            f'<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>\n')
    r = min(width, height) // 4
    body = ""
    # A soft neon halo, then the glass panel, its shine and a bright edge.
    for grow, opacity in ((5, 0.10), (3, 0.22), (1.5, 0.45)):
        body += (f'<rect x="{6 - grow}" y="{6 - grow}" width="{width - 12 + 2 * grow}" height="{height - 12 + 2 * grow}" '
                 f'rx="{r + grow}" ry="{r + grow}" fill="none" stroke="{colour}" stroke-width="{grow}" '
                 f'stroke-opacity="{opacity}"/>\n')
    body += f'<rect x="6" y="6" width="{width - 12}" height="{height - 12}" rx="{r}" ry="{r}" fill="url(#fill)"/>\n'
    body += (f'<rect x="9" y="8" width="{width - 18}" height="{(height - 12) // 2}" rx="{r - 2}" ry="{r - 2}" '
             f'fill="url(#shine)"/>\n')
    body += (f'<rect x="6" y="6" width="{width - 12}" height="{height - 12}" rx="{r}" ry="{r}" fill="none" '
             f'stroke="{colour}" stroke-width="1.5"/>\n')
    write(name, svg(width, height, body, defs))


def make_osd():
    panel("osd_panel.svg", 300, 72, NEON[1])
    panel("osd_panel_side.svg", 116, 150, NEON[1])  # beside the menus on a wide display
    panel("osd_next.svg", 300, 48, NEON[2])
