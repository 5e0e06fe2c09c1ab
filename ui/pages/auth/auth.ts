// Account screen. Without a cloud configuration there is no account to sign in to, so the
// viewer goes straight on to the provider sign-in screen.
import { cloudConfigured } from '../../src/config/config';
import { startPage } from '../../src/host/pageStart';

startPage('auth');
if (!cloudConfigured()) {
  window.location.replace('index');
} else {
  // The cloud account screen arrives with cloud sign-in; until then the provider screen serves.
  window.location.replace('index');
}
