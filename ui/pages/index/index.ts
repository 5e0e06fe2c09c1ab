import { startPage } from '../../src/host/pageStart';

startPage('index');
const heading = document.createElement('h1');
heading.className = 'brand';
heading.textContent = 'TAVIO';
document.body.append(heading);
