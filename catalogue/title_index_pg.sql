-- The indexes of the text inside song titles, for the phone page's search by any part of a
-- title, in the house catalogue on PostgreSQL: made with the schema, and made when a
-- catalogue of an older schema version is upgraded. Indexes of expressions: the server keeps
-- them in step with every change of a song. Statements end with ";" at a line end; function
-- bodies run from "$$" to "$$;".

-- Runs of three characters (pg_trgm, GIN), for search text of three characters or more.
create extension if not exists pg_trgm;
create index song_by_title_trigram on song using gin ((s_name::text) gin_trgm_ops);

-- Every distinct character and pair of characters of a title, lower-cased, for search text of
-- one or two characters, which trigrams cannot find.
create function title_grams(title text) returns text[] language sql immutable strict parallel safe as $$
    select array(select distinct substr(lower(title), i, width)
                 from generate_series(1, length(title)) as i, generate_series(1, 2) as width
                 where i + width - 1 <= length(title))
$$;
create index song_by_title_gram on song using gin (title_grams(s_name::text));
