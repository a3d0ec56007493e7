"""Welcome pictures, logos, list backgrounds, singer frames and the letter pages."""
from kit import NEON, SERIF, KAI, SANS, LATIN, SIDE, legend, text, neon_text, lounge, lounge_defs, badge, svg, write, icon_mic, icon_note

ROW_TOPS = (88, 144, 208, 272, 344, 408, 472, 536)
SLOT_LEFTS = (0, 201, 402, 603)
SLOT_TOPS = (93, 344)


def equaliser(x0, baseline, count, step, heights, colour, gradient=True):
    out = ""
    if gradient:  # the bars' fill, defined once per picture
        out += f'<linearGradient id="eq" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{colour}"/>' \
               f'<stop offset="1" stop-color="{colour}" stop-opacity="0.1"/></linearGradient>\n'
    for i in range(count):
        h = heights[i % len(heights)]
        out += f'<rect x="{x0 + i * step}" y="{baseline - h}" width="{step - 4}" height="{h}" rx="2" fill="url(#eq)"/>\n'
    return out


def welcome():
    body = lounge(11)
    body += '<ellipse cx="400" cy="250" rx="330" ry="200" fill="url(#glowPink)"/>\n'
    body += neon_text(400, 118, "SONGBOOTH", 30, "#27e0ff", LATIN, "middle")
    body += text(400, 152, "欢 唱 包 厢", 24, "#d9c9ff", SANS, "middle", weight="normal")
    body += neon_text(400, 300, "欢迎光临", 120, "#ff3cc7", KAI, "middle")
    body += icon_note(90, 200, 2.0, "#27e0ff") + icon_note(712, 180, 1.7, "#ffc83d")
    body += icon_mic(95, 390, 2.0, "#ff3cc7") + icon_mic(705, 390, 2.0, "#a57bff")
    body += '<rect x="210" y="408" width="380" height="58" rx="29" fill="url(#strip)" stroke="#27e0ff" stroke-width="2"/>\n'
    body += '<rect x="204" y="402" width="392" height="70" rx="35" fill="none" stroke="#27e0ff" stroke-opacity="0.2" stroke-width="8"/>\n'
    body += legend("prompt", text(400, 447, "按任意数字键开始点歌", 30, "#ffffff", SERIF, "middle"))
    heights = (30, 55, 80, 45, 95, 60, 25, 70, 40, 85, 50, 35)
    body += equaliser(40, 590, 36, 20, heights, "#a57bff")
    # On a wide display the equaliser runs on to the edges, outside the frame.
    body += equaliser(-SIDE, 590, SIDE // 20, 20, heights[4:] + heights[:4], "#a57bff", False)
    body += equaliser(800, 590, SIDE // 20, 20, heights[7:] + heights[:7], "#a57bff", False)
    write("f_welcome.svg", svg(800, 600, body, lounge_defs()))


def pictv_welcome():
    defs = lounge_defs() + ('<radialGradient id="disc" cx="0.5" cy="0.5" r="0.5"><stop offset="0" stop-color="#2b1560"/>'
                            '<stop offset="0.2" stop-color="#ff3cc7"/><stop offset="0.23" stop-color="#120630"/>'
                            '<stop offset="1" stop-color="#05020f"/></radialGradient>\n')
    body = lounge(12, beams=False)
    body += '<circle cx="400" cy="250" r="175" fill="url(#glowCyan)"/>\n'
    body += '<circle cx="400" cy="250" r="140" fill="url(#disc)" stroke="#27e0ff" stroke-width="2"/>\n'
    for r in (120, 100, 80, 60):
        body += f'<circle cx="400" cy="250" r="{r}" fill="none" stroke="#ffffff" stroke-opacity="0.08"/>\n'
    body += '<circle cx="400" cy="250" r="6" fill="#05020f"/>\n'
    body += icon_mic(400, 250, 1.6, "#ffffff")
    body += neon_text(400, 470, "欢迎光临 · 请点歌", 48, "#ff3cc7", KAI, "middle")
    body += text(400, 520, "点歌后即刻开唱 · 按 T 键切换画面", 22, "#d9c9ff", SANS, "middle", weight="normal")
    body += icon_note(150, 150, 2.0, "#ffc83d") + icon_note(650, 360, 1.8, "#a57bff")
    write("pictv_welcome.svg", svg(800, 600, body, defs))


def logo(name, width, height):
    s = width / 126.0
    defs = ('<linearGradient id="plate" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#3a1478"/>'
            '<stop offset="1" stop-color="#0c0426"/></linearGradient>\n')
    body = f'<g transform="scale({s:.4f},{height / 101.0:.4f})">\n'
    body += '<rect x="2" y="2" width="122" height="97" rx="16" fill="url(#plate)" stroke="#ff3cc7" stroke-width="2.5"/>\n'
    body += '<rect x="6" y="6" width="114" height="89" rx="13" fill="none" stroke="#27e0ff" stroke-opacity="0.5"/>\n'
    body += icon_mic(30, 44, 1.1, "#ffc83d")
    body += neon_text(84, 54, "KTV", 30, "#ff3cc7", LATIN, "middle")
    body += text(63, 84, "SONGBOOTH", 13, "#27e0ff", LATIN, "middle")
    body += icon_note(104, 22, 0.5, "#27e0ff")
    body += '</g>\n'
    write(name, svg(width, height, body, defs))


def admin_decor():
    body = icon_mic(17, 22, 0.75, "#a557ff") + icon_note(37, 18, 0.6, "#ff3cc7")
    body += '<path d="M4,38 H48" stroke="#27a0ff" stroke-width="2" stroke-linecap="round" stroke-opacity="0.7"/>\n'
    write("admin_decor.svg", svg(52, 42, body))


def list_header(title, hints, colour):
    """The title on the left, where the on-screen display's panel may cover it for a moment; the
    hint (one or two lines) right of the panel's place; the page box on the right."""
    out = neon_text(40, 62, title, 36, colour, KAI)
    tops = (58,) if len(hints) == 1 else (26, 47)
    out += legend("hint", "".join(text(304, top, hint, 15, "#cbb8ff", SANS, weight="normal") for top, hint in zip(tops, hints)))
    out += '<rect x="650" y="26" width="144" height="46" rx="23" fill="#0c0426" fill-opacity="0.85" stroke="#ffff80" stroke-opacity="0.6"/>\n'
    return out


def list_rows():
    out = ""
    for i, top in enumerate(ROW_TOPS):
        ci = i % len(NEON)
        out += f'<rect x="88" y="{top - 2}" width="704" height="52" rx="12" fill="#ffffff" fill-opacity="{0.05 if i % 2 == 0 else 0.025}"/>\n'
        out += f'<path d="M100,{top + 50} H780" stroke="{NEON[ci]}" stroke-opacity="0.25"/>\n'
        out += badge(46, top + 24, 21, i + 1, ci)
    return out


def song_list(name, title, hints, colour, seed):
    defs = lounge_defs() + ('<linearGradient id="calm" gradientUnits="userSpaceOnUse" x1="0" y1="80" x2="0" y2="600">'
                            '<stop offset="0" stop-color="#05020f" stop-opacity="0.55"/>'
                            '<stop offset="1" stop-color="#05020f" stop-opacity="0.75"/></linearGradient>\n')
    body = lounge(seed, beams=False)
    body += f'<rect x="{-SIDE}" y="80" width="{800 + 2 * SIDE}" height="{520 + SIDE}" fill="url(#calm)"/>\n'
    body += list_header(title, hints, colour) + list_rows()
    write(name, svg(800, 600, body, defs))


def ring_defs(ci):
    c = NEON[ci % len(NEON)]
    return (f'<linearGradient id="ring" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ffffff"/>'
            f'<stop offset="0.3" stop-color="{c}"/><stop offset="1" stop-color="{c}" stop-opacity="0.6"/></linearGradient>\n'
            f'<linearGradient id="mask" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#14072f"/>'
            f'<stop offset="1" stop-color="#080318"/></linearGradient>\n'
            f'<radialGradient id="badge{ci % len(NEON)}" cx="0.35" cy="0.3" r="0.8"><stop offset="0" stop-color="#ffffff"/>'
            f'<stop offset="0.35" stop-color="{c}"/><stop offset="1" stop-color="{c}" stop-opacity="0.55"/></radialGradient>\n')


def oval(width):
    cx = width / 2.0
    return cx, 100.0, cx - 10, 94.0


def frame_body(width, index, placeholder):
    """One slot: the area outside the oval darkened, a neon ring, the key number at the lower right."""
    ci = index - 1
    c = NEON[ci % len(NEON)]
    cx, cy, rx, ry = oval(width)
    ellipse = f'M{cx - rx},{cy} a{rx},{ry} 0 1,0 {2 * rx},0 a{rx},{ry} 0 1,0 {-2 * rx},0 Z'
    out = ""
    if placeholder:
        out += f'<path d="{ellipse}" fill="#0c0426" fill-opacity="0.7"/>\n'
        out += icon_mic(cx, cy - 6, 1.7, c).replace('fill-opacity="0.9"', 'fill-opacity="0.25"').replace(
            f'stroke="{c}"', f'stroke="{c}" stroke-opacity="0.3"')
        out += f'<path d="{ellipse}" fill="none" stroke="{c}" stroke-opacity="0.35" stroke-width="3"/>\n'
    else:
        out += f'<path d="M0,0 H{width} V232 H0 Z {ellipse}" fill="url(#mask)" fill-opacity="0.93" fill-rule="evenodd"/>\n'
        out += f'<path d="{ellipse}" fill="none" stroke="{c}" stroke-opacity="0.25" stroke-width="10"/>\n'
        out += f'<path d="{ellipse}" fill="none" stroke="url(#ring)" stroke-width="4"/>\n'
    out += f'<rect x="8" y="200" width="{width - 16}" height="30" rx="15" fill="#000000" fill-opacity="0.35"/>\n'
    out += badge(width - 30, 176, 19, index, ci)
    return out


def singer_frames():
    for index in range(1, 9):
        width = 197 if index in (4, 8) else 201
        write(f"singer_frame_{index}.svg", svg(width, 232, frame_body(width, index, False), ring_defs(index - 1)))


def singer_list():
    body = lounge(21, beams=False)
    body += list_header("歌星列表", ("按 1 - 8 选择歌星 · PgUp / PgDn 翻页 · 0 返回",), "#a57bff")
    for row, top in enumerate(SLOT_TOPS):
        for col, left in enumerate(SLOT_LEFTS):
            width = 197 if col == 3 else 201
            body += f'<g transform="translate({left},{top})">\n{frame_body(width, row * 4 + col + 1, True)}</g>\n'
    write("f_singer_list.svg", svg(800, 600, body, lounge_defs()))


def silhouette():
    defs = ('<linearGradient id="bust" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#b9b3cc"/>'
            '<stop offset="1" stop-color="#6d6685"/></linearGradient>\n'
            '<radialGradient id="back" cx="0.5" cy="0.4" r="0.7"><stop offset="0" stop-color="#4a3d78"/>'
            '<stop offset="1" stop-color="#1b1236"/></radialGradient>\n')
    body = '<rect width="180" height="220" fill="url(#back)"/>\n'
    body += '<ellipse cx="90" cy="82" rx="36" ry="42" fill="url(#bust)"/>\n'
    body += '<path d="M22,220 C22,160 50,136 90,136 C130,136 158,160 158,220 Z" fill="url(#bust)"/>\n'
    body += '<path d="M76,120 H104 V142 Q90,150 76,142 Z" fill="url(#bust)"/>\n'
    write("silhouette.svg", svg(180, 220, body, defs))


LETTER_PAGES = ("ABCDEFGHI", "JKLMNOPQR", "STUVWXYZ")


def letters(kind, page):
    song = kind == "song"
    colour = "#ff3cc7" if song else "#27e0ff"
    title = "拼音点歌" if song else "歌星搜索"
    prompt = "请输入歌名拼音首字母" if song else "请输入歌星姓名拼音首字母"
    body = lounge(30 + page + (0 if song else 10), beams=False)
    body += neon_text(40, 62, title, 40, colour, KAI)
    body += legend("prompt", text(40, 124, prompt, 26 if song else 23, "#ffffff", SERIF)
                   + text(40, 156, "例如「月亮代表我的心」输入 YLDBWDX" if song else "例如「邓丽君」输入 DLJ", 16,
                          "#cbb8ff", SANS, weight="normal"))
    # The writing line: a light box where the typed letters stand in blue.
    body += f'<rect x="500" y="70" width="273" height="85" rx="14" fill="none" stroke="{colour}" stroke-opacity="0.25" stroke-width="8"/>\n'
    body += f'<rect x="504" y="74" width="265" height="77" rx="11" fill="#f2f5ff" stroke="{colour}" stroke-width="2.5"/>\n'
    body += '<path d="M516,140 H757" stroke="#8fa6e8" stroke-width="2"/>\n'
    # Page tabs: which letters this page holds.
    for i, span in enumerate(("A – I", "J – R", "S – Z")):
        x = 230 + i * 120
        active = i + 1 == page
        body += (f'<rect x="{x}" y="176" width="104" height="34" rx="17" fill="{colour if active else "#1b0b40"}" '
                 f'fill-opacity="{0.9 if active else 0.8}" stroke="{colour}" stroke-opacity="0.7"/>\n')
        body += text(x + 52, 200, span, 18, "#1a0638" if active else "#cbb8ff", LATIN, "middle")
    body += legend("page", text(600, 200, f"第 {page} / 3 页", 18, "#ffffff", SANS, weight="normal"))
    # Keys 1 to 9 as a phone-style pad.
    letters_here = LETTER_PAGES[page - 1]
    for key in range(1, 10):
        row, col = divmod(key - 1, 3)
        x, y = 145 + col * 180, 226 + row * 108
        if key <= len(letters_here):
            ci = (key - 1 + page) % len(NEON)
            c = NEON[ci]
            body += f'<rect x="{x}" y="{y}" width="150" height="92" rx="16" fill="url(#tile{ci})" stroke="{c}" stroke-width="2.5"/>\n'
            body += badge(x + 28, y + 28, 18, key, ci)
            body += text(x + 92, y + 70, letters_here[key - 1], 58, "#ffffff", LATIN, "middle",
                         extra=f'stroke="{c}" stroke-width="1.5"')
        else:
            body += f'<rect x="{x}" y="{y}" width="150" height="92" rx="16" fill="#0c0426" fill-opacity="0.5" stroke="#5a4a8a" stroke-opacity="0.5"/>\n'
    # Hints.
    keys = '<rect x="20" y="562" width="760" height="30" rx="15" fill="url(#strip)" stroke="#7a4dff" stroke-opacity="0.55"/>\n'
    for x, key, label in ((70, "PgUp / PgDn", "翻页"), (330, "Enter", "确定"), (520, "0", "返回"), (640, "F4", "已点")):
        keys += text(x, 583, key, 15, "#27e0ff", LATIN)
        keys += text(x + 14 + len(key) * 9.6, 583, label, 16, "#e9dcff", SANS, weight="normal")
    body += legend("keys", keys)
    write(f"letters_{kind}_{page}.svg", svg(800, 600, body, lounge_defs()))


def make_screens():
    welcome()
    pictv_welcome()
    logo("logo.svg", 126, 101)
    logo("fullscreen_logo.svg", 128, 103)
    admin_decor()
    song_list("f_song_list.svg", "歌曲列表", ("按 1 - 8 点歌 · PgUp / PgDn 翻页 · 0 返回",), "#ffc83d", 40)
    # Two short lines: the phone page's address goes under them, its code beside them.
    song_list("f_playlist.svg", "已点歌曲", ("数字键选歌 · 0 返回", "F4 优先 · F6 删除"), "#3dffa8", 41)
    singer_frames()
    singer_list()
    silhouette()
    for kind in ("song", "singer"):
        for page in (1, 2, 3):
            letters(kind, page)

