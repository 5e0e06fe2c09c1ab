// The controls of the sign-in screen, top to bottom. Built with elements and textContent only.

export interface SignInView {
  root: HTMLElement;
  back: HTMLButtonElement;
  helpButton: HTMLButtonElement;
  helpNote: HTMLElement;
  server: HTMLInputElement;
  user: HTMLInputElement;
  password: HTMLInputElement;
  signIn: HTMLButtonElement;
  importButton: HTMLButtonElement;
  fullLink: HTMLInputElement;
  remember: HTMLInputElement;
  m3uLink: HTMLInputElement;
  loadLink: HTMLButtonElement;
  uploadButton: HTMLButtonElement;
  filePicker: HTMLInputElement;
  error: HTMLElement;
  close: HTMLButtonElement;
}

export const PLAYLIST_FILE_TYPES = '.m3u,.m3u8,audio/x-mpegurl,application/x-mpegurl,application/vnd.apple.mpegurl';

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

function button(className: string, text: string, title?: string): HTMLButtonElement {
  const node = element('button', className, text);
  node.type = 'button';
  if (title) node.title = title;
  return node;
}

function field(id: string, label: string, type: string, placeholder: string, autocomplete: AutoFill) {
  const wrapper = element('label', 'signin-field');
  wrapper.htmlFor = id;
  const caption = element('span', 'signin-label', label);
  const input = element('input', 'signin-input');
  input.id = id;
  input.type = type;
  input.placeholder = placeholder;
  input.autocomplete = autocomplete;
  input.spellcheck = false;
  wrapper.append(caption, input);
  return { wrapper, input };
}

function helpText(): HTMLElement {
  const note = element('div', 'signin-help');
  note.hidden = true;
  note.setAttribute('role', 'note');
  const bold = (text: string) => element('b', '', text);
  note.append(
    'New here? These details come from your ',
    bold('IPTV provider'),
    ' — not from TAVIO. They’ll give you one of two things: a single ',
    bold('sign-in link (URL)'),
    ' that already includes your login (just paste it in the “paste full URL” box below), or a ',
    bold('URL plus a username and password'),
    '. Misplaced them, or unsure? Your provider’s support can resend your details.',
  );
  return note;
}

export function buildSignInView(): SignInView {
  const root = element('main', 'signin');
  const back = button('signin-back', '←', 'Back to login');
  back.hidden = true;
  const close = button('signin-close', '×', 'Cancel (Esc)');
  close.hidden = true;

  const logo = element('img', 'signin-logo');
  logo.src = 'logo.svg';
  logo.alt = 'TAVIO';
  logo.width = 56;
  logo.height = 56;

  const intro = element('div', 'signin-intro');
  const helpButton = button('signin-help-button', '?', 'Where do I find these?');
  helpButton.setAttribute('aria-expanded', 'false');
  intro.append(element('span', '', 'Please enter your IPTV credentials here.'), helpButton);
  const helpNote = helpText();

  const server = field('signin-server', 'Server URL', 'url', 'http://provider.example.com:8080', 'off');
  const user = field('signin-user', 'Username', 'text', 'username', 'username');
  const password = field('signin-password', 'Password', 'password', 'password', 'current-password');
  const signIn = button('signin-submit primary', 'Sign In');
  const importButton = button('signin-import', '📥 …Or import an existing playlist');
  importButton.hidden = true;

  const fullLinkBlock = element('div', 'signin-block');
  const fullLink = element('input', 'signin-input');
  fullLink.id = 'signin-full-link';
  fullLink.type = 'url';
  fullLink.spellcheck = false;
  fullLink.autocomplete = 'off';
  fullLink.placeholder = 'http://provider.example.com:8080/get.php?username=username&password=password&type=m3u_plus';
  const fullLinkLabel = element('label', 'signin-or', 'or paste full URL');
  fullLinkLabel.htmlFor = fullLink.id;
  fullLinkBlock.append(fullLinkLabel, fullLink);

  const rememberLine = element('label', 'signin-remember');
  const remember = element('input', '');
  remember.type = 'checkbox';
  remember.id = 'signin-remember';
  remember.checked = true;
  rememberLine.append(remember, ' Remember me');

  const m3uBlock = element('div', 'signin-block');
  const m3uLink = element('input', 'signin-input');
  m3uLink.id = 'signin-m3u-link';
  m3uLink.type = 'url';
  m3uLink.spellcheck = false;
  m3uLink.autocomplete = 'off';
  m3uLink.placeholder = 'https://provider.example.com/playlist.m3u8';
  const m3uLabel = element('label', 'signin-or', 'or use an M3U / M3U8 playlist');
  m3uLabel.htmlFor = m3uLink.id;
  const m3uButtons = element('div', 'signin-row');
  const loadLink = button('signin-load-link', 'Load M3U link');
  const uploadButton = button('signin-upload', 'Upload .m3u file');
  const filePicker = element('input', 'signin-file');
  filePicker.type = 'file';
  filePicker.accept = PLAYLIST_FILE_TYPES;
  filePicker.hidden = true;
  m3uButtons.append(loadLink, uploadButton, filePicker);
  m3uBlock.append(m3uLabel, m3uLink, m3uButtons);

  const error = element('div', 'signin-error');
  error.setAttribute('role', 'alert');
  error.hidden = true;

  root.append(
    back,
    close,
    logo,
    intro,
    helpNote,
    server.wrapper,
    user.wrapper,
    password.wrapper,
    signIn,
    importButton,
    fullLinkBlock,
    rememberLine,
    m3uBlock,
    error,
  );
  return {
    root,
    back,
    helpButton,
    helpNote,
    server: server.input,
    user: user.input,
    password: password.input,
    signIn,
    importButton,
    fullLink,
    remember,
    m3uLink,
    loadLink,
    uploadButton,
    filePicker,
    error,
    close,
  };
}
