// Page `index`: the provider sign-in screen.
import { createAccount } from '../../src/account/account';
import { startPage } from '../../src/host/pageStart';
import { startFocusEngine } from '../../src/focus/startFocus';
import { accountCloudSteps } from './cloudSteps';
import { SignInScreen, defaultEnvironment } from './SignInScreen';
import { buildSignInView } from './signInView';
import './index.css';

startPage('index');
const view = buildSignInView();
document.body.append(view.root);
const screen = new SignInScreen(view, defaultEnvironment(accountCloudSteps(createAccount())));
void screen.open();
startFocusEngine();
