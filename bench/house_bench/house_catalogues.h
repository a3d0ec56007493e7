#pragma once
// What both house benchmarks measure on: one generated catalogue in a SQLite file and the same
// songs copied onto a fresh PostgreSQL server (started as the tests start one).

#include "catalogue/house_settings.h"
#include "pg/pg_test_server.h"

#include <QString>

#include <vector>

struct HouseCatalogues {
    QString file;                      // the SQLite catalogue
    pgtest::Server server;
    catalogue::ServerAddress address;  // its catalogue database
    double fileSeconds = 0;            // time to make the file
    double copySeconds = 0;            // time to copy it onto the server
};

// Makes `songs` songs in `folder`/ktv.db (an empty queue) and copies them onto the server.
// Throws std::runtime_error when the server cannot start.
void makeHouseCatalogues(HouseCatalogues &out, const QString &folder, int songs);

// The value below which a share `p` of `values` lies (0 for none).
double percentile(std::vector<double> values, double p);
