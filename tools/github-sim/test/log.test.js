'use strict';
// The request log, and checking its documents against GitHub's current schema.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { startSim, graphql, restGet, postForm, control, addingRateLimit, Q } = require('./helpers');
const { readLog } = require('../src/log');
const { currentSchema } = require('../src/schema');

const tmp = () => path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'github-sim-')), 'requests.jsonl');

test('every request is logged with method, path, document, variables, status and cost', async (t) => {
  const file = tmp();
  const s = await startSim({ preset: 'demo', log: file });
  t.after(() => s.close());
  await graphql(s.base, s.token, Q.searchPullRequests, { q: 'org:acme is:pr is:open' });
  await graphql(s.base, s.token, 'query { viewer { nope } }');
  await restGet(s.base, s.token, 'user');
  await postForm(s.base, '/login/device/code', { client_id: 'abc', scope: 'repo' });
  const entries = readLog(file);
  assert.equal(entries.length, 4);
  const [search, invalid, user, device] = entries;
  assert.equal(search.method, 'POST');
  assert.equal(search.path, '/graphql');
  assert.equal(search.status, 200);
  assert.equal(search.document, addingRateLimit(Q.searchPullRequests));
  assert.deepEqual(search.variables, { q: 'org:acme is:pr is:open' });
  assert.equal(search.cost, 3);
  assert.equal(search.token, 't1');
  assert.ok(!JSON.stringify(entries).includes(s.token), 'the token itself is never written');
  assert.equal(invalid.status, 200);
  assert.equal(invalid.cost, undefined, 'a refused document costs nothing');
  assert.deepEqual([user.method, user.path, user.status], ['GET', '/user', 200]);
  assert.deepEqual([device.path, device.form.client_id], ['/login/device/code', 'abc']);
  const recent = await (await fetch(`${s.base}/_sim/log`)).json();
  assert.equal(recent.entries.length, 4);
});

const script = path.join(__dirname, '..', 'validate-log.js');

test('validate-log checks logged documents against GitHub\'s current schema', { skip: !currentSchema() && 'GitHub\'s current schema is not available' }, async (t) => {
  const file = tmp();
  const s = await startSim({ preset: 'demo', log: file });
  t.after(() => s.close());
  for (const q of [Q.profile, Q.viewerOrganisations, Q.members, Q.teams, Q.userLookup, Q.searchIssues, Q.searchPullRequests, Q.itemDetail]) {
    await graphql(s.base, s.token, q, { login: 'acme', q: 'org:acme', id: 'x' });
  }
  await graphql(s.base, s.token, 'query { repository(owner: "acme", name: "api") { issues(first: 1) { nodes { issueType { name } } } } }');
  const good = spawnSync(process.execPath, [script, file], { encoding: 'utf8' });
  assert.equal(good.status, 0, good.stdout + good.stderr);
  assert.match(good.stdout, /9 documents checked, 0 invalid/);

  // A document the simulator would refuse anyway, written into a log by hand.
  fs.appendFileSync(file, JSON.stringify({ method: 'POST', path: '/graphql', status: 200, document: 'query { viewer { loginn } }' }) + '\n');
  const bad = spawnSync(process.execPath, [script, file], { encoding: 'utf8' });
  assert.equal(bad.status, 1);
  assert.match(bad.stdout, /line 10: .*loginn/);
});

test('validate-log needs a log and a schema', () => {
  const usage = spawnSync(process.execPath, [script], { encoding: 'utf8' });
  assert.equal(usage.status, 2);
  const file = tmp();
  fs.writeFileSync(file, '');
  const noSchema = spawnSync(process.execPath, [script, file, '--schema', '/nonexistent/schema.graphql'], { encoding: 'utf8' });
  assert.equal(noSchema.status, 2);
  assert.match(noSchema.stderr, /schema is not at/);
});

test('each entry says what it took from the hour: a document its points, a REST call one, a refused or free one nothing', async (t) => {
  const file = tmp();
  const s = await startSim({ preset: 'demo', log: file });
  t.after(() => s.close());
  await graphql(s.base, s.token, Q.searchPullRequests, { q: 'org:acme is:pr is:open' });
  await restGet(s.base, s.token, 'user');
  await restGet(s.base, s.token, 'rate_limit');
  await control(s.base, 'faults', { remaining: 0, token: s.token, resource: 'graphql' });
  await graphql(s.base, s.token, Q.searchPullRequests, { q: 'org:acme is:pr is:open' });
  const entries = readLog(file).filter((e) => !e.path.startsWith('/_sim'));
  assert.deepEqual(entries.map((e) => [e.path, e.spent]), [['/graphql', 3], ['/user', 1], ['/rate_limit', undefined], ['/graphql', 0]]);
  assert.equal(entries[3].cost, 3, 'the refused request still says what it would have cost');
  for (const e of entries) assert.ok(Number.isInteger(e.at) && Math.abs(Date.parse(e.time) - e.at) < 1000, 'the arrival in milliseconds');
});

const points = path.join(__dirname, '..', 'points-by-phase.js');

test('points-by-phase sums the points of each phase between the marks, a page\'s parts with the page, and what was asked again', () => {
  const file = tmp();
  const at = (s) => Date.parse(`2026-01-05T10:00:${s}Z`);
  const doc = 'query($q: String!) { rateLimit { cost } search(query: $q, type: ISSUE, first: 15) { issueCount } }';
  const lines = [
    { at: at('00.100'), path: '/graphql', document: doc, variables: { q: 'org:acme closed:2026-01-01..2026-01-08' }, cost: 4, spent: 4 },
    { at: at('00.900'), path: '/repos/acme/api/actions/runs', spent: 1 },
    { at: at('01.200'), path: '/graphql', document: doc, variables: { q: 'org:acme closed:2026-01-01..2026-01-08' }, cost: 4, spent: 4 },
    { at: at('01.300'), path: '/graphql', document: doc, variables: { q: 'org:acme closed:2025-12-25..2026-01-01' }, cost: 2, spent: 2 },
    { at: at('02.500'), path: '/graphql', document: doc, variables: { q: 'org:acme is:open' }, cost: 7, spent: 0 },
    { at: at('03.000'), path: '/graphql', document: doc, variables: { q: 'org:acme is:open' }, cost: 1, spent: 1 },
  ];
  fs.writeFileSync(file, lines.map((l) => JSON.stringify(l)).join('\n') + '\n');
  const marks = path.join(path.dirname(file), 'walk.out');
  fs.writeFileSync(marks, [
    '2026-01-05T10:00:00.000Z\tSimulated GitHub at http://127.0.0.1:1/',
    '2026-01-05T10:00:01.000Z\tdovrin.app: page walk: Start-up and first sync worst 12 ms',
    '2026-01-05T10:00:01.250Z\tdovrin.app: page walk: acme › Page CI › at 1600×1000 worst 9 ms',
    '2026-01-05T10:00:02.000Z\tdovrin.app: page walk: acme › Page CI worst 8 ms',
  ].join('\n') + '\n');
  const run = spawnSync(process.execPath, [points, file, marks, '--detail'], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const rows = run.stdout.trim().split('\n').filter((l) => !l.startsWith('  ')).map((l) => l.split('\t'));
  assert.deepEqual(rows, [
    ['phase', 'graphql_requests', 'points', 'asked_again_points', 'rest_requests'],
    ['Start-up and first sync', '1', '4', '0', '1'],
    ['acme › Page CI', '2', '6', '4', '0'],
    ['(after the last mark)', '2', '1', '1', '0'],
    ['total', '5', '11', '5', '1'],
  ]);
  assert.match(run.stdout, /^ {2}search "org:acme closed:…"\t\t6$/m, 'the weeks of one search counted together');
  const usage = spawnSync(process.execPath, [points], { encoding: 'utf8' });
  assert.equal(usage.status, 2);
});
