import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['e2e/**/*.e2e.test.ts'],
    environment: 'node',
    testTimeout: 120_000,
    hookTimeout: 120_000,
    // Every test drives a real application instance; on two cores they run one file at a time.
    fileParallelism: false,
    pool: 'forks',
  },
});
