'use strict';
const js = require('@eslint/js');
const globals = require('globals');

module.exports = [
  { ignores: ['build/**', 'node_modules/**', 'test-results/**', 'playwright-report/**', 'tests/fixtures/**', 'host/tests/fixtures/**'] },
  js.configs.recommended,
  {
    rules: {
      // Storage and decoding failures are caught on purpose and often ignored.
      'no-unused-vars': ['error', { caughtErrors: 'none', argsIgnorePattern: '^_|^ZB$|^VL$' }],
      'no-var': 'error',
    },
  },
  {
    // Page scripts: classic browser scripts sharing one namespace (the native
    // functional tests inject scripts of the same kind into real windows, and
    // the host injects its bridge, host/src/app/bridge.js, into every page).
    files: ['launcher/**/*.js', 'games/**/*.js', 'host/src/**/*.js', 'host/tests/functional/**/*.js'],
    languageOptions: {
      ecmaVersion: 2022,
      sourceType: 'script',
      globals: { ...globals.browser, ZB: 'writable', VL: 'writable' },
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
    languageOptions: { globals: { ...globals.node, ...globals.browser, ZB: 'readonly', VL: 'readonly' } },
  },
];
