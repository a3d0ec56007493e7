/*
 * Builds the benchmark catalogues in a fixed order. The SQLite file is created, filled and its
 * queue emptied. Then a server is started and given a house database and catalogue, and the file's
 * rows are copied onto it, with the file build and the copy timed separately. percentile picks one
 * order statistic by partly sorting its own copy of the values.
 */
#include "house_catalogues.h"

#include "../catalogue_bench/synthetic_catalogue.h"

#include "catalogue/house.h"
#include "catalogue/startup.h"

#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <stdexcept>

using namespace catalogue;

void makeHouseCatalogues(HouseCatalogues &out, const QString &folder, int songs) {
    out.file = QDir(folder).filePath(QStringLiteral("ktv.db"));
    QElapsedTimer build;
    build.start();
    createCatalogue(out.file);
    {
        auto db = Database::open(out.file);
        // Room for the whole index set in memory while loading.
        db->execute(QStringLiteral("pragma cache_size = -1000000"));
        SyntheticShape shape;
        shape.songs = songs;
        fillCatalogue(*db, shape);
        // Emptying vod after the fill means the copy and both benches start with no queued songs.
        db->execute(QStringLiteral("delete from vod"));
    }
    out.fileSeconds = build.elapsed() / 1000.0;
    if (!out.server.start() || !out.server.run(QStringLiteral("create database house")))
        throw std::runtime_error(out.server.problem().toStdString());
    out.address = out.server.address(QStringLiteral("house"));
    createServerCatalogue(out.address);
    build.restart();
    {
        auto fileDb = Database::open(out.file);
        auto serverDb = Database::openServer(out.address);
        copyToServer(*fileDb, *serverDb);
    }
    out.copySeconds = build.elapsed() / 1000.0;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    // The index is p·n rounded down, capped at n−1: for 10 values p 0.5 gives index 5, p 0.99
    // gives 9, and p 1.0 gives 10, which is capped to 9.
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(at), values.end());
    return values[at];
}
