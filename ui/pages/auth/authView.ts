// The controls of the account screen. Built with elements and textContent only.

export interface AuthView {
  root: HTMLElement;
  logo: HTMLImageElement;
  signInTab: HTMLButtonElement;
  createTab: HTMLButtonElement;
  signInForm: HTMLFormElement;
  identifier: HTMLInputElement;
  signInPassword: HTMLInputElement;
  signInButton: HTMLButtonElement;
  createForm: HTMLFormElement;
  username: HTMLInputElement;
  email: HTMLInputElement;
  createPassword: HTMLInputElement;
  createButton: HTMLButtonElement;
  message: HTMLElement;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

function field(id: string, label: string, type: string, autocomplete: AutoFill, hint?: string) {
  const wrapper = element('label', 'account-field');
  wrapper.htmlFor = id;
  const input = element('input', 'account-input');
  input.id = id;
  input.type = type;
  input.autocomplete = autocomplete;
  input.spellcheck = false;
  wrapper.append(element('span', 'account-label', label), input);
  if (hint) wrapper.append(element('span', 'account-hint', hint));
  return { wrapper, input };
}

function submitButton(id: string, text: string): HTMLButtonElement {
  const node = element('button', 'account-submit primary', text);
  node.id = id;
  node.type = 'submit';
  return node;
}

export function buildAuthView(): AuthView {
  const root = element('main', 'account');
  // Hidden until the screen decides to stay, so an automatic continue never shows the form.
  root.hidden = true;

  const logo = element('img', 'account-logo');
  logo.src = 'logo.svg';
  logo.alt = 'TAVIO';
  logo.width = 64;
  logo.height = 64;
  logo.addEventListener('error', () => logo.replaceWith(element('div', 'account-logo-text', 'TAVIO')), { once: true });
  const subtitle = element('div', 'account-subtitle', 'Your TAVIO account');

  const tabs = element('div', 'account-tabs');
  tabs.setAttribute('role', 'tablist');
  const signInTab = element('button', 'account-tab', 'Sign In');
  const createTab = element('button', 'account-tab', 'Create Account');
  for (const tab of [signInTab, createTab]) {
    tab.type = 'button';
    tab.setAttribute('role', 'tab');
  }
  tabs.append(signInTab, createTab);

  const signInForm = element('form', 'account-form account-signin');
  signInForm.noValidate = true;
  const identifier = field('account-identifier', 'Username or Email', 'text', 'username');
  const signInPassword = field('account-signin-password', 'Password', 'password', 'current-password');
  const signInButton = submitButton('account-signin-submit', 'Sign In');
  signInForm.append(identifier.wrapper, signInPassword.wrapper, signInButton);

  const createForm = element('form', 'account-form account-create');
  createForm.noValidate = true;
  const username = field(
    'account-username',
    'Username',
    'text',
    'username',
    '3–24 characters · letters, numbers, . _ -',
  );
  const email = field('account-email', 'Email', 'email', 'email', 'Used for account recovery.');
  const createPassword = field('account-create-password', 'Password', 'password', 'new-password');
  const createButton = submitButton('account-create-submit', 'Create Account');
  createForm.append(username.wrapper, email.wrapper, createPassword.wrapper, createButton);

  const message = element('div', 'account-message');
  message.setAttribute('role', 'status');

  root.append(logo, subtitle, tabs, signInForm, createForm, message);
  return {
    root,
    logo,
    signInTab,
    createTab,
    signInForm,
    identifier: identifier.input,
    signInPassword: signInPassword.input,
    signInButton,
    createForm,
    username: username.input,
    email: email.input,
    createPassword: createPassword.input,
    createButton,
    message,
  };
}
