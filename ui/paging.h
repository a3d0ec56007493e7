#pragma once
// Page turns of the room's lists and letter pages: they wrap round, so before the first page
// comes the last and after the last comes the first. A list with no pages has one.

namespace ui {

constexpr int previousPage(int page, int pageCount) { return page > 1 ? page - 1 : (pageCount > 1 ? pageCount : 1); }
constexpr int nextPage(int page, int pageCount) { return page < pageCount ? page + 1 : 1; }

} // namespace ui
