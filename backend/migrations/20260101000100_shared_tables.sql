-- Tables every account shares: TMDB metadata that clients ask for and a backend job fills, and
-- the published releases the update check reads.

-- ---------------------------------------------------------------------------------------------
-- TMDB metadata. Signed-in clients add stub rows (id and type only) and read; the enrichment job
-- (service role) fills the other columns and fetched_at.

create table if not exists public.tmdb_metadata (
  tmdb_id text not null check (char_length(tmdb_id) between 1 and 32),
  type text not null check (type in ('tv', 'movie')),
  genres text[],
  plot text,
  original_language text,
  poster text,
  backdrop text,
  fetched_at timestamptz,
  created_at timestamptz not null default now(),
  primary key (tmdb_id, type)
);
create index if not exists tmdb_metadata_unfetched on public.tmdb_metadata (created_at) where fetched_at is null;

alter table public.tmdb_metadata enable row level security;
revoke all on table public.tmdb_metadata from anon, authenticated;
grant select on table public.tmdb_metadata to authenticated;
-- Column grants: a client's insert can name nothing but the key.
grant insert (tmdb_id, type) on table public.tmdb_metadata to authenticated;
grant all on table public.tmdb_metadata to service_role;

drop policy if exists tmdb_metadata_read on public.tmdb_metadata;
create policy tmdb_metadata_read on public.tmdb_metadata
  for select to authenticated
  using (true);

drop policy if exists tmdb_metadata_insert_stub on public.tmdb_metadata;
create policy tmdb_metadata_insert_stub on public.tmdb_metadata
  for insert to authenticated
  with check (
    genres is null and plot is null and original_language is null
    and poster is null and backdrop is null and fetched_at is null
  );

-- ---------------------------------------------------------------------------------------------
-- Published releases, newest first per platform. Read-only to every client: the account screen
-- checks for updates before anyone has signed in. The installer's SHA-256 travels with the row
-- and is checked before the installer runs.

create table if not exists public.app_versions (
  id bigint generated always as identity primary key,
  platform text not null,
  version text not null check (version ~ '^[0-9]+(\.[0-9]+)*$'),
  changelog text not null default '',
  download_url text not null check (download_url ~ '^https?://'),
  sha256 text not null check (sha256 ~ '^[0-9A-Fa-f]{64}$'),
  mandatory boolean not null default false,
  published_at timestamptz not null default now(),
  unique (platform, version)
);
create index if not exists app_versions_newest on public.app_versions (platform, published_at desc);

alter table public.app_versions enable row level security;
revoke all on table public.app_versions from anon, authenticated;
grant select on table public.app_versions to anon, authenticated;
grant all on table public.app_versions to service_role;

drop policy if exists app_versions_read on public.app_versions;
create policy app_versions_read on public.app_versions
  for select to anon, authenticated
  using (true);
