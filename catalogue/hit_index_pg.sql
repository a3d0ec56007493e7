-- From schema version 3 to 4 of the house catalogue on PostgreSQL: the play-count index holds
-- the id after the count (see schema_pg.sql). Run inside the upgrade's transaction; the
-- version is raised after it. Statements end with ";" at a line end.

drop index if exists song_by_hit;
create index song_by_hit on song(s_hit, s_id);
