// Page `auth`: the account screen. Without a cloud configuration there is no account to sign in
// to, so the viewer goes straight on to the provider sign-in screen.
import { createAccount } from '../../src/account/account';
import { startPage } from '../../src/host/pageStart';
import { maybeGateLogin } from '../../src/profiles/profiles';
import { profilesEnvironment, syncOf } from '../../src/sync/pageSync';
import { CheckKind } from '../../src/update/UpdateCheck';
import { createUpdateService } from '../../src/update/updateService';
import { startFocusEngine } from '../../src/focus/startFocus';
import { AuthScreen } from './AuthScreen';
import { buildAuthView } from './authView';
import './auth.css';

startPage('auth');
document.title = 'TAVIO — Account';
const account = createAccount();
if (!account.isEnabled()) {
  window.location.replace('index');
} else {
  const view = buildAuthView();
  document.body.append(view.root);
  const screen = new AuthScreen(view, {
    account,
    navigate: (page) => window.location.assign(page),
    loginGate: () => {
      const sync = syncOf(account);
      return maybeGateLogin(
        profilesEnvironment(sync, (page) => window.location.assign(page)),
        sync.enabled(),
      );
    },
    checkForUpdate: () => void createUpdateService().check(CheckKind.Passive),
    setTimer: (callback, delayMs) => void setTimeout(callback, delayMs),
  });
  void screen.open();
  startFocusEngine();
}
