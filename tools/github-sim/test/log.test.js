'use strict';
// The request log, and checking its documents against GitHub's current schema.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { startSim, graphql, restGet, postForm, addingRateLimit, Q } = require('./helpers');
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
