-- The indexes of the text inside song titles, for the phone page's search by any part of a
-- title, in the SQLite catalogue: made with the schema, and made (then filled) when a file of
-- an older schema version is upgraded. Kept by the triggers below; no program writes them.
-- Statements end with ";" at a line end, triggers at their "end;" line.

-- Every run of three characters of every title (FTS5's trigram tokenizer), for search text
-- of three characters or more. It folds case more widely than the catalogue compares, so a
-- search checks the titles it finds with the catalogue's own LIKE.
create virtual table song_title using fts5(s_name, content='song', content_rowid='s_id', tokenize='trigram');

-- Every distinct character and pair of characters of every title, lower-cased as the
-- catalogue compares (ASCII letters only), for search text of one or two characters, which
-- trigrams cannot find.
create table title_gram (
    tg_gram text not null,
    tg_song integer not null,
    primary key (tg_gram, tg_song)
) without rowid;

-- The pieces title_gram holds for each song. json_each numbers the title's positions
-- 0 .. length - 1 (a JSON array of that many zeros, made without a recursive query, which a
-- trigger may not hold).
create view title_gram_rows as
    select substr(lower(s_name), key + 1, width) as tg_gram, s_id as tg_song
    from song,
         json_each('[' || substr(replace(hex(zeroblob(length(s_name))), '00', '0,'), 1, 2 * length(s_name) - 1) || ']'),
         (select 1 as width union all select 2)
    where key + width <= length(s_name);

-- A title's pieces are forgotten before its row changes or goes, while title_gram_rows still
-- reads the old title: each is then found by its key, without an index of songs.
create trigger song_title_forget_update before update of s_id, s_name on song
begin
    delete from title_gram where tg_song = old.s_id
        and tg_gram in (select tg_gram from title_gram_rows where tg_song = old.s_id);
end;

create trigger song_title_forget_delete before delete on song
begin
    delete from title_gram where tg_song = old.s_id
        and tg_gram in (select tg_gram from title_gram_rows where tg_song = old.s_id);
end;

create trigger song_title_insert after insert on song
begin
    insert into song_title(rowid, s_name) values (new.s_id, new.s_name);
    insert or ignore into title_gram(tg_gram, tg_song) select tg_gram, tg_song from title_gram_rows where tg_song = new.s_id;
end;

create trigger song_title_update after update of s_id, s_name on song
begin
    insert into song_title(song_title, rowid, s_name) values ('delete', old.s_id, old.s_name);
    insert into song_title(rowid, s_name) values (new.s_id, new.s_name);
    insert or ignore into title_gram(tg_gram, tg_song) select tg_gram, tg_song from title_gram_rows where tg_song = new.s_id;
end;

create trigger song_title_delete after delete on song
begin
    insert into song_title(song_title, rowid, s_name) values ('delete', old.s_id, old.s_name);
end;
