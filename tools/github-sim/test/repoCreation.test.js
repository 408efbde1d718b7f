'use strict';
// Creating repositories over REST: for an organisation and for the user, a taken name refused,
// auto_init making a main branch that createCommitOnBranch builds on, a refusal making nothing.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, control } = require('./helpers');

async function post(base, token, path, body) {
  const res = await fetch(`${base}${path}`, {
    method: 'POST', headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json', Accept: 'application/vnd.github+json' },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

const HEAD = 'query($owner: String!, $name: String!) { repository(owner: $owner, name: $name) { id defaultBranchRef { target { oid } } } }';
const COMMIT = 'mutation($input: CreateCommitOnBranchInput!) { createCommitOnBranch(input: $input) { commit { oid } } }';

test('repositories are made for an organisation and for the user', async (t) => {
  const s = await startSim();
  t.after(() => s.close());
  const cases = [
    { path: '/orgs/acme/repos', body: { name: 'team-harness', private: true, auto_init: true, description: 'Plans' }, full: 'acme/team-harness' },
    { path: `/user/repos`, body: { name: 'my-harness', auto_init: true }, full: null },
  ];
  for (const c of cases) {
    const r = await post(s.base, s.token, c.path, c.body);
    assert.equal(r.status, 201, JSON.stringify(r.body));
    if (c.full) assert.equal(r.body.full_name, c.full);
    assert.equal(r.body.default_branch, 'main');
    assert.ok(r.body.node_id);
    const [owner, name] = r.body.full_name.split('/');
    const head = await graphql(s.base, s.token, HEAD, { owner, name });
    assert.equal(head.body.errors, undefined, JSON.stringify(head.body.errors));
    const oid = head.body.data.repository.defaultBranchRef.target.oid;
    const made = await graphql(s.base, s.token, COMMIT, { input: {
      branch: { repositoryNameWithOwner: r.body.full_name, branchName: 'main' }, expectedHeadOid: oid,
      message: { headline: 'Harness layout' }, fileChanges: { additions: [{ path: 'plans/README.md', contents: Buffer.from('# Plans\n').toString('base64') }] },
    } });
    assert.equal(made.body.errors, undefined, JSON.stringify(made.body.errors));
    const again = await post(s.base, s.token, c.path, c.body);
    assert.equal(again.status, 422);
    assert.equal(again.body.message, 'Repository creation failed.');
  }
  const bad = await post(s.base, s.token, '/orgs/acme/repos', { name: 'no spaces' });
  assert.equal(bad.status, 422);
  const nobody = await post(s.base, s.token, '/orgs/no-such-org/repos', { name: 'x' });
  assert.equal(nobody.status, 404);

  await control(s.base, 'faults', { refuse: 'createRepository', token: s.token });
  const refused = await post(s.base, s.token, '/orgs/acme/repos', { name: 'refused-one' });
  assert.equal(refused.status, 403);
  assert.equal(s.sim.world.repository('acme', 'refused-one'), null);
});
