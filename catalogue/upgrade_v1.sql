-- From schema version 1 to 2: the queue gets its room and its start time, read through one
-- index per room; the derived table song_singer is dropped here and made anew from
-- song_singer.sql, and the singer table is rebuilt (files of the first version have both in
-- older shapes). Run inside the upgrade's transaction; the version is raised after it.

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

-- The singer table as schema.sql has it: the first release made sg_kind and sg_hide not null.
-- Rows keep their ids, and the highest id ever handed out stays used.
create temp table upgrade_singer_seq as select coalesce(max(seq), 0) as seq from sqlite_sequence where name = 'singer';
create table singer_v2 (
    sg_id integer primary key autoincrement,
    sg_name text collate nocase,
    sg_name_short text collate nocase,
    sg_kind integer default 1,
    sg_picfile text collate nocase,
    sg_hide integer default 0
);
insert into singer_v2(sg_id, sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide)
    select sg_id, sg_name, sg_name_short, sg_kind, sg_picfile, sg_hide from singer;
drop table singer;
alter table singer_v2 rename to singer;
delete from sqlite_sequence where name = 'singer';
insert into sqlite_sequence(name, seq)
    select 'singer', max(coalesce((select max(sg_id) from singer), 0), seq) from upgrade_singer_seq;
drop table upgrade_singer_seq;
create index singer_by_kind on singer(sg_kind, sg_hide);
create index singer_by_short on singer(sg_name_short);
