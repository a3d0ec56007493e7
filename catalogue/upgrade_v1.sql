-- From schema version 1 to 2: the queue gets its room and its start time, read through one
-- index per room; the derived table song_singer is dropped here and made anew from
-- song_singer.sql (files of the first version have it in older shapes). Run inside the
-- upgrade's transaction; the version is raised after it.

alter table vod add column v_room text collate nocase not null default '';
alter table vod add column v_starttime text;
drop index if exists vod_by_waiting;
create index vod_by_room on vod(v_room, v_iscompleted, v_song);

drop trigger if exists song_singer_insert;
drop trigger if exists song_singer_update;
drop trigger if exists song_singer_hit;
drop trigger if exists song_singer_delete;
drop view if exists song_singer_rows;
drop table if exists song_singer;
