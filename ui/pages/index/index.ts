// Page `index`: the provider sign-in screen.
import { startPage } from '../../src/host/pageStart';
import { noCloud } from './cloudSteps';
import { SignInScreen, defaultEnvironment } from './SignInScreen';
import { buildSignInView } from './signInView';
import './index.css';

startPage('index');
const view = buildSignInView();
document.body.append(view.root);
const screen = new SignInScreen(view, defaultEnvironment(noCloud));
void screen.open();
