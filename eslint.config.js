'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['build/**', 'build-*/**', 'node_modules/**', 'test-results/**', 'playwright-report/**', 'tests/fixtures/**', 'host/tests/fixtures/**'] },
  js.configs.recommended,
  {
    rules: {
      // Storage and decoding failures are caught on purpose and often ignored.
      'no-unused-vars': ['error', { caughtErrors: 'none', argsIgnorePattern: '^_' }],
      'no-var': 'error',
    },
  },
  {
    // Page scripts: ES modules with explicit imports.
    files: ['launcher/**/*.js', 'games/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'module',
      globals: { ...globals.browser },
    },
  },
  {
    // Scripts the host injects into pages (its bridge, host/src/app/bridge.js,
    // and the native functional tests' drivers): classic scripts.
    files: ['host/src/**/*.js', 'host/tests/functional/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: { ...globals.browser },
    },
  },
  {
    files: ['tests/**/*.js', 'bench/**/*.js', 'scripts/**/*.js', '*.config.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'commonjs',
      globals: { ...globals.node },
    },
  },
  {
    // Browser-side callbacks passed to page.evaluate run in the page.
    files: ['tests/e2e/**/*.js', 'bench/**/*.js'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
