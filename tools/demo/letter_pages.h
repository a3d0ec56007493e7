#pragma once
// The six 800 x 600 letter pages of the room's pinyin entry screen: the prompt, a light
// writing panel where the entered letters stand (512, 80, 249 x 65), and the keys 1 to 9 with
// the letters of the page (page 1: A-I, page 2: J-R, page 3: S-Z with key 9 empty).

#include <QImage>
#include <QString>

namespace demo {

enum class LetterSearch { Song, Singer };

// "1.jpg" .. "3.jpg" for the song search, "singer1.jpg" .. "singer3.jpg" for the singer search.
QString letterPageFile(LetterSearch search, int page);

// The letter on `key` (1..9) of `page` (1..3), or an empty string for key 9 of page 3.
QString letterOnKey(int page, int key);

// The page's picture: the shared artwork ":/assets/letters_<song|singer>_<page>.svg" when the
// program carries it, else a page drawn here.
QImage renderLetterPage(LetterSearch search, int page);

} // namespace demo
