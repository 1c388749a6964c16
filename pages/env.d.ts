/** Build-time debug switch, set by the bundler (see vite.config.ts). */
declare const __VANTRELL_DEBUG__: boolean;
