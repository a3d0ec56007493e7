#pragma once
// The two SQL dialects the catalogue speaks: the embedded SQLite file of a one-room
// installation and the PostgreSQL server of a house of rooms. Statements are shared where
// both engines read them alike; where they differ (case-insensitive prefix match, the clock,
// the new row's id, the schema version, query plans) the dialect says how.

#include <QString>

namespace catalogue {

class Dialect {
public:
    enum class Engine { Sqlite, Postgres };

    constexpr Dialect() = default;
    constexpr explicit Dialect(Engine engine) : engine_(engine) {}
    static constexpr Dialect sqlite() { return Dialect(Engine::Sqlite); }
    static constexpr Dialect postgres() { return Dialect(Engine::Postgres); }

    constexpr Engine engine() const { return engine_; }
    constexpr bool isServer() const { return engine_ == Engine::Postgres; }
    QString name() const { return isServer() ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"); }

    // `column` starts with a pattern bound as one parameter ("abc%", "\" escaping), in any
    // ASCII case. With `useIndex` false the column's index is kept out of the match, so that
    // the engine walks another index and filters (see ListRoute).
    QString likePrefix(const QString &column, bool useIndex = true) const;

    // The catalogue's own clock as a stored date-time: the server's on PostgreSQL, so that
    // every room of a house writes times from one clock.
    QString now() const;
    // A move-to-front time for a row of one room: the catalogue's clock, but always later
    // than that room's latest move (two moves within one clock tick keep their order). Takes
    // the room as one bound parameter.
    QString moveTime() const;

    // `insert` with the clause that makes it return the new row's key, for the catalogue's
    // tables with keys (song, singer, vod); SQLite reports the key by itself.
    QString insertReturningKey(const QString &insert) const;

    // The number a text expression writes as the program reads ids (QString::toLongLong):
    // decimal digits with an optional sign, blanks around; NULL for any other text.
    QString integerOf(const QString &text) const;
    // `column` is one of the values of `subquery`, the rows then read by the column's index:
    // on PostgreSQL through an array the subquery makes once, so that the planner never
    // joins the whole table against an estimate of the subquery's size.
    QString inSubquery(const QString &column, const QString &subquery) const;
    // Where the first "," of a text expression is (1-based), 0 when it holds none.
    QString commaPosition(const QString &text) const;

    // The statement that reads the catalogue's schema version (one integer).
    QString schemaVersionQuery() const;
    // The statement that prefixes a query to show its plan.
    QString explainPrefix() const;

private:
    Engine engine_ = Engine::Sqlite;
};

} // namespace catalogue
