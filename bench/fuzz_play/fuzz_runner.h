#pragma once
// Runs the child of bench_fuzz_play on each file, a few at a time, and prints the table.

#include <QString>
#include <QStringList>

namespace fuzz {

struct RunnerOptions {
    QString program;          // this executable, run with --one FILE
    int jobs = 1;             // children at a time
    int hangAfterMs = 60000;  // a child without a verdict by then is hung, and killed
    bool tsv = false;         // rows as tab-separated values, for scripts and tests
};

// Returns 0 when no file crashed or hung, 1 otherwise.
int runAll(const QStringList &files, const RunnerOptions &options);

} // namespace fuzz
