-- Accounts' usernames, profiles, their synced state and saved playlists, and the account's
-- playlists. Every table has row-level security: an account reaches only its own rows and its
-- profiles' rows; the anonymous key reaches none of them.

create extension if not exists pgcrypto with schema extensions;

-- ---------------------------------------------------------------------------------------------
-- Usernames: one per account, unique without regard to case. Only the functions below read or
-- write this table; clients never see it, so e-mail addresses stay private.

create table if not exists public.account_usernames (
  account_id uuid primary key references auth.users (id) on delete cascade,
  username text not null check (username ~ '^[A-Za-z0-9_.-]{3,24}$'),
  created_at timestamptz not null default now()
);
create unique index if not exists account_usernames_lower_key on public.account_usernames (lower(username));

alter table public.account_usernames enable row level security;
revoke all on table public.account_usernames from anon, authenticated;
grant all on table public.account_usernames to service_role;

create or replace function public.username_is_valid(p_username text) returns boolean
language sql immutable
set search_path = ''
as $$
  select p_username is not null and p_username ~ '^[A-Za-z0-9_.-]{3,24}$'
$$;

-- Sign-up carries the chosen username in the user metadata; it is claimed as the account row
-- is written, so two sign-ups racing for one name cannot both get it.
create or replace function public.claim_username_on_sign_up() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  wanted text := btrim(new.raw_user_meta_data ->> 'username');
begin
  if wanted is null or wanted = '' then
    return new;
  end if;
  if not public.username_is_valid(wanted) then
    raise exception 'invalid_username' using errcode = '22023';
  end if;
  insert into public.account_usernames (account_id, username) values (new.id, wanted);
  return new;
exception
  when unique_violation then
    raise exception 'username_taken' using errcode = '23505';
end;
$$;

drop trigger if exists claim_username_on_sign_up on auth.users;
create trigger claim_username_on_sign_up
  after insert on auth.users
  for each row execute function public.claim_username_on_sign_up();

-- True when the name is free. A name outside the username rules is refused as an error.
create or replace function public.username_available(p_username text) returns boolean
language plpgsql stable security definer
set search_path = ''
as $$
declare
  wanted text := btrim(p_username);
begin
  if not public.username_is_valid(wanted) then
    raise exception 'invalid_username' using errcode = '22023';
  end if;
  return not exists (select 1 from public.account_usernames where lower(username) = lower(wanted));
end;
$$;

-- The e-mail address of a username, answered only to a caller who also gives the account's
-- password; an unknown name and a wrong password both answer null, after the same amount of
-- work, so the function tells nothing that signing in would not.
create or replace function public.get_login_email(p_username text, p_password text) returns text
language plpgsql stable security definer
set search_path = ''
as $$
declare
  found_email text;
  stored_hash text;
  -- A bcrypt hash of no one's password, checked when the name is unknown.
  decoy_hash constant text := '$2a$10$dkNBpIFGdfqfmBL9v2W7FeXW696Rf2WHfESzFTdmBF8dz/PtwK356';
begin
  -- bcrypt reads 72 bytes at most; a longer text is never an account's password.
  if p_password is null or octet_length(p_password) > 72 or not public.username_is_valid(btrim(p_username)) then
    return null;
  end if;
  select u.email, u.encrypted_password into found_email, stored_hash
    from public.account_usernames n
    join auth.users u on u.id = n.account_id
   where lower(n.username) = lower(btrim(p_username));
  if stored_hash is null then
    perform extensions.crypt(p_password, decoy_hash);
    return null;
  end if;
  if extensions.crypt(p_password, stored_hash) = stored_hash then
    return found_email;
  end if;
  return null;
end;
$$;

-- Sets the signed-in account's username; errors name "username_taken" or "invalid_username".
create or replace function public.set_own_username(p_username text) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  me uuid := auth.uid();
  wanted text := btrim(p_username);
begin
  if me is null then
    raise exception 'not_authenticated' using errcode = '42501';
  end if;
  if not public.username_is_valid(wanted) then
    raise exception 'invalid_username' using errcode = '22023';
  end if;
  if exists (select 1 from public.account_usernames
              where lower(username) = lower(wanted) and account_id <> me) then
    raise exception 'username_taken' using errcode = '23505';
  end if;
  insert into public.account_usernames (account_id, username) values (me, wanted)
    on conflict (account_id) do update set username = excluded.username;
  update auth.users
     set raw_user_meta_data = coalesce(raw_user_meta_data, '{}'::jsonb) || jsonb_build_object('username', wanted)
   where id = me;
exception
  when unique_violation then
    raise exception 'username_taken' using errcode = '23505';
end;
$$;

revoke all on function public.username_is_valid(text) from public, anon, authenticated;
revoke all on function public.claim_username_on_sign_up() from public, anon, authenticated;
revoke all on function public.username_available(text) from public;
revoke all on function public.get_login_email(text, text) from public;
revoke all on function public.set_own_username(text) from public, anon;
grant execute on function public.username_available(text) to anon, authenticated, service_role;
grant execute on function public.get_login_email(text, text) to anon, authenticated, service_role;
grant execute on function public.set_own_username(text) to authenticated, service_role;

-- ---------------------------------------------------------------------------------------------
-- Caps: an account holds at most five profiles, a profile at most five saved playlists.

create or replace function public.enforce_row_cap() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  cap integer := tg_argv[1]::integer;
  owner_column text := tg_argv[0];
  owner_id uuid;
  taken integer;
begin
  owner_id := (to_jsonb(new) ->> owner_column)::uuid;
  if tg_op = 'UPDATE' and owner_id is not distinct from (to_jsonb(old) ->> owner_column)::uuid then
    return new;
  end if;
  -- One writer per owner at a time, so two inserts cannot both take the last place.
  perform pg_advisory_xact_lock(hashtextextended(tg_table_name || ':' || owner_id::text, 0));
  execute format('select count(*) from %I.%I where %I = $1', tg_table_schema, tg_table_name, owner_column)
    into taken using owner_id;
  if taken >= cap then
    raise exception '% limit reached (at most %)', tg_table_name, cap using errcode = 'P0001';
  end if;
  return new;
end;
$$;
revoke all on function public.enforce_row_cap() from public, anon, authenticated;

-- ---------------------------------------------------------------------------------------------
-- Profiles.

create table if not exists public.sub_users (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 24),
  color text check (color is null or color ~ '^#[0-9A-Fa-f]{6}$'),
  is_default boolean not null default false,
  created_at timestamptz not null default now(),
  is_kids boolean not null default false,
  kids_langs text[] not null default '{}'
);
create index if not exists sub_users_account_created on public.sub_users (account_id, created_at);

drop trigger if exists sub_users_cap on public.sub_users;
create trigger sub_users_cap
  before insert or update of account_id on public.sub_users
  for each row execute function public.enforce_row_cap('account_id', '5');

-- ---------------------------------------------------------------------------------------------
-- A profile's synced state document.

create table if not exists public.su_state (
  sub_user_id uuid primary key references public.sub_users (id) on delete cascade,
  data jsonb not null default '{}',
  updated_at timestamptz not null default now()
);

-- ---------------------------------------------------------------------------------------------
-- A profile's saved playlists.

create table if not exists public.su_playlists (
  id uuid primary key default gen_random_uuid(),
  sub_user_id uuid not null references public.sub_users (id) on delete cascade,
  name text,
  source_type text not null default 'xtream' check (source_type in ('xtream', 'm3u')),
  url text,
  username text,
  password text,
  m3u_url text,
  m3u_text text,
  position integer not null default 0,
  is_active boolean not null default false,
  created_at timestamptz not null default now()
);
create index if not exists su_playlists_owner_position on public.su_playlists (sub_user_id, position);

drop trigger if exists su_playlists_cap on public.su_playlists;
create trigger su_playlists_cap
  before insert or update of sub_user_id on public.su_playlists
  for each row execute function public.enforce_row_cap('sub_user_id', '5');

-- ---------------------------------------------------------------------------------------------
-- Playlists kept on the account itself.

create table if not exists public.account_playlists (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null default auth.uid() references auth.users (id) on delete cascade,
  name text,
  source_type text not null default 'xtream' check (source_type in ('xtream', 'm3u')),
  url text,
  username text,
  password text,
  m3u_url text,
  m3u_text text,
  position integer not null default 0,
  created_at timestamptz not null default now()
);
create index if not exists account_playlists_lookup
  on public.account_playlists (account_id, source_type, url, username);

-- ---------------------------------------------------------------------------------------------
-- Row-level security of the account's tables.

alter table public.sub_users enable row level security;
alter table public.su_state enable row level security;
alter table public.su_playlists enable row level security;
alter table public.account_playlists enable row level security;

revoke all on table public.sub_users, public.su_state, public.su_playlists, public.account_playlists from anon;
revoke all on table public.sub_users, public.su_state, public.su_playlists, public.account_playlists
  from authenticated;
grant select, insert, update, delete
  on table public.sub_users, public.su_state, public.su_playlists, public.account_playlists to authenticated;
grant all on table public.sub_users, public.su_state, public.su_playlists, public.account_playlists to service_role;

-- A profile id belongs to the caller's account.
create or replace function public.owns_sub_user(p_sub_user_id uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
    select 1 from public.sub_users where id = p_sub_user_id and account_id = auth.uid()
  )
$$;
revoke all on function public.owns_sub_user(uuid) from public, anon;
grant execute on function public.owns_sub_user(uuid) to authenticated, service_role;

drop policy if exists sub_users_own on public.sub_users;
create policy sub_users_own on public.sub_users
  for all to authenticated
  using (account_id = (select auth.uid()))
  with check (account_id = (select auth.uid()));

drop policy if exists su_state_own on public.su_state;
create policy su_state_own on public.su_state
  for all to authenticated
  using (public.owns_sub_user(sub_user_id))
  with check (public.owns_sub_user(sub_user_id));

drop policy if exists su_playlists_own on public.su_playlists;
create policy su_playlists_own on public.su_playlists
  for all to authenticated
  using (public.owns_sub_user(sub_user_id))
  with check (public.owns_sub_user(sub_user_id));

drop policy if exists account_playlists_own on public.account_playlists;
create policy account_playlists_own on public.account_playlists
  for all to authenticated
  using (account_id = (select auth.uid()))
  with check (account_id = (select auth.uid()));
