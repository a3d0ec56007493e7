-- The catalogue of one room: songs, singers, the room's queue and the pinyin table.
-- Run once on an empty file by createCatalogue(); statements end with ";" at a line end.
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
    sg_kind integer not null default 1,
    sg_picfile text collate nocase,
    sg_hide integer not null default 0
);

-- The room's queue. v_firsttime holds "yyyy-MM-dd HH:mm:ss.zzz" text when a guest moved the
-- row to the front, so text order is time order; it is empty (null) for rows never moved.
create table vod (
    v_id integer primary key autoincrement,
    v_song integer,
    v_iscompleted integer not null default 0,
    v_firsttime text
);

create table spell (
    word text collate nocase,
    spell text collate nocase
);

-- Every id a song's s_singer names at its start or at its end: the whole value when it
-- holds no ",", else the part before the first "," and the part after the last ",". A
-- singer's songs are then found through an index instead of reading every song. Kept
-- by the triggers below; no program writes it.
create table song_singer (
    ss_song integer not null,
    ss_singer text collate nocase not null
);

create trigger song_singer_insert after insert on song
begin
    insert into song_singer(ss_song, ss_singer)
        select new.s_id, case when instr(new.s_singer, ',') > 0
                              then substr(new.s_singer, 1, instr(new.s_singer, ',') - 1)
                              else new.s_singer end
        where new.s_singer is not null;
    insert into song_singer(ss_song, ss_singer)
        select new.s_id, replace(new.s_singer, rtrim(new.s_singer, replace(new.s_singer, ',', '')), '')
        where instr(new.s_singer, ',') > 0;
end;

create trigger song_singer_update after update of s_id, s_singer on song
begin
    delete from song_singer where ss_song = old.s_id;
    insert into song_singer(ss_song, ss_singer)
        select new.s_id, case when instr(new.s_singer, ',') > 0
                              then substr(new.s_singer, 1, instr(new.s_singer, ',') - 1)
                              else new.s_singer end
        where new.s_singer is not null;
    insert into song_singer(ss_song, ss_singer)
        select new.s_id, replace(new.s_singer, rtrim(new.s_singer, replace(new.s_singer, ',', '')), '')
        where instr(new.s_singer, ',') > 0;
end;

create trigger song_singer_delete after delete on song
begin
    delete from song_singer where ss_song = old.s_id;
end;

-- One index per list the room shows; each ends in s_hit so "most played first" reads in
-- index order.
create index song_by_length on song(length(s_name_short), s_hit);
create index song_by_short on song(s_name_short, s_hit);
create index song_by_language on song(s_language, s_hit);
create index song_by_type on song(s_type, s_hit);
create index song_by_singer on song(s_singer, s_hit);
create index song_by_hit on song(s_hit);
create index song_singer_by_singer on song_singer(ss_singer, ss_song);
create index song_singer_by_song on song_singer(ss_song);
create index singer_by_kind on singer(sg_kind, sg_hide);
create index singer_by_short on singer(sg_name_short);
create index vod_by_waiting on vod(v_iscompleted, v_song);
create index spell_by_word on spell(word);

pragma user_version = 1;
