import { describe, expect, it } from 'vitest';
import { AUTH_MESSAGES, AuthScreen } from '../../pages/auth/AuthScreen';
import { buildAuthView, type AuthView } from '../../pages/auth/authView';
import { ACCOUNT_MESSAGES, Account } from '../../src/account/account';
import { fakeBackend, type FakeBackend } from '../account/support';

interface Harness {
  view: AuthView;
  screen: AuthScreen;
  fake: FakeBackend;
  pages: string[];
  timers: number[];
}

function harness(
  options: { answers?: FakeBackend['answers']; session?: unknown; disabled?: boolean; gate?: boolean } = {},
): Harness {
  document.body.replaceChildren();
  const fake = fakeBackend(options.answers);
  fake.session = options.session ?? null;
  const pages: string[] = [];
  const timers: number[] = [];
  const view = buildAuthView();
  document.body.append(view.root);
  const screen = new AuthScreen(view, {
    account: new Account(options.disabled ? null : fake.client),
    navigate: (page) => pages.push(page),
    loginGate: async () => options.gate ?? false,
    checkForUpdate: () => undefined,
    setTimer: (_callback, delayMs) => timers.push(delayMs),
  });
  return { view, screen, fake, pages, timers };
}

const submit = (form: HTMLFormElement) => form.dispatchEvent(new Event('submit', { cancelable: true }));
const settle = () => new Promise((done) => setTimeout(done, 0));

describe('opening', () => {
  it('forwards at once with the layer off and never shows the form', async () => {
    const h = harness({ disabled: true });
    await h.screen.open();
    expect(h.pages).toEqual(['index']);
    expect(h.view.root.hidden).toBe(true);
    expect(h.fake.calls).toEqual([]);
  });

  it('continues without showing the form when signed in; the gate may take over', async () => {
    const h = harness({ session: { access_token: 't' } });
    await h.screen.open();
    expect([h.pages, h.view.root.hidden]).toEqual([['index'], true]);
    const gated = harness({ session: { access_token: 't' }, gate: true });
    await gated.screen.open();
    expect(gated.pages).toEqual([]);
  });

  it('shows the sign-in form otherwise and checks for updates a second later', async () => {
    const h = harness();
    await h.screen.open();
    expect(h.view.root.hidden).toBe(false);
    expect(h.view.signInForm.hidden).toBe(false);
    expect(h.view.createForm.hidden).toBe(true);
    expect(h.timers).toEqual([1000]);
    expect(h.view.root.textContent).toContain('Your TAVIO account');
  });
});

describe('sign in', () => {
  it('asks for both fields, then signs in and continues', async () => {
    const h = harness({ answers: { 'rpc:get_login_email': { data: 'bob@x.io' } } });
    await h.screen.open();
    h.view.identifier.value = 'bob';
    submit(h.view.signInForm);
    expect(h.view.message.textContent).toBe(AUTH_MESSAGES.enterCredentials);
    expect(h.view.message.classList.contains('error')).toBe(true);
    h.view.signInPassword.value = 'secret';
    const pending = h.screen.signIn();
    expect([h.view.message.textContent, h.view.signInButton.disabled]).toEqual([AUTH_MESSAGES.signingIn, true]);
    await pending;
    expect(h.pages).toEqual(['index']);
  });

  it('shows the failure as text and enables the button again', async () => {
    const hostile = '<img src=x onerror=alert(1)>';
    const h = harness({ answers: { 'rpc:get_login_email': { error: { message: hostile } } } });
    await h.screen.open();
    h.view.identifier.value = 'bob';
    h.view.signInPassword.value = 'p'.repeat(10_000);
    await h.screen.signIn();
    expect(h.view.message.textContent).toBe(hostile);
    expect(h.view.message.querySelector('img')).toBeNull();
    expect(h.view.signInButton.disabled).toBe(false);
    expect(h.pages).toEqual([]);
  });
});

describe('create account', () => {
  async function filled(answers: FakeBackend['answers'], password = 'secret', session: unknown = null) {
    const h = harness({ answers });
    await h.screen.open();
    h.view.createTab.click();
    h.view.username.value = 'bob';
    h.view.email.value = 'bob@x.io';
    h.view.createPassword.value = password;
    h.fake.session = session;
    return h;
  }

  it('checks the fields before any call', async () => {
    const h = await filled({}, 'five5');
    await h.screen.createAccount();
    expect(h.view.message.textContent).toBe(AUTH_MESSAGES.passwordTooShort);
    h.view.email.value = '';
    await h.screen.createAccount();
    expect(h.view.message.textContent).toBe(AUTH_MESSAGES.fillAllFields);
    h.view.email.value = 'bob@x.io';
    h.view.username.value = 'ab';
    h.view.createPassword.value = 'secret';
    await h.screen.createAccount();
    expect(h.view.message.textContent).toBe(ACCOUNT_MESSAGES.invalidUsername);
    expect(h.fake.calls).toEqual([]);
  });

  it('continues when the new account is signed in', async () => {
    const session = { access_token: 't' };
    const h = await filled(
      { 'rpc:username_available': { data: true }, signUp: { data: { user: { identities: [{}] }, session } } },
      'secret',
      session,
    );
    await h.screen.createAccount();
    expect(h.pages).toEqual(['index']);
  });

  it('ends on the sign-in tab with the confirmation message while confirmation is pending', async () => {
    const h = await filled({
      'rpc:username_available': { data: true },
      signUp: { data: { user: { identities: [{}] }, session: null } },
    });
    await h.screen.createAccount();
    expect(h.screen.activeTab).toBe('signin');
    expect(h.view.message.textContent).toBe(AUTH_MESSAGES.confirmationSent);
    expect(h.view.message.classList.contains('progress')).toBe(true);
    expect(h.view.createButton.disabled).toBe(false);
    expect(h.pages).toEqual([]);
  });

  it('shows a refusal, or the fallback for one without text', async () => {
    const h = await filled({ 'rpc:username_available': { data: true }, signUp: { error: { message: '{}' } } });
    submit(h.view.createForm);
    await settle();
    expect(h.view.message.textContent).toBe(AUTH_MESSAGES.createFailed);
    expect(h.view.createButton.disabled).toBe(false);
  });
});

it('switching tabs clears the message', async () => {
  const h = harness();
  await h.screen.open();
  await h.screen.signIn();
  expect(h.view.message.textContent).not.toBe('');
  h.view.createTab.click();
  expect(h.view.message.textContent).toBe('');
  expect(h.view.createTab.getAttribute('aria-selected')).toBe('true');
});
