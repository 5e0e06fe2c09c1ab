// A stand-in for the backend client: answers scripted per call and records every call.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface Answer {
  data?: unknown;
  error?: { message: string; name?: string } | null;
}

export interface FakeBackend {
  client: SupabaseClient;
  calls: string[];
  /** Answers by call name ("rpc:get_login_email", "signUp", "signInWithPassword", …). */
  answers: Record<string, Answer | ((args: unknown) => Answer)>;
  session: unknown;
  emit(event: string): void;
}

export function fakeBackend(answers: FakeBackend['answers'] = {}): FakeBackend {
  const listeners = new Set<(event: string, session: unknown) => void>();
  const fake: FakeBackend = {
    calls: [],
    answers,
    session: null,
    emit: (event) => listeners.forEach((listener) => listener(event, null)),
    client: null as unknown as SupabaseClient,
  };
  const answer = async (name: string, args?: unknown) => {
    fake.calls.push(args === undefined ? name : `${name} ${JSON.stringify(args)}`);
    const scripted = fake.answers[name];
    const result = typeof scripted === 'function' ? scripted(args) : (scripted ?? {});
    const empty = name.startsWith('rpc:') ? null : { user: null, session: null };
    return { data: result.data ?? empty, error: result.error ?? null };
  };
  fake.client = {
    rpc: (name: string, args: unknown) => answer(`rpc:${name}`, args),
    auth: {
      getSession: async () => ({ data: { session: fake.session }, error: null }),
      getUser: () => answer('getUser'),
      signUp: (args: unknown) => answer('signUp', args),
      signInWithPassword: (args: unknown) => answer('signInWithPassword', args),
      signOut: () => answer('signOut'),
      updateUser: (args: unknown) => answer('updateUser', args),
      onAuthStateChange: (callback: (event: string, session: unknown) => void) => {
        listeners.add(callback);
        return { data: { subscription: { unsubscribe: () => listeners.delete(callback) } } };
      },
    },
  } as unknown as SupabaseClient;
  return fake;
}
