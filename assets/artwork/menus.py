"""The six menu pictures: digit tiles with their legends on the lounge backdrop."""
from kit import (NEON, KAI, LATIN, lounge, lounge_defs, header, tile, key_strip, svg, write, icon_glyph, icon_mic,
                 icon_globe, icon_grid, icon_star, icon_person, icon_group, icon_search, icon_note)


def menu(name, seed, title, subtitle, colour, tiles):
    body = lounge(seed) + header(title, subtitle, colour)
    for t in tiles:
        body += tile(*t)
    body += key_strip()
    write(name, svg(800, 600, body, lounge_defs()))


def grid(count, cols, top, bottom, width=720, gap=26, x0=None):
    """Places count tiles in rows of cols, centring a shorter last row."""
    rows = (count + cols - 1) // cols
    w = (width - gap * (cols - 1)) / cols
    h = (bottom - top - gap * (rows - 1)) / rows
    places = []
    for i in range(count):
        r, c = divmod(i, cols)
        in_row = min(cols, count - r * cols)
        left = (800 - (in_row * w + (in_row - 1) * gap)) / 2 if x0 is None else x0
        places.append((left + c * (w + gap), top + r * (h + gap), w, h))
    return places


def make_menus():
    main = [("字数点歌", lambda cx, cy, c: icon_glyph(cx, cy, "字", 54, c)),
            ("拼音点歌", lambda cx, cy, c: icon_glyph(cx, cy, "ABC", 40, c, LATIN)),
            ("歌星点歌", lambda cx, cy, c: icon_mic(cx, cy, 1.5, c)),
            ("语种点歌", lambda cx, cy, c: icon_globe(cx, cy, 1.5, c)),
            ("分类点歌", lambda cx, cy, c: icon_grid(cx, cy, 1.4, c)),
            ("热门金曲", lambda cx, cy, c: icon_star(cx, cy, 1.6, c))]
    tiles = []
    for i, ((label, icon), (x, y, w, h)) in enumerate(zip(main, grid(6, 3, 152, 540))):
        tiles.append((x, y, w, h, i + 1, label, i, icon(x + w / 2, y + h / 2 - 10, NEON[i])))
    menu("f_main.svg", 1, "欢唱点歌", "请按数字键 1 - 6 选择点歌方式", "#ff3cc7", tiles)

    labels = ["一字歌", "二字歌", "三字歌", "四字歌", "五字歌", "六字歌", "七字歌", "八字以上"]
    numerals = "一二三四五六七八"
    tiles = []
    for i, (label, (x, y, w, h)) in enumerate(zip(labels, grid(8, 4, 152, 540, gap=22))):
        tiles.append((x, y, w, h, i + 1, label, i, icon_glyph(x + w / 2 + 8, y + h / 2 - 16, numerals[i], 60, NEON[i], KAI),
                      30 if i < 7 else 28))
    menu("f_word_count.svg", 2, "字数点歌", "请按数字键 1 - 8 选择歌名的字数", "#27e0ff", tiles)

    singer = [("男歌手", lambda cx, cy, c: icon_person(cx, cy, 1.6, c)),
              ("女歌手", lambda cx, cy, c: icon_person(cx, cy, 1.6, c, True)),
              ("樂隊組合", lambda cx, cy, c: icon_group(cx, cy, 1.4, c)),
              ("歌星搜索", lambda cx, cy, c: icon_search(cx, cy, 1.6, c))]
    tiles = []
    for i, ((label, icon), (x, y, w, h)) in enumerate(zip(singer, grid(4, 2, 152, 540, width=640))):
        tiles.append((x, y, w, h, i + 1, label, i + 3, icon(x + w / 2, y + h / 2 - 16, NEON[(i + 3) % 8])))
    menu("f_singer.svg", 3, "歌星点歌", "请按数字键 1 - 4 选择歌星类别", "#a57bff", tiles)

    languages = [("國語", "中"), ("粵語", "粵"), ("潮語", "潮"), ("臺語", "臺"), ("英語", "EN"), ("日韓", "日韓")]
    tiles = []
    for i, ((label, mark), (x, y, w, h)) in enumerate(zip(languages, grid(6, 3, 152, 540))):
        family = LATIN if mark == "EN" else KAI
        tiles.append((x, y, w, h, i + 1, label, i + 1, icon_glyph(x + w / 2, y + h / 2 - 14, mark, 56, NEON[(i + 1) % 8], family)))
    menu("f_language.svg", 4, "语种点歌", "请按数字键 1 - 6 选择歌曲语种", "#3dffa8", tiles)

    types = [("情歌對唱", lambda cx, cy, c: icon_person(cx - 22, cy, 1.2, c) + icon_person(cx + 22, cy, 1.2, c, True)),
             ("喜慶歌曲", lambda cx, cy, c: icon_glyph(cx, cy, "囍", 60, c, KAI)),
             ("革命歌曲", lambda cx, cy, c: icon_star(cx, cy, 1.7, c)),
             ("瘋狂 DISCO", lambda cx, cy, c: icon_note(cx - 18, cy, 1.4, c) + icon_note(cx + 22, cy - 6, 1.1, c)),
             ("OSCAR 金曲", lambda cx, cy, c: icon_star(cx, cy, 1.5, c) + icon_star(cx + 34, cy - 18, 0.6, c))]
    tiles = []
    for i, ((label, icon), (x, y, w, h)) in enumerate(zip(types, grid(5, 3, 152, 540))):
        tiles.append((x, y, w, h, i + 1, label, i + 6, icon(x + w / 2, y + h / 2 - 14, NEON[(i + 6) % 8]), 30))
    menu("f_type.svg", 5, "分类点歌", "请按数字键 1 - 5 选择歌曲分类", "#ffc83d", tiles)


