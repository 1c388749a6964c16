import { defineConfig } from 'vite';
import { resolve } from 'node:path';
import appConfig from './config/vantrell.json';

// Pages are built from pages/; the asset packer maps main/index.html to /index.html.
export default defineConfig(({ mode }) => ({
  root: resolve(__dirname, 'pages'),
  base: '/',
  publicDir: false,
  define: {
    __VANTRELL_DEBUG__: JSON.stringify(mode === 'debug' || appConfig.debug),
  },
  build: {
    outDir: resolve(__dirname, 'build/pages'),
    emptyOutDir: true,
    target: 'es2022',
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(__dirname, 'pages/main/index.html'),
        options: resolve(__dirname, 'pages/options/options.html'),
        help: resolve(__dirname, 'pages/help/help.html'),
      },
      output: {
        // Everything under pages/common plus third-party code forms the one shared script;
        // the host-interface modules stay separate chunks loaded on demand.
        manualChunks(id: string) {
          if (id.includes('/pages/common/services/host/host-global') || id.endsWith('/pages/common/services/host/core.ts')) return 'core';
          if (id.includes('/pages/common/services/host/')) return undefined;
          if (id.includes('/pages/common/') || id.includes('node_modules')) return 'shared';
          return undefined;
        },
      },
    },
  },
}));
