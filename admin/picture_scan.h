#pragma once
// The picture-folder scan: a singer for every ".jpg" picture (any case) directly in the
// picture folder whose base name (the part before the first ".") names no singer yet. The
// inserts are committed in short chunks with a pause after each, so that a room writing to the
// same catalogue gets its turn within a fraction of a second (one transaction for 10,000
// pictures would hold every room's orders up for the whole scan). A cancelled or failed scan
// takes out every singer it added: the catalogue is left as it was.

#include "catalogue/admin_catalogue.h"
#include "catalogue/pinyin.h"

#include <QString>

#include <functional>

namespace admin {

struct ScanOutcome {
    int added = 0;
    bool cancelled = false;
};

// The singer name a picture file gives: the part before its first "."; empty when the file
// is not a ".jpg" picture.
QString singerNameOfPicture(const QString &fileName);

class PictureScan {
public:
    // Called after each file with (files done, files in all); returning false cancels.
    using Progress = std::function<bool(int done, int total)>;

    PictureScan(catalogue::AdminCatalogue &catalogue, catalogue::PinyinAbbreviator &pinyin)
        : catalogue_(catalogue), pinyin_(pinyin) {}

    // A folder that does not exist adds nothing. Throws DbError after rolling back.
    ScanOutcome run(const QString &pictureFolder, const Progress &progress = {});

private:
    // A chunk ends after this many singers or milliseconds; the next starts after the pause.
    static constexpr int kChunkRows = 400;
    static constexpr int kChunkMs = 40;
    static constexpr int kPauseMs = 30;

    catalogue::AdminCatalogue &catalogue_;
    catalogue::PinyinAbbreviator &pinyin_;
};

} // namespace admin
