// Page `index`: the provider sign-in screen.
import { createAccount } from '../../src/account/account';
import { startPage } from '../../src/host/pageStart';
import { syncOf } from '../../src/sync/pageSync';
import { CheckKind } from '../../src/update/UpdateCheck';
import { createUpdateService } from '../../src/update/updateService';
import { startFocusEngine } from '../../src/focus/startFocus';
import { accountCloudSteps } from './cloudSteps';
import { SignInScreen, defaultEnvironment } from './SignInScreen';
import { buildSignInView } from './signInView';
import './index.css';

startPage('index');
const view = buildSignInView();
document.body.append(view.root);
const account = createAccount();
const screen = new SignInScreen(view, {
  ...defaultEnvironment(accountCloudSteps(account, syncOf(account))),
  checkForUpdate: () => void createUpdateService().check(CheckKind.Passive),
});
void screen.open();
startFocusEngine();
