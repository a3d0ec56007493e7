-- The catalogue in the embedded SQLite file: songs, singers, the rooms' queue and the pinyin
-- table. Run once on an empty file by createCatalogue(), followed by song_singer.sql; the
-- program then sets the schema version (PRAGMA user_version). schema_pg.sql describes the
-- same tables, defaults and indexes for a house catalogue on PostgreSQL.
-- Statements end with ";" at a line end.
-- Text compares without regard to ASCII case, as guests and staff expect.

create table song (
    s_id integer primary key autoincrement,
    s_name text collate nocase,
    s_name_short text collate nocase,
    s_singer text collate nocase,
    s_language integer,
    s_type integer,
    s_sing_channel integer,
    s_music_channel integer,
    s_volume integer default 100,
    s_songfile text collate nocase,
    s_hit integer not null default 0,
    s_property integer
);

create table singer (
    sg_id integer primary key autoincrement,
    sg_name text collate nocase,
    sg_name_short text collate nocase,
    sg_kind integer default 1,
    sg_picfile text collate nocase,
    sg_hide integer default 0
);

-- The rooms' queue. v_firsttime holds "yyyy-MM-dd HH:mm:ss.zzz" text when a guest moved the
-- row to the front, so text order is time order; it is empty (null) for rows never moved.
-- v_room is the room a row belongs to ('' in a one-room file); v_starttime is when the room
-- started the song (empty while it waits). Both came with version 2, at the end of the row.
create table vod (
    v_id integer primary key autoincrement,
    v_song integer,
    v_iscompleted integer not null default 0,
    v_firsttime text,
    v_room text collate nocase not null default '',
    v_starttime text
);

create table spell (
    word text collate nocase,
    spell text collate nocase
);

-- One index per list the room shows; each ends in s_hit so "most played first" reads in
-- index order.
create index song_by_length on song(length(s_name_short), s_hit);
create index song_by_short on song(s_name_short, s_hit);
create index song_by_language on song(s_language, s_hit);
create index song_by_type on song(s_type, s_hit);
create index song_by_singer on song(s_singer, s_hit);
create index song_by_hit on song(s_hit);
create index singer_by_kind on singer(sg_kind, sg_hide);
create index singer_by_short on singer(sg_name_short);
create index vod_by_room on vod(v_room, v_iscompleted, v_song);
create index spell_by_word on spell(word);
