// Labels that end in an ellipsis clip what overflows their box; in the real window each such box
// still holds its whole line, capital accents above and descenders below ("Última creada" once
// lost the accent of its Ú), while a long name is still cut with an ellipsis.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withApp } from './lib/app.mjs';
import { seedVault, signIn, waitText } from './lib/vault.mjs';
import { clickNav, clickRow } from './lib/layout.mjs';
import { cutLabels } from './lib/a11y.mjs';

const LONG = 'Ñandúes y pingüinos de Úbeda '.repeat(12);
const RECORDS = [
  { service: 'Órbita Ágil', username: 'jóvenes gjpqy', password: 'Ágil#Clave2026', url: 'https://www.jugoplaya.example/', notes: 'Índice', collection: 'Árboles' },
  { service: LONG, username: LONG, password: 'x', url: `https://${'pg'.repeat(40)}.example/`, notes: LONG, collection: LONG },
];
const COLLECTIONS = [{ name: 'Árboles', color: 'green' }, { name: LONG, color: 'blue' }];

/** Every clipping label of the page holds its line; `expected` are among those measured. */
async function assertWholeLines(app, expected, what) {
  const { measured, cut } = await cutLabels(app);
  console.log(`${what}: measured ${JSON.stringify(measured)}; cut ${JSON.stringify(cut)}`);
  for (const name of expected) assert.ok(measured.includes(name), `${what}: ${name} was measured (${measured})`);
  assert.deepEqual(cut, [], `${what}: labels whose box cuts their line`);
}

test('each label that clips its overflow holds its whole line and still ends in an ellipsis', { timeout: 4 * 60 * 1000 }, () =>
  withApp({ name: 'label-lines' }, async (app) => {
    const uri = await seedVault(app, { records: RECORDS, collections: COLLECTIONS });
    await signIn(app, uri);
    await app.waitFor('.vault-row', { visible: true });
    await clickRow(app, LONG);
    await waitText(app, '.detail-hero h2', 'Ñandúes');
    await assertWholeLines(app, [
      '.item-info > strong', '.item-info > span', '.vault-row > span.item-category', '.vault-row > span.item-domain',
      '.collection > span', '.field-content > strong', '.detail-hero > h2',
    ], 'the list and the detail panel');

    // A long name is still cut at the end of its one line.
    const cutOff = await app.script(() => [...document.querySelectorAll('.item-info strong')].map((e) => ({
      ellipsis: getComputedStyle(e).textOverflow, oneLine: getComputedStyle(e).whiteSpace, wider: e.scrollWidth > e.clientWidth,
    })));
    assert.ok(cutOff.some((e) => e.ellipsis === 'ellipsis' && e.oneLine === 'nowrap' && e.wider), JSON.stringify(cutOff));

    await clickNav(app, 'Centro de Seguridad');
    await waitText(app, '.age-label', 'Última creada: ');
    await assertWholeLines(app, ['.age-info > span.age-label', '.org-row > span.org-name', '.domain-row > span.domain-name'],
      'the security centre');
  }));
