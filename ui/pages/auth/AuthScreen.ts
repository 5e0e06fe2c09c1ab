// The account screen: sign in with a username or e-mail and a password, or create an account;
// then the profile gate and the provider sign-in screen follow. With the cloud layer off it
// forwards at once.
import type { Account } from '../../src/account/account';
import type { AuthView } from './authView';

export const AUTH_MESSAGES = {
  enterCredentials: 'Enter your username/email and password.',
  signingIn: 'Signing in…',
  signInFailed: 'Sign in failed.',
  fillAllFields: 'Fill in all fields.',
  passwordTooShort: 'Password must be at least 6 characters.',
  creating: 'Creating account…',
  confirmationSent: 'Account created — check your email to confirm, then sign in.',
  createFailed: 'Could not create account.',
} as const;

export const MIN_PASSWORD_LENGTH = 6;
export const UPDATE_CHECK_DELAY_MS = 1000;

export interface AuthEnvironment {
  account: Account;
  /** Leaves this page for another one ('index'). */
  navigate(page: string): void;
  /** The profiles' login gate: true when it has taken over navigation (the profile picker). */
  loginGate(): Promise<boolean>;
  /** The update offer for this platform. */
  checkForUpdate(): void;
  setTimer(callback: () => void, delayMs: number): void;
}

type Tab = 'signin' | 'create';
type Tone = 'error' | 'progress';

export class AuthScreen {
  private tab: Tab = 'signin';

  constructor(
    private readonly view: AuthView,
    private readonly environment: AuthEnvironment,
  ) {
    this.wire();
    this.showTab('signin');
  }

  /** What happens when the screen opens. Resolves once it has continued or shown the form. */
  async open(): Promise<void> {
    const { account } = this.environment;
    if (!account.isEnabled()) {
      this.environment.navigate('index');
      return;
    }
    const session = await account.currentSession().catch(() => null);
    if (session) {
      await this.continueOn();
      return;
    }
    this.view.root.hidden = false;
    this.view.identifier.focus();
    this.environment.setTimer(() => this.environment.checkForUpdate(), UPDATE_CHECK_DELAY_MS);
  }

  showTab(tab: Tab): void {
    this.tab = tab;
    const signIn = tab === 'signin';
    this.view.signInForm.hidden = !signIn;
    this.view.createForm.hidden = signIn;
    this.view.signInTab.setAttribute('aria-selected', String(signIn));
    this.view.createTab.setAttribute('aria-selected', String(!signIn));
    this.say('', 'progress');
  }

  async signIn(): Promise<void> {
    const { view } = this;
    const identifier = view.identifier.value.trim();
    const password = view.signInPassword.value;
    if (!identifier || !password) return this.say(AUTH_MESSAGES.enterCredentials, 'error');
    view.signInButton.disabled = true;
    this.say(AUTH_MESSAGES.signingIn, 'progress');
    try {
      await this.environment.account.signIn(identifier, password);
    } catch (error) {
      this.say(messageOf(error) || AUTH_MESSAGES.signInFailed, 'error');
      view.signInButton.disabled = false;
      return;
    }
    await this.continueOn();
  }

  async createAccount(): Promise<void> {
    const { view } = this;
    const username = view.username.value.trim();
    const email = view.email.value.trim();
    const password = view.createPassword.value;
    if (!username || !email || !password) return this.say(AUTH_MESSAGES.fillAllFields, 'error');
    if (password.length < MIN_PASSWORD_LENGTH) return this.say(AUTH_MESSAGES.passwordTooShort, 'error');
    view.createButton.disabled = true;
    this.say(AUTH_MESSAGES.creating, 'progress');
    let signedIn: boolean;
    try {
      const result = await this.environment.account.signUp(username, email, password);
      signedIn =
        result.session !== null || (await this.environment.account.currentSession().catch(() => null)) !== null;
    } catch (error) {
      this.say(messageOf(error) || AUTH_MESSAGES.createFailed, 'error');
      view.createButton.disabled = false;
      return;
    }
    if (signedIn) {
      await this.continueOn();
      return;
    }
    view.createButton.disabled = false;
    this.showTab('signin');
    this.say(AUTH_MESSAGES.confirmationSent, 'progress');
  }

  private async continueOn(): Promise<void> {
    const handled = await this.environment.loginGate().catch(() => false);
    if (!handled) this.environment.navigate('index');
  }

  private say(text: string, tone: Tone): void {
    this.view.message.textContent = text;
    this.view.message.classList.toggle('error', tone === 'error');
    this.view.message.classList.toggle('progress', tone === 'progress');
  }

  private wire(): void {
    const { view } = this;
    view.signInTab.addEventListener('click', () => this.showTab('signin'));
    view.createTab.addEventListener('click', () => this.showTab('create'));
    // Enter in a field submits the visible form.
    view.signInForm.addEventListener('submit', (event) => {
      event.preventDefault();
      if (!view.signInButton.disabled) void this.signIn();
    });
    view.createForm.addEventListener('submit', (event) => {
      event.preventDefault();
      if (!view.createButton.disabled) void this.createAccount();
    });
  }

  get activeTab(): Tab {
    return this.tab;
  }
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : '';
}
