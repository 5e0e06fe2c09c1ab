// The recommendation engine: pure, synchronous functions over a show list and one profile's
// signals. No settings store, network or screen is touched here.
export * from './names';
export * from './catalogIndex';
export * from './affinity';
export * from './rows';
