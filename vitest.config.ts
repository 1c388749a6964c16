import { defineConfig } from 'vitest/config';

export default defineConfig({
  define: { __VANTRELL_DEBUG__: 'false' },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
    testTimeout: 20000,
  },
});
