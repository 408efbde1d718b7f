'use strict';
// acme's second harness: a branch of its own with only a README, and commits to it that leave the
// first harness alone.

const test = require('node:test');
const assert = require('node:assert/strict');
const { startSim, graphql, restGet } = require('./helpers');

const HEAD = 'query($owner: String!, $name: String!) {\n  repository(owner: $owner, name: $name) { defaultBranchRef { name target { oid } } }\n}';
const COMMIT = 'mutation($input: CreateCommitOnBranchInput!) {\n  createCommitOnBranch(input: $input) { commit { oid } }\n}';

async function head(s, name) {
  const r = await graphql(s.base, s.token, HEAD, { owner: 'acme', name });
  return r.body.data.repository.defaultBranchRef;
}

test('acme/harness-next holds only a README and takes commits of its own', async () => {
  const s = await startSim();
  try {
    const next = await head(s, 'harness-next');
    const first = await head(s, 'harness');
    assert.equal(next.name, 'main');
    assert.notEqual(next.target.oid, first.target.oid);
    const tree = await restGet(s.base, s.token, `repos/acme/harness-next/git/trees/${next.target.oid}?recursive=1`);
    assert.equal(tree.status, 200);
    assert.deepEqual(tree.body.tree.map((entry) => entry.path), ['README.md']);

    const committed = await graphql(s.base, s.token, COMMIT, {
      input: {
        branch: { repositoryNameWithOwner: 'acme/harness-next', branchName: 'main' },
        message: { headline: 'Dovrin: copy team data' },
        expectedHeadOid: next.target.oid,
        fileChanges: { additions: [{ path: '.dovrin/workflow.json', contents: Buffer.from('{}').toString('base64') }] },
      },
    });
    assert.equal(committed.body.errors, undefined);
    assert.equal((await head(s, 'harness-next')).target.oid, committed.body.data.createCommitOnBranch.commit.oid);
    assert.equal((await head(s, 'harness')).target.oid, first.target.oid);
  } finally {
    await s.close();
  }
});
