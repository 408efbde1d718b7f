'use strict';
// The OAuth device flow: pending then a token, slow_down, expired and denied codes, and
// tokens that work (and unknown ones that do not).

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, postForm, control, graphql, restGet, Q } = require('./helpers');

const CLIENT = 'Iv1.simulator000001';
const GRANT = 'urn:ietf:params:oauth:grant-type:device_code';

async function requestCode(base) {
  const r = await postForm(base, '/login/device/code', { client_id: CLIENT, scope: 'read:user read:org repo project' });
  assert.equal(r.status, 200);
  return r.body;
}

const poll = (base, code) => postForm(base, '/login/oauth/access_token', { client_id: CLIENT, device_code: code.device_code, grant_type: GRANT });

test('device code reply has GitHub\'s fields', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const code = await requestCode(s.base);
  assert.deepEqual(Object.keys(code).sort(), ['device_code', 'expires_in', 'interval', 'user_code', 'verification_uri']);
  assert.match(code.user_code, /^[0-9A-Z]{4}-[0-9A-Z]{4}$/);
  assert.equal(code.verification_uri, `${s.base}/login/device`);
  assert.equal(code.expires_in, 900);
  assert.ok(Number.isInteger(code.interval) && code.interval >= 1);
  const page = await fetch(code.verification_uri);
  assert.equal(page.status, 200);
});

test('authorization_pending first, then a token that works with the requested scopes', async (t) => {
  const s = await startSim({ device: { approveAfter: 2 } });
  t.after(() => s.close());
  const code = await requestCode(s.base);
  for (let i = 0; i < 2; i++) {
    const r = await poll(s.base, code);
    assert.equal(r.status, 200);
    assert.equal(r.body.error, 'authorization_pending');
  }
  const done = await poll(s.base, code);
  assert.equal(done.body.token_type, 'bearer');
  assert.equal(typeof done.body.access_token, 'string');
  assert.equal(done.body.scope, 'read:user,read:org,repo,project');
  const me = await graphql(s.base, done.body.access_token, Q.profile);
  assert.equal(me.body.data.viewer.login, 'mara');
  assert.equal(me.headers.get('x-oauth-scopes'), 'read:user, read:org, repo, project');
  const again = await poll(s.base, code);
  assert.equal(again.body.error, 'incorrect_device_code', 'a code gives one token');
});

test('slow_down raises the interval by five seconds each time', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  await control(s.base, 'device', { slowDown: 2, approveAfter: 0 });
  const code = await requestCode(s.base);
  const first = await poll(s.base, code);
  assert.equal(first.body.error, 'slow_down');
  assert.equal(first.body.interval, code.interval + 5);
  const second = await poll(s.base, code);
  assert.equal(second.body.error, 'slow_down');
  assert.equal(second.body.interval, code.interval + 10);
  const third = await poll(s.base, code);
  assert.ok(third.body.access_token);
});

test('denied and expired outcomes, and a code past its lifetime', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const table = [
    [{ outcome: 'deny', approveAfter: 1 }, ['authorization_pending', 'access_denied']],
    [{ outcome: 'expire', approveAfter: 0 }, ['expired_token', 'expired_token']],
    [{ outcome: 'approve', approveAfter: 0, expiresIn: 0 }, ['expired_token']],
  ];
  for (const [settings, answers] of table) {
    await control(s.base, 'reset');
    await control(s.base, 'device', settings);
    const code = await requestCode(s.base);
    for (const want of answers) {
      const r = await poll(s.base, code);
      assert.equal(r.status, 200);
      assert.equal(r.body.error, want, JSON.stringify(settings));
      assert.equal(r.body.access_token, undefined);
    }
  }
});

test('a decision on the verification page settles the code', async (t) => {
  const s = await startSim({ device: { approveAfter: 100 } });
  t.after(() => s.close());
  const code = await requestCode(s.base);
  assert.equal((await poll(s.base, code)).body.error, 'authorization_pending');
  const decided = await control(s.base, 'device', { userCode: code.user_code, action: 'approve' });
  assert.equal(decided.body.decided, true);
  assert.ok((await poll(s.base, code)).body.access_token);
});

test('malformed polls are refused as GitHub refuses them', async (t) => {
  const s = await startSim({ device: { clientId: CLIENT } });
  t.after(() => s.close());
  const code = await requestCode(s.base);
  const wrongGrant = await postForm(s.base, '/login/oauth/access_token', { client_id: CLIENT, device_code: code.device_code, grant_type: 'password' });
  assert.equal(wrongGrant.body.error, 'unsupported_grant_type');
  const wrongClient = await postForm(s.base, '/login/device/code', { client_id: 'someone-else', scope: 'repo' });
  assert.equal(wrongClient.body.error, 'incorrect_client_credentials');
  const unknown = await postForm(s.base, '/login/oauth/access_token', { client_id: CLIENT, device_code: 'nope', grant_type: GRANT });
  assert.equal(unknown.body.error, 'incorrect_device_code');
  // Without Accept: application/json GitHub answers form-encoded.
  const form = await postForm(s.base, '/login/device/code', { client_id: CLIENT, scope: 'repo' }, '*/*');
  assert.match(form.text, /^device_code=[0-9a-f]+&user_code=/);
});

test('a token the server never issued gets 401', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const g = await graphql(s.base, 'gho_madeup', Q.profile);
  assert.equal(g.status, 401);
  assert.equal(g.body.message, 'Bad credentials');
  const r = await restGet(s.base, 'gho_madeup', 'user');
  assert.equal(r.status, 401);
  assert.ok(r.headers.get('x-ratelimit-remaining'));
  const none = await graphql(s.base, null, Q.profile);
  assert.equal(none.status, 401);
});
