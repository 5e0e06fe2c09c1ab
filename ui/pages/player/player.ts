import { startPage } from '../../src/host/pageStart';

startPage('player');
const heading = document.createElement('h1');
heading.className = 'brand';
heading.textContent = 'TAVIO';
document.body.append(heading);
