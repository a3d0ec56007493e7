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
    sg_kind integer default 1,
    sg_picfile text collate nocase,
    sg_hide integer default 0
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
-- holds no ",", else the part before the first "," and the part after the last ",". With
-- the song's play count beside it, a singer's most played songs are read from one index
-- instead of from every song. ss_solo_id is the singer's id as a number when the whole
-- s_singer is one id written plainly (digits, no leading zero), the songs the singer
-- initials search lists. Kept by the triggers below; no program writes this table.
create table song_singer (
    ss_song integer not null,
    ss_singer text collate nocase not null,
    ss_hit integer not null default 0,
    ss_solo_id integer
);

-- The rows song_singer holds for each song. The part before the first ",": substr up to
-- the first "," of the value with "," added. The part after the last ",": rtrim strips
-- every trailing character that is not ",", leaving the value up to its last ","; replace
-- then removes that head.
create view song_singer_rows as
    select s_id as ss_song, substr(s_singer, 1, instr(s_singer || ',', ',') - 1) as ss_singer,
           coalesce(s_hit, 0) as ss_hit,
           case when s_singer glob '[1-9]*' and s_singer not glob '*[^0-9]*' and length(s_singer) < 19
                then cast(s_singer as integer) end as ss_solo_id
    from song where s_singer is not null
    union all
    select s_id, replace(s_singer, rtrim(s_singer, replace(s_singer, ',', '')), ''), coalesce(s_hit, 0), null
    from song where instr(s_singer, ',') > 0;

create trigger song_singer_insert after insert on song
begin
    insert into song_singer(ss_song, ss_singer, ss_hit, ss_solo_id)
        select ss_song, ss_singer, ss_hit, ss_solo_id from song_singer_rows where ss_song = new.s_id;
end;

create trigger song_singer_update after update of s_id, s_singer on song
begin
    delete from song_singer where ss_song = old.s_id;
    insert into song_singer(ss_song, ss_singer, ss_hit, ss_solo_id)
        select ss_song, ss_singer, ss_hit, ss_solo_id from song_singer_rows where ss_song = new.s_id;
end;

create trigger song_singer_hit after update of s_hit on song
begin
    update song_singer set ss_hit = coalesce(new.s_hit, 0) where ss_song = new.s_id;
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
create index song_singer_by_singer on song_singer(ss_singer, ss_hit, ss_song);
create index song_singer_by_song on song_singer(ss_song);
create index song_singer_by_solo on song_singer(ss_solo_id, ss_hit, ss_song);
create index song_singer_by_hit on song_singer(ss_hit, ss_solo_id, ss_song);
create index singer_by_kind on singer(sg_kind, sg_hide);
create index singer_by_short on singer(sg_name_short);
create index vod_by_waiting on vod(v_iscompleted, v_song);
create index spell_by_word on spell(word);

pragma user_version = 1;
