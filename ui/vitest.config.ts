import { defineConfig } from 'vitest/config';

export default defineConfig({
  test: {
    include: ['ui/test/**/*.test.ts'],
    environment: 'happy-dom',
  },
});
