'use strict';
// Faults on demand, per token or for everyone, and REST replies with GitHub's headers.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control, restGet, addingRateLimit, Q } = require('./helpers');

test('gateway and auth failures for the next N requests', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const table = [
    { fault: { status: 502, count: 2 }, status: 502 },
    { fault: { status: 503, count: 1 }, status: 503 },
    { fault: { status: 504, count: 3 }, status: 504 },
    { fault: { status: 401, count: 1 }, status: 401, message: 'Bad credentials' },
    { fault: { status: 403, count: 1 }, status: 403, message: /rate limit exceeded/, remaining: '0' },
    { fault: { status: 429, count: 1, retryAfter: 7 }, status: 429, retryAfter: '7', message: /secondary rate limit/ },
    { fault: { status: 403, count: 1, retryAfter: 30 }, status: 403, retryAfter: '30' },
  ];
  for (const c of table) {
    const set = await control(s.base, 'faults', c.fault);
    assert.equal(set.status, 200);
    for (let i = 0; i < c.fault.count; i++) {
      const r = await graphql(s.base, s.token, Q.profile);
      assert.equal(r.status, c.status, JSON.stringify(c.fault));
      if (c.message instanceof RegExp) assert.match(r.body.message, c.message);
      else if (c.message) assert.equal(r.body.message, c.message);
      if (c.retryAfter) assert.equal(r.headers.get('retry-after'), c.retryAfter);
      if (c.remaining) assert.equal(r.headers.get('x-ratelimit-remaining'), c.remaining);
      assert.equal(r.headers.get('x-oauth-scopes'), 'read:user, read:org, repo, project');
    }
    const after = await graphql(s.base, s.token, Q.profile);
    assert.equal(after.status, 200, `request ${c.fault.count + 1} after ${JSON.stringify(c.fault)} succeeds`);
  }
});

test('faults for one token leave other tokens alone; REST gets them too', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const other = s.sim.tokens.issue({ login: 'mara' }).token;
  await control(s.base, 'faults', { status: 503, count: 5, token: s.token });
  assert.equal((await graphql(s.base, other, Q.profile)).status, 200);
  assert.equal((await restGet(s.base, other, 'user')).status, 200);
  assert.equal((await restGet(s.base, s.token, 'user')).status, 503);
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 503);
  await control(s.base, 'faults', null, 'DELETE');
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 200);
});

test('a delay holds each request back', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { delayMs: 300, count: 1 });
  const started = Date.now();
  const r = await graphql(s.base, s.token, Q.profile);
  assert.equal(r.status, 200);
  assert.ok(Date.now() - started >= 290, 'the reply came only after the delay');
});

test('a low budget shows in the rate-limit block and in REST headers, then runs out', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { remaining: 2, token: s.token });
  const g = await graphql(s.base, s.token, Q.profile);
  assert.equal(g.body.data.rateLimit.remaining, 1);
  const g2 = await graphql(s.base, s.token, Q.profile);
  assert.equal(g2.body.data.rateLimit.remaining, 0);
  const out = await graphql(s.base, s.token, Q.profile);
  assert.equal(out.status, 200);
  assert.equal(out.body.errors[0].type, 'RATE_LIMITED');
  assert.equal(out.body.data, undefined);

  const r = await restGet(s.base, s.token, 'user');
  assert.equal(r.headers.get('x-ratelimit-remaining'), '1');
  await restGet(s.base, s.token, 'user');
  const limited = await restGet(s.base, s.token, 'user');
  assert.equal(limited.status, 403);
  assert.match(limited.body.message, /API rate limit exceeded/);
});

test('a GraphQL reply with both data and errors, and one with errors only', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { partial: true });
  const partial = await graphql(s.base, s.token, Q.profile);
  assert.equal(partial.status, 200);
  assert.equal(partial.body.data.viewer.login, 'mara');
  assert.ok(partial.body.errors.length === 1 && typeof partial.body.errors[0].message === 'string');
  await control(s.base, 'faults', { graphqlErrors: true, message: 'Something broke' });
  const broken = await graphql(s.base, s.token, Q.profile);
  assert.equal(broken.body.data, null);
  assert.deepEqual(broken.body.errors.map((e) => e.message), ['Something broke']);
  assert.equal((await graphql(s.base, s.token, Q.profile)).body.errors, undefined, 'each used up after one request');
});

test('reset restores the world and clears faults', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const before = s.sim.world.issues.map((i) => i.id);
  s.sim.world.issues[0].title = 'changed by a test';
  await control(s.base, 'faults', { status: 502, count: 10 });
  const r = await control(s.base, 'reset');
  assert.equal(r.status, 200);
  assert.deepEqual(s.sim.world.issues.map((i) => i.id), before);
  assert.notEqual(s.sim.world.issues[0].title, 'changed by a test');
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 200, 'faults are gone and tokens still work');
});

test('REST: GET /user and GET /rate_limit in GitHub\'s shapes with rate-limit headers', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const user = await restGet(s.base, s.token, 'user');
  assert.equal(user.status, 200);
  for (const key of ['login', 'id', 'node_id', 'avatar_url', 'html_url', 'type', 'site_admin', 'name', 'created_at', 'updated_at', 'public_repos']) assert.ok(key in user.body, key);
  assert.equal(user.body.login, 'mara');
  assert.equal(user.body.type, 'User');
  assert.match(user.body.created_at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);
  assert.equal(user.headers.get('x-ratelimit-limit'), '5000');
  assert.equal(user.headers.get('x-ratelimit-remaining'), '4999');
  assert.ok(Number(user.headers.get('x-ratelimit-reset')) > Date.now() / 1000);

  const limit = await restGet(s.base, s.token, 'rate_limit');
  assert.equal(limit.status, 200);
  assert.deepEqual(Object.keys(limit.body.rate).sort(), ['limit', 'remaining', 'reset', 'used']);
  assert.equal(limit.body.resources.core.remaining, 4999, 'reading the limit costs nothing');
  assert.equal(limit.headers.get('x-ratelimit-remaining'), '4999');

  const enterprise = await restGet(s.base, s.token, 'api/v3/user');
  assert.equal(enterprise.body.login, 'mara');
  const missing = await restGet(s.base, s.token, 'repos/acme/nothing-here/nope');
  assert.equal(missing.status, 404);
  assert.equal(missing.body.message, 'Not Found');
  assert.ok(missing.headers.get('x-ratelimit-limit'));
  const anonymous = await restGet(s.base, null, 'user');
  assert.equal(anonymous.status, 401);
  assert.equal(anonymous.body.message, 'Requires authentication');
});

test('faults can be given on the command line', async (t) => {
  const { parseArgs } = require('../src/args');
  const opts = parseArgs(['--fault', 'status=503,count=2', '--fault', 'delayMs=5']);
  assert.deepEqual(opts.faults, [{ status: 503, count: 2 }, { delayMs: 5 }]);
  const s = await startSim({ faults: opts.faults });
  t.after(() => s.close());
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 503);
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 503);
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 200);
});

test('a fault aimed at documents containing a text spares every other request', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { status: 500, count: 1, match: 'membersWithRole' });
  assert.equal((await graphql(s.base, s.token, Q.profile)).status, 200, 'another document goes through');
  const hit = await graphql(s.base, s.token, Q.members, { login: 'acme' });
  assert.equal(hit.status, 500);
  const after = await graphql(s.base, s.token, Q.members, { login: 'acme' });
  assert.equal(after.status, 200, 'the rule was used up by the one request it matched');
});

test('a list of texts must all be in the body', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { status: 500, count: 1, match: ['membersWithRole', '"login":"beta"'] });
  assert.equal((await graphql(s.base, s.token, Q.members, { login: 'acme' })).status, 200, 'only one text is there');
  assert.equal((await graphql(s.base, s.token, Q.members, { login: 'beta' })).status, 500);
});

// The raw bytes of a GraphQL request, for replies that are no JSON.
async function rawGraphql(base, token, query, variables = {}) {
  const res = await fetch(`${base}/graphql`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ query: addingRateLimit(query), variables }),
  });
  return { status: res.status, headers: res.headers, bytes: Buffer.from(await res.arrayBuffer()) };
}

test('broken replies: cut off, a web page, bytes that are no UTF-8, and data null alone', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const whole = await rawGraphql(s.base, s.token, Q.profile);
  const table = [
    { fault: { reply: 'truncated' }, status: 200, check: (r) => {
      assert.ok(r.bytes.length > 0 && r.bytes.length < whole.bytes.length, 'shorter than the whole answer');
      assert.throws(() => JSON.parse(r.bytes.toString('utf8')));
      assert.ok(r.bytes.toString('utf8').startsWith('{"data":{'), 'the start of a real answer');
    } },
    { fault: { reply: 'html' }, status: 200, check: (r) => {
      assert.match(r.headers.get('content-type'), /^text\/html/);
      assert.match(r.bytes.toString('utf8'), /^<!DOCTYPE html>/);
    } },
    { fault: { reply: 'html', status: 500 }, status: 500, check: (r) => assert.match(r.bytes.toString('utf8'), /<html/) },
    { fault: { reply: 'invalidUtf8' }, status: 200, check: (r) => {
      assert.throws(() => new TextDecoder('utf-8', { fatal: true }).decode(r.bytes));
      assert.ok(r.bytes.includes(Buffer.from([0xff, 0xfe])));
    } },
    { fault: { reply: 'dataNull' }, status: 200, check: (r) => assert.deepEqual(JSON.parse(r.bytes.toString('utf8')), { data: null }) },
  ];
  for (const c of table) {
    assert.equal((await control(s.base, 'faults', c.fault)).status, 200);
    const r = await rawGraphql(s.base, s.token, Q.profile);
    assert.equal(r.status, c.status, JSON.stringify(c.fault));
    c.check(r);
    const after = await graphql(s.base, s.token, Q.profile);
    assert.equal(after.body.data.viewer.login, 'mara', `only one request spoiled by ${JSON.stringify(c.fault)}`);
  }
  const log = (await control(s.base, 'log', null, 'GET')).body.entries;
  assert.deepEqual(log.filter((e) => e.faults).map((e) => e.faults[0]), ['reply:truncated', 'reply:html', 'reply:html', 'reply:invalidUtf8', 'reply:dataNull']);
  assert.equal((await control(s.base, 'faults', { reply: 'gibberish' })).status, 400);
});

test('a forbidden organisation comes back null beside a FORBIDDEN error that names it', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'faults', { forbidden: 'organization', match: 'membersWithRole' });
  const r = await graphql(s.base, s.token, Q.members, { login: 'acme' });
  assert.equal(r.status, 200);
  assert.equal(r.body.data.organization, null);
  assert.ok(r.body.data.rateLimit, 'the rest of the data stays');
  assert.equal(r.body.errors.length, 1);
  assert.equal(r.body.errors[0].type, 'FORBIDDEN');
  assert.deepEqual(r.body.errors[0].path, ['organization']);
  assert.match(r.body.errors[0].message, /SAML enforcement/);
  const after = await graphql(s.base, s.token, Q.members, { login: 'acme' });
  assert.ok(after.body.data.organization.membersWithRole.nodes.length > 0);

  // Without a field named, the first field of the data.
  await control(s.base, 'faults', { forbidden: true, message: 'No access' });
  const first = await graphql(s.base, s.token, Q.profile);
  assert.equal(first.body.data.viewer, null);
  assert.deepEqual(first.body.errors.map((e) => [e.path, e.message]), [[['viewer'], 'No access']]);
});

test('a rename rewrites names in every answer until it is cleared, under the keys it names', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const long = 'N'.repeat(400);
  const orgs = (await graphql(s.base, s.token, Q.viewerOrganisations)).body.data.viewer.organizations.nodes;
  const acme = orgs.find((o) => o.login === 'acme');
  assert.ok(acme && acme.name);
  await control(s.base, 'faults', { rename: { [acme.name]: '\u202Eemca', acme: long }, keys: ['name', 'login'] });
  for (let i = 0; i < 2; i++) {
    const renamed = (await graphql(s.base, s.token, Q.viewerOrganisations)).body.data.viewer.organizations.nodes;
    const entry = renamed.find((o) => o.id === acme.id);
    assert.equal(entry.name, '\u202Eemca');
    assert.equal(entry.login, long);
    assert.equal(entry.description, acme.description, 'other keys are left alone');
  }
  await control(s.base, 'faults', null, 'DELETE');
  const back = (await graphql(s.base, s.token, Q.viewerOrganisations)).body.data.viewer.organizations.nodes;
  assert.equal(back.find((o) => o.id === acme.id).name, acme.name);
  assert.equal((await control(s.base, 'faults', { rename: ['x'] })).status, 400);
});

test('an hour budget given at start sets both budgets of every token, issued before or after, and survives a reset', async (t) => {
  const s = await startSim({ hourBudget: 3 });
  t.after(() => s.close());
  const g = await graphql(s.base, s.token, Q.profile);
  assert.equal(g.body.data.rateLimit.limit, 3);
  assert.equal(g.body.data.rateLimit.remaining, 2);
  const r = await restGet(s.base, s.token, 'user');
  assert.equal(r.headers.get('x-ratelimit-limit'), '3');
  assert.equal(r.headers.get('x-ratelimit-remaining'), '2');
  await graphql(s.base, s.token, Q.profile);
  await graphql(s.base, s.token, Q.profile);
  assert.equal((await graphql(s.base, s.token, Q.profile)).body.errors[0].type, 'RATE_LIMITED');

  await control(s.base, 'reset');
  assert.equal((await graphql(s.base, s.token, Q.profile)).body.data.rateLimit.remaining, 2, 'a reset gives the same hour again');
  const later = s.sim.tokens.issue({ login: s.sim.world.viewerLogin }).token;
  assert.equal((await restGet(s.base, later, 'user')).headers.get('x-ratelimit-limit'), '3');
});

test('the command line reads --hour-budget and refuses a budget of nothing', () => {
  const { parseArgs } = require('../src/args');
  assert.equal(parseArgs(['--hour-budget', '20000']).hourBudget, 20000);
  assert.equal(parseArgs([]).hourBudget, undefined, 'GitHub\'s own 5,000 unless asked');
  assert.throws(() => parseArgs(['--hour-budget', '0']), /at least 1/);
  assert.throws(() => parseArgs(['--hour-budget', 'lots']), /whole number/);
});
