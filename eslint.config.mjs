// @ts-check
import js from '@eslint/js';
import { defineConfig, globalIgnores } from 'eslint/config';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import tseslint from 'typescript-eslint';

// Lints the TypeScript of the page (web/) and of the development service
// (devservice/), and the scripts of the end-to-end tests, the benchmarks and
// the build (*.mjs; tsconfig.scripts.json type-checks them).

// The message for any reach past the typed command layer to the shell's raw bridge.
const RAW_BRIDGE =
  'Reach the back end through lib/bridge.ts or lib/shell.ts: only src/lib and the test doubles in src/test ' +
  'touch the raw bridge (lib/ipc.ts, window.__VELTO_IPC__), which takes any command with any arguments.';

export default defineConfig([
  globalIgnores(['**/dist/', '**/node_modules/', 'build*/', 'fuzz/']),

  {
    files: ['web/**/*.{ts,tsx}', 'devservice/**/*.ts'],
    extends: [js.configs.recommended, tseslint.configs.recommended],
    languageOptions: {
      parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // The two rules that need type information (built once per workspace):
      // a promise nobody awaits or catches hides its failure, and one handed
      // to a caller that ignores it does the same. A deliberate
      // fire-and-forget call says so with `void`. node:test's describe and it
      // return promises that the runner itself awaits.
      '@typescript-eslint/no-floating-promises': [
        'error',
        {
          allowForKnownSafeCalls: [
            { from: 'package', package: 'node:test', name: ['describe', 'it', 'test', 'suite'] },
          ],
        },
      ],
      '@typescript-eslint/no-misused-promises': 'error',
      // A leading underscore names what a signature or a destructuring must
      // hold but the body does not use (a double's parameter, a skipped slot).
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_' }],
    },
  },

  {
    files: ['*.mjs', 'e2e/**/*.mjs', 'bench/**/*.mjs', 'scripts/**/*.mjs'],
    extends: [js.configs.recommended],
    languageOptions: { globals: globals.node },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      // A process or file that ends while it is read is skipped on purpose.
      'no-empty': ['error', { allowEmptyCatch: true }],
    },
  },

  {
    files: ['web/**/*.{ts,tsx}'],
    plugins: { 'react-hooks': reactHooks },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'error',
    },
  },

  {
    files: ['web/src/**/*.{ts,tsx}'],
    ignores: ['web/src/lib/**', 'web/src/test/**'],
    rules: {
      'no-restricted-syntax': [
        'error',
        // window.__VELTO_IPC__, a bare global, a destructured or computed name.
        { selector: "Identifier[name='__VELTO_IPC__']", message: RAW_BRIDGE },
        { selector: "Literal[value='__VELTO_IPC__']", message: RAW_BRIDGE },
        // Any module path that names lib/ipc, whatever names it: an import, a
        // re-export, a dynamic import, vi.mock, vi.importActual.
        {
          selector: 'Literal[value=/^[.][.]?\\u002F(.*\\u002F)?lib\\u002Fipc(\\u002Findex)?([.][cm]?[jt]sx?)?$/]',
          message: RAW_BRIDGE,
        },
      ],
    },
  },

  // The layers of the page point one way: main.tsx → app/ → the feature
  // folders → lib/. app/ composes the feature folders, so a feature folder (or
  // a test helper) that imported app/ would close a circle; what both need
  // goes to lib/.
  {
    files: ['web/src/**/*.{ts,tsx}'],
    ignores: ['web/src/main.tsx', 'web/src/app/**', 'web/src/lib/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '^(\\.\\./)+app(/|$)',
              message:
                'app/ composes the feature folders and only main.tsx imports it: take what a feature shares with app/ from src/lib.',
            },
          ],
        },
      ],
    },
  },

  // lib/ reaches none of the folders above it, so that a shared helper never
  // drags a screen (or a circle of imports) in with it.
  {
    files: ['web/src/lib/**/*.{ts,tsx}'],
    ignores: ['web/src/lib/__tests__/**'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              group: ['../*'],
              message:
                'src/lib is the bottom layer of the page: it imports only itself and packages, never a feature folder.',
            },
          ],
        },
      ],
    },
  },
]);
