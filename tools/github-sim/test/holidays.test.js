'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startSim } = require('./helpers');

async function get(base, path) {
  const res = await fetch(`${base}/holidays/api/v3/${path}`);
  return { status: res.status, body: await res.json() };
}

test('the public-holidays service lists countries and real days with their subdivisions', async () => {
  const { base, close } = await startSim();
  try {
    const countries = await get(base, 'AvailableCountries');
    assert.strictEqual(countries.status, 200);
    assert.deepStrictEqual(countries.body.find((c) => c.countryCode === 'GB'), { countryCode: 'GB', name: 'United Kingdom' });

    const gb = await get(base, 'PublicHolidays/2025/GB');
    assert.strictEqual(gb.status, 200);
    const day = (date, name) => gb.body.find((h) => h.date === date && h.name === name);
    assert.strictEqual(day('2025-12-25', 'Christmas Day').global, true);
    assert.deepStrictEqual(day('2025-08-04', 'Summer bank holiday').counties, ['GB-SCT']);
    assert.ok(day('2025-08-25', 'Summer bank holiday').counties.includes('GB-ENG'));
    assert.ok(!day('2025-04-21', 'Easter Monday').counties.includes('GB-SCT'));

    const de = await get(base, 'PublicHolidays/2025/de');
    assert.ok(de.body.find((h) => h.date === '2025-06-19').counties.includes('DE-BY'));
    assert.strictEqual(de.body.find((h) => h.date === '2025-10-03').global, true);
  } finally {
    await close();
  }
});

test('unknown countries and odd paths are not found, and faults under /holidays apply', async () => {
  const { sim, base, close } = await startSim();
  try {
    assert.strictEqual((await get(base, 'PublicHolidays/2025/XX')).status, 404);
    assert.strictEqual((await get(base, 'PublicHolidays/2025/..%2F..%2Fx')).status, 404);
    sim.faults.add({ status: 503, path: '/holidays/', count: 1 });
    assert.strictEqual((await get(base, 'AvailableCountries')).status, 503);
    assert.strictEqual((await get(base, 'AvailableCountries')).status, 200);
  } finally {
    await close();
  }
});
