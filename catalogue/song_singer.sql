-- The derived table song_singer of the SQLite catalogue: made with the schema, and made anew
-- from the songs when a file of the first schema version is upgraded (its derived table had
-- other columns in some installations). Statements end with ";" at a line end, triggers at
-- their "end;" line.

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

create index song_singer_by_singer on song_singer(ss_singer, ss_hit, ss_song);
create index song_singer_by_song on song_singer(ss_song);
create index song_singer_by_solo on song_singer(ss_solo_id, ss_hit, ss_song);
create index song_singer_by_hit on song_singer(ss_hit, ss_solo_id, ss_song);
