import { startPage } from '../../src/host/pageStart';

startPage('pctl');
