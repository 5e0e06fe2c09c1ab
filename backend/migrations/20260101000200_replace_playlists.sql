-- Replacing a profile's saved playlists in one step: the old rows go and the new ones arrive in
-- the same transaction, so an insert that fails (the cap, a bad row, a dropped connection) leaves
-- the old rows in place. Runs as the caller, so row-level security decides whose rows these are.

create or replace function public.replace_su_playlists(p_sub_user_id uuid, p_rows jsonb)
returns integer
language plpgsql security invoker
set search_path = ''
as $$
declare
  inserted integer;
begin
  if p_rows is null or jsonb_typeof(p_rows) <> 'array' then
    raise exception 'playlist rows must be a list' using errcode = '22023';
  end if;
  if not public.owns_sub_user(p_sub_user_id) then
    raise exception 'unknown profile' using errcode = '42501';
  end if;
  delete from public.su_playlists where sub_user_id = p_sub_user_id;
  insert into public.su_playlists
    (sub_user_id, name, source_type, url, username, password, m3u_url, m3u_text, position, is_active)
  select p_sub_user_id, r.name, coalesce(r.source_type, 'xtream'), r.url, r.username, r.password,
         r.m3u_url, r.m3u_text, coalesce(r.position, 0), coalesce(r.is_active, false)
    from jsonb_to_recordset(p_rows) as r(
      name text, source_type text, url text, username text, password text,
      m3u_url text, m3u_text text, position integer, is_active boolean);
  get diagnostics inserted = row_count;
  return inserted;
end;
$$;
revoke all on function public.replace_su_playlists(uuid, jsonb) from public, anon;
grant execute on function public.replace_su_playlists(uuid, jsonb) to authenticated, service_role;
