#pragma once
// The picture-folder scan: a singer for every ".jpg" picture (any case) directly in the
// picture folder whose base name (the part before the first ".") names no singer yet. The
// inserts are committed in short chunks (catalogue/chunked_write.h), so that a room writing to
// the same catalogue gets its turn within a fraction of a second. A cancelled or failed scan
// takes out every singer it added: the catalogue is left as it was.

#include "catalogue/admin_catalogue.h"
#include "catalogue/chunked_write.h"
#include "catalogue/pinyin.h"

#include <QString>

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
    // Called between chunks with (files done, files in all); returning false cancels.
    using Progress = catalogue::ChunkProgress;

    PictureScan(catalogue::AdminCatalogue &catalogue, catalogue::PinyinAbbreviator &pinyin)
        : catalogue_(catalogue), pinyin_(pinyin) {}

    // A folder that does not exist adds nothing. Throws DbError after rolling back.
    ScanOutcome run(const QString &pictureFolder, const Progress &progress = {});

    void setChunkLimits(const catalogue::ChunkLimits &limits) { limits_ = limits; }

private:
    catalogue::AdminCatalogue &catalogue_;
    catalogue::PinyinAbbreviator &pinyin_;
    catalogue::ChunkLimits limits_;
};

} // namespace admin
